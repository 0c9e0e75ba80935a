// Feeds arbitrary attribute values to the readers of a report row's link history and
// outreach (a report file from another hand). Whatever they take must write and read back
// the same: a report opened and saved again keeps its rows' histories. The input is lines
// of "name=value".

#include "corvane/platform/xmlelement.h"
#include "corvane/report/linkhistoryattributes.h"
#include "corvane/report/outreachattributes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<std::pair<QString, QString>> attributes;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            attributes.emplace_back(line.first(equals).toString(),
                                    line.sliced(equals + 1).toString());
    }
    const LinkHistory history = linkhistoryattributes::Read(attributes);
    const OutreachHistory outreach = outreachattributes::Read(attributes);

    XmlElement element(QStringLiteral("ResultItem"));
    linkhistoryattributes::Write(history, element);
    outreachattributes::Write(outreach, element);
    if (linkhistoryattributes::Read(element.Attributes()) != history ||
        outreachattributes::Read(element.Attributes()) != outreach)
        std::abort();
    return 0;
}
