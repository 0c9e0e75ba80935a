#pragma once

#include "robotsrules.h"
#include "transferlimits.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QUrl>
#include <vector>

class HttpTransfer;

// The robots.txt of every site read so far, each fetched once (through HttpTransfer, with
// its limits and the agent text given) and kept as long as this object lives, and when
// each site was last asked for a page, for its crawl delay. A file that is missing or
// cannot be read allows everything.
class RobotsCache : public QObject {
    Q_OBJECT
public:
    using Ready = std::function<void(const RobotsRules&)>;

    explicit RobotsCache(const QString& userAgent, TransferLimits limits = {},
                         QObject* parent = nullptr);
    ~RobotsCache() override;

    // Hands the rules of the page's site to ready: at once when they are kept, else once
    // the site's robots.txt has been fetched (or could not be).
    void WithRules(const QUrl& page, Ready ready);
    // Drops every robots.txt fetch in progress; their waiters hear nothing.
    void AbortFetches();

    // How long a request for the page must still wait for its site's crawl delay.
    std::chrono::milliseconds WaitBefore(const QUrl& page) const;
    // A request for the page goes out now.
    void NoteRequest(const QUrl& page);

    // scheme://host:port, the part of an address a robots.txt speaks for.
    static QString SiteOf(const QUrl& page);

private:
    struct Site {
        std::optional<RobotsRules> rules;
        std::unique_ptr<HttpTransfer> fetch;
        std::vector<Ready> waiters;
        std::optional<std::chrono::steady_clock::time_point> lastRequest;
    };

    void fetched(const QString& key, const RobotsRules& rules);

    const QString userAgent_;
    const TransferLimits limits_;
    std::map<QString, Site> sites_;
};
