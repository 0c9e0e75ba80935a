// Feeds arbitrary files to the XML element a report is loaded from. A file that loads
// must save and load again to the same tree; when the save had to replace characters XML
// cannot carry (a lenient decoding can let such a character in), what it wrote must save
// again unchanged.

#include "corvane/platform/xmlelement.h"

#include <cstddef>
#include <cstdint>
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {

QString scratch(const char* name) {
    return QDir::temp().filePath(
        QStringLiteral("xmlelement_fuzz-%1-%2").arg(getpid()).arg(QLatin1StringView(name)));
}

bool sameTree(const XmlElement& a, const XmlElement& b) {
    if (a.Name() != b.Name() || a.Text() != b.Text() || a.Attributes() != b.Attributes() ||
        a.ChildCount() != b.ChildCount())
        return false;
    for (int i = 0; i < a.ChildCount(); ++i) {
        if (!sameTree(a.Child(i), b.Child(i)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString input = scratch("input");
    static const QString output = scratch("output");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    XmlElement tree;
    try {
        tree.LoadFile(input);
    } catch (const XmlFileError&) {
        return 0;
    }
    const qsizetype replaced = tree.SaveFile(output);
    XmlElement again;
    again.LoadFile(output);
    if (replaced == 0) {
        if (!sameTree(tree, again))
            __builtin_trap();
        return 0;
    }
    if (again.SaveFile(output) != 0)
        __builtin_trap();
    XmlElement third;
    third.LoadFile(output);
    if (!sameTree(again, third))
        __builtin_trap();
    return 0;
}
