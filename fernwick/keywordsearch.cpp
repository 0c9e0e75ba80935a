#include "keywordsearch.h"

#include "classicsources.h"
#include "crawlerobject.h"
#include "crawlsession.h"
#include "linkcount.h"
#include "linkqueue.h"
#include "pagelinks.h"

#include <cstdio>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

KeywordSearch::KeywordSearch(CrawlSession& session, CrawlerObject& ownerCrawler,
                             const GoogleRankLibrary& rankLibrary)
    : session_(session), OwnerCrawler(ownerCrawler), rankLibrary_(rankLibrary) {
    connect(&session_.TmrNextGet(), &QTimer::timeout, this, &KeywordSearch::onSearchTimer);
    HttpTransfer& http1 = session_.Http1();
    connect(&http1, &HttpTransfer::DocumentReceived, this, &KeywordSearch::onHttp1Document);
    connect(&http1, &HttpTransfer::TransferFailed, this, &KeywordSearch::onHttp1Failed);
    PoliteTransfer& httpOut = session_.HttpOut();
    connect(&httpOut, &PoliteTransfer::DocumentReceived, this, &KeywordSearch::onOutboundDocument);
    connect(&httpOut, &PoliteTransfer::TransferFailed, this, &KeywordSearch::onOutboundFailed);
    // An outbound count the site's robots.txt refuses is only logged: it counts 0 as any
    // page that cannot be had. One skipped because the file could not be read is a result
    // not read now, and the owner reads why.
    connect(&httpOut, &PoliteTransfer::RobotsRefused, &session_, &CrawlSession::AddLog);
    connect(&httpOut, &PoliteTransfer::RobotsUnreachable, this,
            [this](const QString& reason) { session_.RecordFailure(reason); });
    connect(&session_, &CrawlSession::Unloaded, this, [this] { lstOutbound_.clear(); });
}

void KeywordSearch::ArmSearch() {
    // Each crawl takes the services its properties name now.
    search_.reset();
    ranks_.reset();
    session_.TmrNextGet().start();
}

void KeywordSearch::ForgetRanks() {
    ranks_.reset();
    rankCache_.clear();
}

SearchService& KeywordSearch::searchService() {
    if (!search_)
        search_ = MakeSearchService(OwnerCrawler.Properties);
    return *search_;
}

PageRankService& KeywordSearch::rankService() {
    if (!ranks_)
        ranks_ = MakePageRankService(OwnerCrawler.Properties, rankLibrary_);
    return *ranks_;
}

void KeywordSearch::fetch(const ServiceRequest& request) {
    http1Host_ = QUrl(request.address).host();
    session_.Http1().OpenURL(request.address, request.headers);
}

void KeywordSearch::fetch(const QString& address) {
    fetch(ServiceRequest{address, {}});
}

// ---- The page and the target lookup ---------------------------------------------------

void KeywordSearch::onSearchTimer() {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (p.Stopped)
        return;
    session_.TmrNextGet().stop();
    try {
        rankCache_.clear();
        rankService(); // a page-rank service that cannot be had ends the page at once
        const ServiceRequest first =
            searchService().Begin({p.KeyWord, p.StartPage, p.MaxGoogleRank});
        if (p.KeyWord.startsWith(u"link:") && p.StartPage == 0) {
            // The page request follows once the target has been reported, so that the
            // two answers on Http1 never meet and the page ends with one completion.
            pendingSearch_ = first;
            StartTargetLookup(QString(p.KeyWord).remove(u"link:"_s));
            return;
        }
        requestSearchPage(first);
    } catch (const ServiceError& error) {
        session_.RecordFailure(error.Text());
        pendingSearch_.reset();
        OwnerCrawler.OnComplete();
    } catch (const std::exception& error) {
        session_.RecordFailure("search", error);
        pendingSearch_.reset();
        OwnerCrawler.OnComplete();
    }
}

void KeywordSearch::requestSearchPage(const ServiceRequest& request) {
    session_.AddLog(u"Openinig URL - "_s + request.address);
    RequestType = SearchPage;
    fetch(request);
}

void KeywordSearch::readSearchAnswer(const QString& answer) {
    std::optional<ServiceRequest> next;
    try {
        next = searchService().Read(answer);
    } catch (const ServiceError& error) {
        // What was read before still counts.
        session_.RecordFailure(error.Text());
    }
    if (next)
        requestSearchPage(*next);
    else
        ProcessSearchPage(searchService().Results());
}

void KeywordSearch::sendPendingSearch() {
    const std::optional<ServiceRequest> request = std::exchange(pendingSearch_, std::nullopt);
    if (!request || OwnerCrawler.Properties.Stopped)
        return;
    requestSearchPage(*request);
}

void KeywordSearch::StartTargetLookup(const QString& Target) {
    TargetURL = Target;
    ServiceRequest request;
    try {
        request = rankService().Request({Target});
    } catch (const ServiceError& error) {
        session_.RecordFailure(error.Text());
        targetRank_ = 0;
        requestTargetLinks();
        return;
    }
    RequestType = TargetRankQuery;
    fetch(request);
}

int KeywordSearch::targetRankFrom(const QString& answer) {
    try {
        return rankService().ReadRanks(answer, {TargetURL}).value(0);
    } catch (const ServiceError& error) {
        session_.RecordFailure(error.Text());
        return 0;
    }
}

void KeywordSearch::requestTargetLinks() {
    if (!OwnerCrawler.Properties.CheckInboundLinks) {
        reportTarget(-1);
        return;
    }
    RequestType = TargetLinksQuery;
    fetch(u"http://"_s + ClassicSearch::Host + u"/search?q=link%3A"_s + TargetURL);
}

void KeywordSearch::reportTarget(qint32 links) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    try {
        const int linksOut = p.CountOutbound ? CountOutboundLinks(TargetURL) : -1;
        if (p.Stopped)
            return;
        OwnerCrawler.OnGoodResult(TargetURL, targetRank_, 0, u"Original URL"_s, links, linksOut);
    } catch (const std::exception& error) {
        session_.RecordFailure("target lookup", error);
    }
    sendPendingSearch();
}

void KeywordSearch::onHttp1Document(const QString& document) {
    try {
        switch (RequestType) {
        case PageRankQuery:
            rankAnswer_ = document;
            RankDone = true;
            session_.Wake();
            break;
        case SearchPage:
            readSearchAnswer(document);
            break;
        case TargetRankQuery:
            targetRank_ = targetRankFrom(document);
            requestTargetLinks();
            break;
        case ResultLinksQuery:
            LinksText = LinkCountText(document);
            LinksDone = true;
            session_.Wake();
            break;
        case TargetLinksQuery:
            // A target whose count cannot be read is not reported, like any result.
            if (const std::optional<qint32> links = ReadCount(LinkCountText(document)))
                reportTarget(*links);
            else
                sendPendingSearch();
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        // Only the search page itself can fail here, in its parse.
        session_.RecordFailure("search page", error);
        OwnerCrawler.OnComplete();
    }
}

void KeywordSearch::onHttp1Failed(int status, const QString& reason) {
    switch (RequestType) {
    case PageRankQuery:
        session_.RecordFailure(rankService().FailureText(http1Host_, status, reason));
        rankAnswer_.clear();
        RankDone = true;
        rankFailed_ = true;
        session_.Wake();
        break;
    case SearchPage:
        session_.RecordFailure(searchService().FailureText(http1Host_, status, reason));
        // The pages of results read before the failure still count.
        ProcessSearchPage(searchService().Results());
        break;
    case TargetRankQuery:
        session_.RecordFailure(rankService().FailureText(http1Host_, status, reason));
        targetRank_ = 0;
        requestTargetLinks();
        break;
    case ResultLinksQuery:
        session_.RecordFailure(TransferFailureText(http1Host_, status, reason));
        LinksText = u"0"_s;
        LinksDone = true;
        session_.Wake();
        break;
    case TargetLinksQuery:
        session_.RecordFailure(TransferFailureText(http1Host_, status, reason));
        // The target goes unreported; the page still follows and completes.
        sendPendingSearch();
        break;
    default:
        break;
    }
}

// ---- Screening -------------------------------------------------------------------------

void KeywordSearch::ProcessSearchPage(FoundResults Page) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (Page.pastLastPage) {
        if (!p.Stopped)
            OwnerCrawler.OnComplete();
        return;
    }
    // An address no browser would open is neither asked about nor reported.
    Page.results.removeIf([this](const FoundResult& result) {
        if (IsWebAddress(result.url))
            return false;
        session_.AddLog(u"Result %1 skipped: its address is not an http or https address"_s.arg(
            result.position));
        return true;
    });
    prefetchRanks(Page);
    for (qsizetype i = 0;; ++i) {
        if (i >= Page.results.size()) {
            if (!p.Stopped)
                OwnerCrawler.OnComplete();
            return;
        }
        if (p.Stopped)
            return;
        const FoundResult& result = Page.results.at(i);
        if (result.position > p.MaxGoogleRank) {
            OwnerCrawler.OnComplete();
            return;
        }
        try {
            if (!screenResult(int(i + 1), result.url, result.position))
                return;
        } catch (const std::exception& error) {
            session_.RecordFailure("screening", error); // the result is abandoned
        }
    }
}

void KeywordSearch::prefetchRanks(const FoundResults& page) {
    rankCache_.clear();
    const CrawlerProperties& p = OwnerCrawler.Properties;
    try {
        const int batch = rankService().BatchSize();
        if (batch <= 1)
            return;
        QStringList addresses;
        for (const FoundResult& result : page.results) {
            if (result.position > p.MaxGoogleRank)
                break;
            if (result.url.size() <= LinkQueue::MaxAddressLength && !addresses.contains(result.url))
                addresses << result.url;
        }
        for (qsizetype from = 0; from < addresses.size() && !p.Stopped; from += batch) {
            const QStringList some = addresses.mid(from, batch);
            const QList<int> ranks = askRanks(some);
            for (qsizetype k = 0; k < some.size(); ++k)
                rankCache_.insert(some.at(k), ranks.value(k));
        }
    } catch (const std::exception& error) {
        // Each result then asks on its own, and fails as it would.
        session_.RecordFailure("page ranks", error);
    }
}

bool KeywordSearch::screenResult(int index, const QString& url, int position) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (url.size() > LinkQueue::MaxAddressLength) {
        const QString skipped = u"Result %1 skipped: its address has %2 characters, more than "
                                u"%3"_s.arg(position)
                                    .arg(url.size())
                                    .arg(LinkQueue::MaxAddressLength);
        session_.AddLog(skipped);
        std::fprintf(stderr, "fernwick: %s\n", qUtf8Printable(skipped));
        return true;
    }
    const int pageRank = GetPageRank(url);
    if (p.Stopped)
        return false;
    if (pageRank < p.MinPageRank)
        return true;

    // Without a count the minimum is not applied, and the owner hears -1.
    qint32 links = -1;
    if (p.CheckInboundLinks) {
        RequestType = ResultLinksQuery;
        ResultIndex = index;
        LinksDone = false;
        fetch(u"http://"_s + ClassicSearch::Host + u"/search?q=link%3A"_s + url);
        session_.WaitFor(LinksDone);
        if (p.Stopped)
            return false;
        const std::optional<qint32> count = ReadCount(LinksText);
        if (!count || p.MinLinks > *count)
            return true;
        links = *count;
    }

    const int linksOut = p.CountOutbound ? CountOutboundLinks(url) : -1;
    if (p.Stopped)
        return false;
    OwnerCrawler.OnGoodResult(url, pageRank, position, p.KeyWord, links, linksOut);
    return true;
}

// ---- Page ranks and outbound counts ----------------------------------------------------

QList<int> KeywordSearch::askRanks(const QStringList& addresses) {
    const QList<int> none(addresses.size(), 0);
    ServiceRequest request;
    try {
        request = rankService().Request(addresses);
    } catch (const ServiceError& error) {
        session_.RecordFailure(error.Text());
        return none;
    }
    RankDone = false;
    rankFailed_ = false;
    RequestType = PageRankQuery;
    fetch(request);
    session_.WaitFor(RankDone);
    if (!RankDone || rankFailed_)
        return none;
    try {
        return rankService().ReadRanks(rankAnswer_, addresses);
    } catch (const ServiceError& error) {
        session_.RecordFailure(error.Text());
        return none;
    }
}

int KeywordSearch::GetPageRank(const QString& Address) {
    if (const auto cached = rankCache_.constFind(Address); cached != rankCache_.constEnd())
        return *cached;
    const int rank = askRanks({Address}).value(0);
    RankText = QString::number(rank);
    return rank;
}

int KeywordSearch::CountOutboundLinks(const QString& Address) {
    lstOutbound_.clear();
    OutboundDone = false;
    session_.HttpOut().OpenURL(Address);
    session_.WaitFor(OutboundDone);
    if (!OutboundDone)
        return -1;
    return ReadCount(OutboundText).value_or(-1);
}

void KeywordSearch::onOutboundDocument(const QString& document, const QString& url) {
    lstOutbound_ = ListOutboundLinks(document, url);
    OutboundText = QString::number(lstOutbound_.size());
    OutboundDone = true;
    session_.Wake();
}

void KeywordSearch::onOutboundFailed() {
    OutboundText = u"0"_s;
    OutboundDone = true;
    session_.Wake();
}
