#include "textroutines.h"

#include <QLatin1StringView>

namespace pagesift {

namespace {

// Like a search that treats an empty marker as found where the search starts, as long
// as that is inside the text.
qsizetype findFrom(QStringView text, QStringView marker, qsizetype from,
                   Qt::CaseSensitivity sensitivity) {
    if (marker.isEmpty())
        return from < text.size() ? from : -1;
    return text.indexOf(marker, from, sensitivity);
}

struct Replacement {
    QLatin1StringView before;
    QLatin1StringView after;
};

QString replaceAll(QString text, std::initializer_list<Replacement> replacements) {
    for (const Replacement& r : replacements)
        text.replace(r.before, r.after, Qt::CaseInsensitive);
    return TrimSpaces(text).toString();
}

} // namespace

QStringView StringFromToView(QStringView InText, QStringView FromText, QStringView ToText,
                             bool IncludeFromText, bool CaseSensitive) {
    const auto sensitivity = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype start = findFrom(InText, FromText, 0, sensitivity);
    if (start < 0)
        return {};
    const qsizetype end = findFrom(InText, ToText, start + FromText.size() + 1, sensitivity);
    if (end < 0)
        return {};
    if (IncludeFromText)
        return InText.sliced(start, end - start);
    return InText.sliced(start + FromText.size(), end - start - FromText.size());
}

QString StringFromTo(const QString& InText, const QString& FromText, const QString& ToText,
                     bool IncludeFromText, bool CaseSensitive) {
    return StringFromToView(InText, FromText, ToText, IncludeFromText, CaseSensitive).toString();
}

QString StripFormatTags(QString text) {
    using namespace Qt::Literals::StringLiterals;
    if (!text.contains(u'<'))
        return TrimSpaces(text).toString();
    return replaceAll(std::move(text), {{"<b>"_L1, ""_L1},
                                        {"</b>"_L1, ""_L1},
                                        {"<strong>"_L1, ""_L1},
                                        {"</strong>"_L1, ""_L1},
                                        {"\r\n<br>"_L1, "\r\n"_L1},
                                        {"<br>"_L1, "\r\n"_L1},
                                        {"<font size=-1>"_L1, ""_L1},
                                        {"<font size=+0>"_L1, ""_L1},
                                        {"</font>"_L1, ""_L1}});
}

QString DecodeEntities(QString text) {
    using namespace Qt::Literals::StringLiterals;
    if (!text.contains(u'&'))
        return TrimSpaces(text).toString();
    return replaceAll(std::move(text),
                      {{"&amp;"_L1, "&"_L1}, {"&#39;"_L1, "'"_L1}, {"&nbsp;"_L1, " "_L1}});
}

QStringView TrimSpaces(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first);
}

} // namespace pagesift
