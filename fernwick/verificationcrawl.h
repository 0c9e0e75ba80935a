#pragma once

#include "linkqueue.h"

#include <functional>
#include <QObject>
#include <QString>

class CrawlerObject;
class CrawlSession;

// The link verification crawl: the page known to carry the link first, when there is
// one, then the partner's site page by page and level by level from its start page, on
// the session's httpVerifyLink, one page every tmrNextPage. Reports to the crawler object.
class VerificationCrawl : public QObject {
    Q_OBJECT
public:
    // What the request now in progress on httpVerifyLink is for.
    enum RequestTypes {
        VerifyKnownPage = 0,
        ScanPage = 2,
    };

    // The page rank of an address, as the keyword search asks for it (may throw).
    using PageRankSource = std::function<int(const QString& address)>;

    VerificationCrawl(CrawlSession& session, CrawlerObject& ownerCrawler, PageRankSource pageRank);

    // The known page first when there is one, else the scan.
    void ValidateLink();
    // Queues a page found on the page being scanned (Priority is not used).
    void AddNewURL(const QString& URL, int Priority);
    // The index in the queue of the page being scanned.
    qint32 CurrentScan() const { return CurrentScan_; }

private:
    void startScan();
    void scanPage(const QString& url);
    // The page rank of a page carrying the link; 0 when it cannot be had.
    int pageRankOrZero(const QString& address);

    void onNextPageTimer();
    // url: the address the page finally came from, after any redirect.
    void onVerifyDocument(const QString& document, const QString& url);
    void onVerifyFailed(int status, const QString& reason);
    void onRobotsRefused(const QString& reason);

    CrawlSession& session_;
    CrawlerObject& OwnerCrawler;
    PageRankSource pageRank_;

    LinkQueue lstURLs_;
    qint32 CurrentScan_ = 0;
    qint32 RequestType = VerifyKnownPage;
    // The page being scanned (the base for its links) and its link depth.
    QString PageURL;
    int PageDepth = 0;
    QString startDomain_; // the site key of StartURL, lower-cased
};
