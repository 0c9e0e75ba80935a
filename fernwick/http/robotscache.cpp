#include "robotscache.h"

#include "httptransfer.h"

using namespace Qt::Literals::StringLiterals;

RobotsCache::RobotsCache(const QString& userAgent, TransferLimits limits, QObject* parent)
    : QObject(parent), userAgent_(userAgent), limits_(limits) {}

RobotsCache::~RobotsCache() = default;

QString RobotsCache::SiteOf(const QUrl& page) {
    const QString scheme = page.scheme().toLower();
    const int port = page.port(scheme == "https"_L1 ? 443 : 80);
    return scheme + u"://"_s + page.host().toLower() + u':' + QString::number(port);
}

void RobotsCache::WithRules(const QUrl& page, Ready ready) {
    const QString key = SiteOf(page);
    Site& site = sites_[key];
    if (site.rules) {
        ready(*site.rules);
        return;
    }
    site.waiters.push_back(std::move(ready));
    if (site.fetch)
        return;

    QUrl robots;
    robots.setScheme(page.scheme());
    robots.setHost(page.host());
    robots.setPort(page.port());
    robots.setPath(u"/robots.txt"_s);
    site.fetch = std::make_unique<HttpTransfer>(nullptr, limits_);
    site.fetch->SetUserAgent(userAgent_);
    connect(
        site.fetch.get(), &HttpTransfer::DocumentReceived, this,
        [this, key](const QString& text) { fetched(key, RobotsRules::Parse(text, userAgent_)); });
    connect(site.fetch.get(), &HttpTransfer::TransferFailed, this,
            [this, key] { fetched(key, RobotsRules()); });
    site.fetch->OpenURL(robots.toString(QUrl::FullyEncoded));
}

void RobotsCache::fetched(const QString& key, const RobotsRules& rules) {
    Site& site = sites_[key];
    site.rules = rules;
    // The transfer is inside its own signal: it goes once the event loop is back.
    site.fetch.release()->deleteLater();
    const std::vector<Ready> waiters = std::exchange(site.waiters, {});
    for (const Ready& ready : waiters)
        ready(rules);
}

void RobotsCache::AbortFetches() {
    for (auto& [key, site] : sites_) {
        if (site.fetch) {
            site.fetch->Abort();
            site.fetch.reset();
        }
        site.waiters.clear();
    }
}

std::chrono::milliseconds RobotsCache::WaitBefore(const QUrl& page) const {
    const auto found = sites_.find(SiteOf(page));
    if (found == sites_.end() || !found->second.rules || !found->second.lastRequest)
        return std::chrono::milliseconds(0);
    const auto due = *found->second.lastRequest + found->second.rules->CrawlDelay();
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

void RobotsCache::NoteRequest(const QUrl& page) {
    sites_[SiteOf(page)].lastRequest = std::chrono::steady_clock::now();
}
