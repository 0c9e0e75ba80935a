#pragma once

#include <functional>
#include <QString>
#include <QStringList>
#include <QStringView>

// The two walks the crawler makes over a fetched page's links.

// Every link of the page at pageAddress that leads to another site (its domain key
// differs, letter case counting), repeated links included, as
// "<resolved address> (<href>, <pageAddress>)".
QStringList ListOutboundLinks(QStringView page, const QString& pageAddress);

// The element text of the first link whose href, as written, contains findLinkAddress
// (letter case ignored), or empty. Every link before it is resolved against pageAddress
// and handed to queueLink, in page order.
QString FindLink(QStringView page, const QString& findLinkAddress, const QString& pageAddress,
                 const std::function<void(const QString& address)>& queueLink);
