#include "links/anchors.h"

#include <array>

namespace links {
namespace {

constexpr QStringView kAnchorOpen = u"<a";
constexpr QStringView kAnchorClose = u"</a>";
constexpr QStringView kAreaClose = u"</area>";

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Drops leading blanks but never looks at the last character: when everything before
// it is blank (or there is at most one character) nothing is left.
QStringView skipLeadingBlanks(QStringView value) {
    for (qsizetype i = 0; i + 1 < value.size(); ++i) {
        if (!isBlank(value[i]))
            return value.sliced(i);
    }
    return {};
}

QStringView unquotedValue(QStringView value) {
    qsizetype end = 0;
    while (end < value.size() && !isBlank(value[end]) && value[end] != u'>')
        ++end;
    return value.first(end);
}

QStringView hrefIn(QStringView tag) {
    if (tag.contains(u"nohref", Qt::CaseInsensitive))
        return {};
    const qsizetype name = tag.indexOf(u"href", 0, Qt::CaseInsensitive);
    if (name < 1) // 1-based: "href" must stand at position 2 or later
        return {};
    const qsizetype equals = tag.indexOf(u'=', name + 1);
    if (equals < 0)
        return {};
    const QStringView value = skipLeadingBlanks(tag.sliced(equals + 1));
    if (!value.startsWith(u'"'))
        return unquotedValue(value);
    const QStringView quoted = value.sliced(1);
    const qsizetype close = quoted.indexOf(u'"');
    return close < 0 ? quoted : quoted.first(close);
}

// The next occurrence of one closing marker at or after a position that only grows
// from call to call. The answer is kept until the walk passes it, so a page with many
// anchors and no closing marker is searched once, not once per anchor.
class NextMarker {
public:
    explicit NextMarker(QStringView page, QStringView marker) : page_(page), marker_(marker) {}

    // -1 when the marker does not occur at or after start.
    qsizetype atOrAfter(qsizetype start) {
        if (known_ != kUnknown && (known_ < 0 || known_ >= start))
            return known_;
        known_ = page_.indexOf(marker_, start, Qt::CaseInsensitive);
        return known_;
    }

private:
    static constexpr qsizetype kUnknown = -2;
    QStringView page_;
    QStringView marker_;
    qsizetype known_ = kUnknown;
};

// The element ends with whichever closing marker comes first, or with the page.
qsizetype elementEnd(QStringView page, qsizetype start, NextMarker& anchorClose,
                     NextMarker& areaClose) {
    const qsizetype anchor = anchorClose.atOrAfter(start);
    const qsizetype area = areaClose.atOrAfter(start);
    if (anchor >= 0 && (area < 0 || anchor < area))
        return anchor + kAnchorClose.size();
    if (area >= 0)
        return area + kAreaClose.size();
    return page.size();
}

// The href as it is handed on, or empty when the link is not visited at all.
QString usableHref(QStringView tag) {
    QStringView href = hrefIn(tag);
    if (href.isEmpty() || href.front() == u'#')
        return {};
    const qsizetype fragment = href.indexOf(u'#');
    if (fragment >= 0)
        href.truncate(fragment);
    return href.toString();
}

bool isWebLink(QStringView href) {
    static constexpr std::array<QStringView, 5> kOtherSchemes = {u"mailto:", u"ftp:", u"telnet:",
                                                                 u"gopher:", u"javascript:"};
    for (const QStringView scheme : kOtherSchemes) {
        if (href.startsWith(scheme, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

void WalkAnchors(QStringView page, const AnchorVisitor& visitor) {
    NextMarker anchorClose(page, kAnchorClose);
    NextMarker areaClose(page, kAreaClose);
    qsizetype from = 0;
    while (true) {
        const qsizetype start = page.indexOf(kAnchorOpen, from, Qt::CaseInsensitive);
        if (start < 0)
            return;
        if (start == 0) { // a tag at the page's first character is passed over
            from = 1;
            continue;
        }
        const QStringView rest = page.sliced(start);
        const QStringView tag = rest.first(FindTagEnd(rest));
        const QString href = usableHref(tag);
        if (!href.isEmpty()) {
            const QStringView element =
                page.sliced(start, elementEnd(page, start, anchorClose, areaClose) - start);
            if (visitor(href, tag, element) == ScanStep::Stop)
                return;
        }
        from = start + tag.size();
    }
}

void ScanAnchors(QStringView page, const AnchorVisitor& visitor) {
    WalkAnchors(page, [&visitor](const QString& href, QStringView tag, QStringView element) {
        return isWebLink(href) ? visitor(href, tag, element) : ScanStep::Continue;
    });
}

qsizetype FindTagEnd(QStringView text) {
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            inQuotes = !inQuotes;
        else if (text[i] == u'>' && !inQuotes)
            return i + 1;
    }
    return text.size();
}

QString GetHref(QStringView tag) {
    return hrefIn(tag).toString();
}

} // namespace links
