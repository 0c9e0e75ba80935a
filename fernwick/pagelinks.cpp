#include "pagelinks.h"

#include "links/anchors.h"
#include "links/urls.h"

QStringList ListOutboundLinks(QStringView page, const QString& pageAddress) {
    const QString pageDomain = links::GetDomain(pageAddress);
    QStringList outbound;
    links::ScanAnchors(page, [&](const QString& href, QStringView, QStringView) {
        const QString address = links::ResolveURL(href, pageAddress);
        if (links::GetDomain(address) != pageDomain)
            outbound << address + QStringLiteral(" (") + href + QStringLiteral(", ") + pageAddress +
                            QLatin1Char(')');
        return links::ScanStep::Continue;
    });
    return outbound;
}

QString FindLink(QStringView page, const QString& findLinkAddress, const QString& pageAddress,
                 const std::function<void(const QString& address)>& queueLink) {
    QString found;
    links::ScanAnchors(page, [&](const QString& href, QStringView, QStringView element) {
        if (href.contains(findLinkAddress, Qt::CaseInsensitive)) {
            found = element.toString();
            return links::ScanStep::Stop;
        }
        queueLink(links::ResolveURL(href, pageAddress));
        return links::ScanStep::Continue;
    });
    return found;
}
