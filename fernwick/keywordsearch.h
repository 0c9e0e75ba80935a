#pragma once

#include "sources.h"

#include <memory>
#include <optional>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class CrawlerObject;
class CrawlSession;
class GoogleRankLibrary;

// The keyword search of one page of results: the page request on the session's Http1
// (with the target lookup first for a "link:" phrase), then the screening of each result
// (its page rank, its inbound-link count, its outbound links on httpOut), reporting every
// accepted result and the end of the page to the crawler object. Also the page rank the
// verification crawl reports with.
class KeywordSearch : public QObject {
    Q_OBJECT
public:
    // What the request now in progress on Http1 is for.
    enum RequestTypes {
        PageRankQuery = 1,
        SearchPage = 3,
        TargetRankQuery = 4,
        ResultLinksQuery = 6,
        TargetLinksQuery = 7,
    };

    KeywordSearch(CrawlSession& session, CrawlerObject& ownerCrawler,
                  const GoogleRankLibrary& rankLibrary);

    // The search step runs when the session's tmrNextGet fires.
    void ArmSearch();
    // A verification crawl takes the page-rank service its properties name now.
    void ForgetRanks();

    // The page rank of an address, 0 to 10, from the page-rank service (asked for the
    // whole page before the screening when it takes many addresses a request); 0 when it
    // cannot be had, also when the wait ended because the crawl was stopped. Throws
    // RankLibraryMissing.
    int GetPageRank(const QString& Address);
    // The number of links of that page to other sites; -1 when the count failed.
    int CountOutboundLinks(const QString& Address);
    // Screens the results of a page, whichever service found them (a copy: a crawl
    // started from a callback makes new services).
    void ProcessSearchPage(FoundResults Page);
    void StartTargetLookup(const QString& Target);

private:
    void requestSearchPage(const ServiceRequest& request);
    void readSearchAnswer(const QString& answer);
    void requestTargetLinks();
    void reportTarget(qint32 links);
    void sendPendingSearch();
    // The services the properties name, made when a crawl first needs them.
    SearchService& searchService();
    PageRankService& rankService();
    // The ranks of the addresses in one request; 0 for each when it failed.
    QList<int> askRanks(const QStringList& addresses);
    // Asks for the ranks of a page's results before they are screened, when the service
    // takes many addresses a request.
    void prefetchRanks(const FoundResults& page);
    int targetRankFrom(const QString& answer);
    // Screens one result; false when a wait ended because the crawl was stopped.
    bool screenResult(int index, const QString& url, int position);

    void onSearchTimer();
    void onHttp1Document(const QString& document);
    void onHttp1Failed(int status, const QString& reason);
    // url: the address the page finally came from, after any redirect.
    void onOutboundDocument(const QString& document, const QString& url);
    void onOutboundFailed();

    // Starts a request on Http1, remembering its host for a failure.
    void fetch(const ServiceRequest& request);
    void fetch(const QString& address);

    CrawlSession& session_;
    CrawlerObject& OwnerCrawler;
    const GoogleRankLibrary& rankLibrary_;

    QStringList lstOutbound_;
    bool RankDone = false;
    bool rankFailed_ = false;
    QString RankText;
    bool LinksDone = false;
    QString LinksText;
    bool OutboundDone = false;
    QString OutboundText;
    QString TargetURL;
    qint32 ResultIndex = 0;
    qint32 RequestType = 0;

    std::unique_ptr<SearchService> search_;
    std::unique_ptr<PageRankService> ranks_;
    QHash<QString, int> rankCache_; // the ranks asked for the page being screened
    QString rankAnswer_;

    int targetRank_ = 0;
    // The page request that waits for the "link:" target lookup.
    std::optional<ServiceRequest> pendingSearch_;
    QString http1Host_; // the host of the request on Http1
};
