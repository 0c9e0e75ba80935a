// Checks the address helpers of links/urls.h on arbitrary text. Input layout: byte 0 is
// the byte length of Href (cut to what is there), then Href, and the rest is Base; each
// part is read as UTF-8. Base is never empty, as for every page address.

#include "links/urls.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <QString>
#include <QStringView>

namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Whatever the scheme and host, the key is a piece of the address; a key cut from the
// host has exactly one dot and stands right before the "/" that ends the host. The key
// is its own key.
void checkDomain(const QString& url) {
    const QString key = links::GetDomain(url);
    require(url.contains(key));
    const bool noPath = url.startsWith(u"http://") && url.indexOf(u'/', 7) < 0;
    if (key != url && !noPath) {
        require(key.count(u'.') == 1);
        require(!key.contains(u'/'));
        require(url.contains(key + u'/'));
    }
    if (noPath)
        require(key == url.sliced(7));
    require(links::GetDomain(key) == key);
}

// The same search tried at every place from the end.
qsizetype plainFindLast(QStringView text, QStringView find, Qt::CaseSensitivity sensitivity) {
    for (qsizetype at = text.size() - find.size(); at >= 0; --at) {
        if (text.sliced(at, find.size()).compare(find, sensitivity) == 0)
            return at;
    }
    return -1;
}

void checkFindLast(const QString& text, const QString& find) {
    for (const auto sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        require(links::FindLast(text, find, sensitivity) == plainFindLast(text, find, sensitivity));
        require(links::FindLast(text, u"/", sensitivity) == text.lastIndexOf(u'/'));
    }
}

void checkTrailingSlash(const QString& text) {
    const QString added = links::AddTrailingSlash(text);
    require(added.endsWith(u'/'));
    require(added == text || added == text + u'/');
    const QString removed = links::RemoveTrailingSlash(text);
    require(removed == text || (text.endsWith(u'/') && removed == text.chopped(1)));
    require(!text.endsWith(u'/') || removed.size() == text.size() - 1);
    if (!text.endsWith(u'/'))
        require(links::RemoveTrailingSlash(added) == text);
}

// The href left after the resolution's climb over a leading run of "../" (only paths
// with a "/" climb).
QStringView hrefAfterClimb(QStringView href) {
    if (!href.contains(u'/'))
        return href;
    while (href.startsWith(u"../"))
        href = href.sliced(3);
    return href;
}

void checkResolve(const QString& href, const QString& base) {
    const QString resolved = links::ResolveURL(href, base);
    if (href.startsWith(u"http:", Qt::CaseInsensitive) ||
        href.startsWith(u"https:", Qt::CaseInsensitive)) {
        require(resolved == href);
        return;
    }
    if (href.startsWith(u'/')) {
        require(resolved == QStringLiteral("http://") + links::GetDomain(base) + href);
        return;
    }
    // A relative href ends up after a front part of the page address, perhaps with one
    // "/" added; the scheme and the host's first character always stay.
    const QStringView rest = hrefAfterClimb(href);
    require(resolved.endsWith(rest));
    QStringView stem = QStringView(resolved).chopped(rest.size());
    if (!base.startsWith(stem)) {
        require(stem.endsWith(u'/'));
        stem.chop(1);
        require(base.startsWith(stem));
    }
    require(stem.size() >= std::min<qsizetype>(8, base.size() - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    const std::size_t hrefBytes = std::min<std::size_t>(data[0], size - 1);
    const QString href = QString::fromUtf8(bytes, qsizetype(hrefBytes));
    const QString base = QString::fromUtf8(bytes + hrefBytes, qsizetype(size - 1 - hrefBytes));
    if (base.isEmpty())
        return 0;

    checkResolve(href, base);
    checkDomain(base);
    checkDomain(href);
    checkDomain(links::ResolveURL(href, base));
    checkFindLast(base, href);
    checkTrailingSlash(href);
    checkTrailingSlash(base);
    return 0;
}
