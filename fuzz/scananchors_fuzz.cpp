// Walks the anchors of arbitrary bytes, read as UTF-8, and checks what every visit hands
// over against the promises of links/anchors.h: where the tag and element texts stand in
// the page, what the href can be, and that ScanAnchors is WalkAnchors less the links
// that are not web pages. The routines for one tag are also run on the whole input.

#include "links/anchors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <QString>
#include <QStringView>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool isInside(QStringView part, QStringView whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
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

struct Visit {
    QString href;
    qsizetype start;
    qsizetype tagSize;
    qsizetype elementSize;

    bool operator==(const Visit&) const = default;
};

// The element's end found the plain way: a fresh search for both closing markers.
qsizetype plainElementEnd(QStringView page, qsizetype start) {
    const qsizetype anchor = page.indexOf(u"</a>", start, Qt::CaseInsensitive);
    const qsizetype area = page.indexOf(u"</area>", start, Qt::CaseInsensitive);
    if (anchor >= 0 && (area < 0 || anchor < area))
        return anchor + 4;
    if (area >= 0)
        return area + 7;
    return page.size();
}

void checkVisit(QStringView page, const QString& href, QStringView tag, QStringView element) {
    require(!href.isEmpty());
    require(!href.contains(u'#'));
    require(isInside(tag, page) && isInside(element, page));
    require(element.data() == tag.data());
    const qsizetype start = tag.data() - page.data();
    require(start > 0); // never the page's first character
    require(tag.startsWith(u"<a", Qt::CaseInsensitive));

    // The tag is what FindTagEnd measures from its start, the same on the tag alone.
    require(tag.size() == links::FindTagEnd(page.sliced(start)));
    require(links::FindTagEnd(tag) == tag.size());
    require(tag.size() == page.size() - start || tag.back() == u'>');

    // The href is the tag's value cut before its first "#".
    const QString value = links::GetHref(tag);
    require(value.startsWith(href));
    require(value.size() == href.size() || value[href.size()] == u'#');
    require(tag.contains(value));

    require(start + element.size() == plainElementEnd(page, start));
}

std::vector<Visit> walk(QStringView page,
                        void (*walker)(QStringView, const links::AnchorVisitor&)) {
    std::vector<Visit> visits;
    walker(page, [&](const QString& href, QStringView tag, QStringView element) {
        checkVisit(page, href, tag, element);
        const qsizetype start = tag.data() - page.data();
        // Tags follow each other: the walk goes on after each tag's end.
        if (!visits.empty())
            require(start >= visits.back().start + visits.back().tagSize);
        visits.push_back({href, start, tag.size(), element.size()});
        return links::ScanStep::Continue;
    });
    return visits;
}

void checkStop(QStringView page, const std::vector<Visit>& all) {
    std::size_t calls = 0;
    links::ScanAnchors(page, [&calls](const QString&, QStringView, QStringView) {
        ++calls;
        return links::ScanStep::Stop;
    });
    require(calls == (all.empty() ? 0 : 1));
}

void checkOnePiece(QStringView text) {
    const qsizetype end = links::FindTagEnd(text);
    require(end >= 0 && end <= text.size());
    if (end < text.size())
        require(text[end - 1] == u'>');
    const QString value = links::GetHref(text);
    require(text.contains(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::vector<Visit> everyLink = walk(page, links::WalkAnchors);
    const std::vector<Visit> webLinks = walk(page, links::ScanAnchors);
    std::vector<Visit> expected;
    for (const Visit& visit : everyLink) {
        if (isWebLink(visit.href))
            expected.push_back(visit);
    }
    require(webLinks == expected);
    checkStop(page, webLinks);

    checkOnePiece(page);
    const qsizetype firstTag = page.indexOf(u'<');
    if (firstTag >= 0)
        checkOnePiece(QStringView(page).sliced(firstTag));
    return 0;
}
