#include "textroutines.h"

#include <algorithm>

namespace pagesift {

namespace {

bool isAsciiLetter(char16_t c) {
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
}

// The first character of the marker that no other character matches when case is
// ignored: an ASCII character that is not a letter, like "<", "=" or a space.
qsizetype caselessAnchor(QStringView marker) {
    for (qsizetype i = 0; i < marker.size(); ++i) {
        const char16_t c = marker[i].unicode();
        if (c < 0x80 && !isAsciiLetter(c))
            return i;
    }
    return -1;
}

// Two texts of one length compared ignoring case: ASCII pairs directly, the rest by
// Qt's case folding.
bool equalCaseless(QStringView a, QStringView b) {
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if ((x | 0x20) != (y | 0x20) || !isAsciiLetter(x))
            return false;
    }
    return true;
}

struct Replacement {
    QStringView before;
    QStringView after;
};

// Every replacement in turn over the whole text, each one left to right without
// rescanning what it put in; then the spaces around are trimmed. No replacement is
// longer than what it replaces, so the text is rewritten in place behind the search.
QString replaceAll(QString text, std::initializer_list<Replacement> replacements) {
    for (const Replacement& r : replacements) {
        Q_ASSERT(r.after.size() <= r.before.size());
        qsizetype at = FindText(text, r.before, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        QChar* chars = text.data();
        qsizetype write = at;
        qsizetype read = at;
        for (; at >= 0; at = FindText(text, r.before, read, Qt::CaseInsensitive)) {
            std::copy(chars + read, chars + at, chars + write);
            write += at - read;
            write = std::copy(r.after.begin(), r.after.end(), chars + write) - chars;
            read = at + r.before.size();
        }
        write = std::copy(chars + read, chars + text.size(), chars + write) - chars;
        text.truncate(write);
    }
    return TrimSpaces(text).toString();
}

} // namespace

qsizetype FindText(QStringView text, QStringView marker, qsizetype from,
                   Qt::CaseSensitivity sensitivity) {
    if (marker.isEmpty())
        return from < text.size() ? from : -1;
    const bool longSearch = marker.size() > 5 && text.size() - from > 500;
    const qsizetype anchor =
        sensitivity == Qt::CaseInsensitive && !longSearch ? caselessAnchor(marker) : -1;
    if (anchor < 0)
        return text.indexOf(marker, from, sensitivity);
    // Jump from one anchor character to the next and compare the marker around it:
    // far fewer characters are folded than in a search that folds every one.
    const QChar anchorChar = marker[anchor];
    for (qsizetype at = text.indexOf(anchorChar, from + anchor); at >= 0;
         at = text.indexOf(anchorChar, at + 1)) {
        const qsizetype start = at - anchor;
        if (start + marker.size() > text.size())
            return -1;
        if (equalCaseless(text.sliced(start, marker.size()), marker))
            return start;
    }
    return -1;
}

QStringView StringFromToView(QStringView InText, QStringView FromText, QStringView ToText,
                             bool IncludeFromText, bool CaseSensitive) {
    const auto sensitivity = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype start = FindText(InText, FromText, 0, sensitivity);
    if (start < 0)
        return {};
    const qsizetype end = FindText(InText, ToText, start + FromText.size() + 1, sensitivity);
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
    if (!text.contains(u'<'))
        return TrimSpaces(text).toString();
    return replaceAll(std::move(text), {{u"<b>", u""},
                                        {u"</b>", u""},
                                        {u"<strong>", u""},
                                        {u"</strong>", u""},
                                        {u"\r\n<br>", u"\r\n"},
                                        {u"<br>", u"\r\n"},
                                        {u"<font size=-1>", u""},
                                        {u"<font size=+0>", u""},
                                        {u"</font>", u""}});
}

QString DecodeEntities(QString text) {
    if (!text.contains(u'&'))
        return TrimSpaces(text).toString();
    return replaceAll(std::move(text), {{u"&amp;", u"&"}, {u"&#39;", u"'"}, {u"&nbsp;", u" "}});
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
