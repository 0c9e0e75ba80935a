#include "links/urls.h"

namespace links {
namespace {

constexpr QStringView kHttp = u"http://";

QString joined(QString head, QStringView tail) {
    head += tail;
    return head;
}

// A "/" belongs to the path only from 0-based index 9 on (1-based: position above 9):
// the nine characters before it are "http://" and at least one host character, so
// cutting at such a "/" never touches the scheme or the host's first character.
bool isPastHost(qsizetype slash) {
    return slash >= 9;
}

// The page's folder: base up to and including its last "/" past the host, or base with
// a "/" added when it has none there.
QString folderOf(QStringView base) {
    const qsizetype slash = base.lastIndexOf(u'/');
    if (isPastHost(slash))
        return base.first(slash + 1).toString();
    return base.toString() + u'/';
}

// Each leading "../" drops the base's last path segment, cutting first before its last
// "/" and then just after the "/" before that.
void climbParentFolders(QStringView& href, QStringView& base) {
    while (href.startsWith(u"../")) {
        const qsizetype slash = base.lastIndexOf(u'/');
        if (isPastHost(slash)) {
            base = base.first(slash);
            const qsizetype parent = base.lastIndexOf(u'/');
            if (isPastHost(parent))
                base = base.first(parent + 1);
        }
        href = href.sliced(3);
    }
}

QString resolvePath(QStringView href, QStringView base) {
    climbParentFolders(href, base);
    if (href.startsWith(u'#'))
        return joined(RemoveTrailingSlash(base.toString()), href);
    // Here href has a "/" past its first character unless the climb ran, and a climb
    // leaves the base cut at its last "/" already, so the cut applies to every href.
    const qsizetype slash = base.lastIndexOf(u'/');
    if (isPastHost(slash))
        base = base.first(slash + 1);
    return joined(AddTrailingSlash(base.toString()), href);
}

// The last "/", "\" or "." before end, or -1.
qsizetype lastSeparatorBefore(QStringView text, qsizetype end) {
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (text[i] == u'/' || text[i] == u'\\' || text[i] == u'.')
            return i;
    }
    return -1;
}

} // namespace

QString ResolveURL(QStringView href, QStringView base) {
    if (href.startsWith(u"http:", Qt::CaseInsensitive) ||
        href.startsWith(u"https:", Qt::CaseInsensitive))
        return href.toString();
    if (href.startsWith(u'/'))
        return joined(kHttp.toString() + GetDomain(base), href);
    if (href.contains(u'/'))
        return resolvePath(href, base);
    return joined(folderOf(base), href);
}

QString GetDomain(QStringView url) {
    qsizetype hostEnd = -1; // the "/" that ends the host
    if (url.startsWith(kHttp)) {
        hostEnd = url.indexOf(u'/', kHttp.size());
        if (hostEnd < 0)
            return url.toString().remove(kHttp.toString(), Qt::CaseInsensitive);
    } else {
        hostEnd = url.indexOf(u'/');
        if (hostEnd < 0)
            return url.toString();
    }
    const qsizetype dot = url.first(hostEnd).lastIndexOf(u'.');
    if (dot < 0)
        return url.toString();
    const qsizetype start = lastSeparatorBefore(url, dot) + 1;
    return url.sliced(start, hostEnd - start).toString();
}

qsizetype FindLast(QStringView text, QStringView find, Qt::CaseSensitivity sensitivity) {
    if (find.size() > text.size())
        return -1;
    if (find.isEmpty())
        return text.size();
    return text.lastIndexOf(find, text.size() - find.size(), sensitivity);
}

QString AddTrailingSlash(QString text) {
    if (!text.endsWith(u'/'))
        text += u'/';
    return text;
}

QString RemoveTrailingSlash(QString text) {
    if (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace links
