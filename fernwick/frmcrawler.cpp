#include "frmcrawler.h"

#include "crawlerobject.h"
#include "helvick/loader/googleranklibrary.h"
#include "helvick/loader/rankanswer.h"
#include "linkcount.h"
#include "links/urls.h"
#include "pagelinks.h"
#include "pagesift/googlesearchpage.h"

#include <cstdio>
#include <QEventLoop>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

const QString frmCrawler::UserAgent = HttpTransfer::BrowserUserAgent();
const QString frmCrawler::SearchHost = u"www.google.com"_s;

namespace {

void reportError(const char* where, const std::exception& error) {
    std::fprintf(stderr, "fernwick: %s: %s\n", where, error.what());
}

} // namespace

frmCrawler::frmCrawler(CrawlerObject& ownerCrawler, const GoogleRankLibrary& rankLibrary)
    : OwnerCrawler(ownerCrawler), rankLibrary_(rankLibrary), robots_(UserAgent), httpOut_(robots_),
      httpVerifyLink_(robots_) {
    for (QTimer* timer : {&tmrNextGet_, &tmrNextPage_}) {
        timer->setInterval(TimerInterval);
        timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 25 ms early
    }
    connect(&tmrNextGet_, &QTimer::timeout, this, &frmCrawler::onSearchTimer);
    connect(&tmrNextPage_, &QTimer::timeout, this, &frmCrawler::onNextPageTimer);
    connect(&http1_, &HttpTransfer::DocumentReceived, this, &frmCrawler::onHttp1Document);
    connect(&http1_, &HttpTransfer::TransferFailed, this, &frmCrawler::onHttp1Failed);
    connect(&httpOut_, &PoliteTransfer::DocumentReceived, this, &frmCrawler::onOutboundDocument);
    connect(&httpOut_, &PoliteTransfer::TransferFailed, this, &frmCrawler::onOutboundFailed);
    connect(&httpVerifyLink_, &PoliteTransfer::DocumentReceived, this,
            &frmCrawler::onVerifyDocument);
    connect(&httpVerifyLink_, &PoliteTransfer::TransferFailed, this, &frmCrawler::onVerifyFailed);
    connect(&httpOut_, &PoliteTransfer::RobotsRefused, this, &frmCrawler::AddLog);
    connect(&httpVerifyLink_, &PoliteTransfer::RobotsRefused, this, &frmCrawler::onRobotsRefused);
}

frmCrawler::~frmCrawler() = default;

// ---- Loading ---------------------------------------------------------------------------

void frmCrawler::load() {
    if (loaded_)
        return;
    loaded_ = true;
    http1_.SetUserAgent(UserAgent);
    httpOut_.SetUserAgent(UserAgent);
    httpVerifyLink_.SetUserAgent(UserAgent);
}

void frmCrawler::Unload() {
    tmrNextGet_.stop();
    tmrNextPage_.stop();
    http1_.Abort();
    httpOut_.Abort();
    httpVerifyLink_.Abort();
    robots_.AbortFetches();
    lstURLs_.Clear();
    lstOutbound_.clear();
    txtLog_.Clear();
    loaded_ = false;
    wake();
}

HttpTransfer& frmCrawler::http1() {
    load();
    return http1_;
}

PoliteTransfer& frmCrawler::httpOut() {
    load();
    httpOut_.SetRespectRobots(OwnerCrawler.Properties.RespectRobotsTxt);
    return httpOut_;
}

PoliteTransfer& frmCrawler::httpVerifyLink() {
    load();
    httpVerifyLink_.SetRespectRobots(OwnerCrawler.Properties.RespectRobotsTxt);
    return httpVerifyLink_;
}

QTimer& frmCrawler::tmrNextGet() {
    load();
    return tmrNextGet_;
}

QTimer& frmCrawler::tmrNextPage() {
    load();
    return tmrNextPage_;
}

void frmCrawler::waitFor(const bool& done) {
    while (!done && !OwnerCrawler.Properties.Stopped) {
        QEventLoop loop;
        waits_.push_back(&loop);
        loop.exec();
        waits_.pop_back();
    }
}

void frmCrawler::wake() {
    for (QEventLoop* loop : waits_)
        loop->quit();
}

void frmCrawler::fetch(const QString& address) {
    http1Host_ = QUrl(address).host();
    http1().OpenURL(address);
}

void frmCrawler::recordFailure(const QString& reason) {
    QString& kept = OwnerCrawler.Properties.FailureReason;
    if (kept.isEmpty())
        kept = reason;
}

void frmCrawler::recordFailure(const char* what, const std::exception& error) {
    reportError(what, error);
    recordFailure(QString::fromUtf8(error.what()));
}

// A page of the verification crawl skipped for its site's robots.txt is a page that could
// not be read; the owner reads why. (An outbound count skipped so is only logged: it
// counts 0 as any page that cannot be had, and the result page itself was read in full.)
void frmCrawler::onRobotsRefused(const QString& reason) {
    AddLog(reason);
    recordFailure(reason);
}

void frmCrawler::AddLog(const QString& Ads) {
    load();
    txtLog_.Add(Ads);
}

// ---- Keyword search --------------------------------------------------------------------

void frmCrawler::ArmSearch() {
    tmrNextGet().start();
}

QString frmCrawler::searchAddress() const {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    QString phrase = p.KeyWord;
    phrase.replace(u' ', u'+');
    const QString search = u"http://"_s + SearchHost + u"/search?as_q="_s + phrase;
    if (p.StartPage != 0)
        return search + u"&filter=0&num=100&start="_s + QString::number(qint64(p.StartPage) * 100);
    if (p.MaxGoogleRank >= 100)
        return search + u"&filter=0&num=100"_s;
    return search + u"&num="_s + QString::number(p.MaxGoogleRank);
}

void frmCrawler::onSearchTimer() {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (p.Stopped)
        return;
    tmrNextGet().stop();
    try {
        const QString address = searchAddress();
        if (p.KeyWord.startsWith(u"link:") && p.StartPage == 0) {
            // The page request follows once the target has been reported, so that the
            // two answers on Http1 never meet and the page ends with one completion.
            pendingSearch_ = address;
            StartTargetLookup(QString(p.KeyWord).remove(u"link:"_s));
            return;
        }
        requestSearchPage(address);
    } catch (const std::exception& error) {
        recordFailure("search", error);
        pendingSearch_.clear();
        OwnerCrawler.OnComplete();
    }
}

void frmCrawler::requestSearchPage(const QString& address) {
    AddLog(u"Openinig URL - "_s + address);
    RequestType = SearchPage;
    fetch(address);
}

void frmCrawler::sendPendingSearch() {
    const QString address = std::exchange(pendingSearch_, QString());
    if (address.isEmpty() || OwnerCrawler.Properties.Stopped)
        return;
    requestSearchPage(address);
}

void frmCrawler::StartTargetLookup(const QString& Target) {
    const RankQueryAddress query = rankLibrary_.QueryAddress(Target);
    if (!query.Succeeded())
        throw RankLibraryMissing(query.error.toStdString());
    TargetURL = Target;
    RequestType = TargetRankQuery;
    fetch(query.address);
}

void frmCrawler::requestTargetLinks() {
    RequestType = TargetLinksQuery;
    fetch(u"http://"_s + SearchHost + u"/search?q=link%3A"_s + TargetURL);
}

void frmCrawler::finishTargetLookup(const QString& answer) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    try {
        // A target whose count cannot be read is not reported, like any result.
        if (const std::optional<qint32> links = ReadCount(LinkCountText(answer))) {
            const int linksOut = p.CountOutbound ? CountOutboundLinks(TargetURL) : -1;
            if (p.Stopped)
                return;
            OwnerCrawler.OnGoodResult(TargetURL, targetRank_, 0, u"Original URL"_s, *links,
                                      linksOut);
        }
    } catch (const std::exception& error) {
        recordFailure("target lookup", error);
    }
    sendPendingSearch();
}

void frmCrawler::onHttp1Document(const QString& document) {
    try {
        switch (RequestType) {
        case PageRankQuery:
            RankText = QString::number(RankFromAnswer(document));
            RankDone = true;
            wake();
            break;
        case SearchPage: {
            QString page = document;
            page.replace(u'\n', u"\r\n"_s);
            ProcessSearchPage(page);
            break;
        }
        case TargetRankQuery:
            targetRank_ = RankFromAnswer(document);
            requestTargetLinks();
            break;
        case ResultLinksQuery:
            LinksText = LinkCountText(document);
            LinksDone = true;
            wake();
            break;
        case TargetLinksQuery:
            finishTargetLookup(document);
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        // Only the search page itself can fail here, in its parse.
        recordFailure("search page", error);
        OwnerCrawler.OnComplete();
    }
}

void frmCrawler::onHttp1Failed(int status, const QString& reason) {
    recordFailure(http1Host_ + u": "_s + (status != 0 ? u"HTTP status %1"_s.arg(status) : reason));
    switch (RequestType) {
    case PageRankQuery:
        RankText = u"0"_s;
        RankDone = true;
        wake();
        break;
    case SearchPage:
        OwnerCrawler.OnComplete();
        break;
    case TargetRankQuery:
        targetRank_ = 0;
        requestTargetLinks();
        break;
    case ResultLinksQuery:
        LinksText = u"0"_s;
        LinksDone = true;
        wake();
        break;
    case TargetLinksQuery:
        // The target goes unreported; the page still follows and completes.
        sendPendingSearch();
        break;
    default:
        break;
    }
}

void frmCrawler::ProcessSearchPage(const QString& Html) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    pagesift::GoogleSearchPage page;
    page.ParseFromHTML(Html, SearchHost);

    if (double(p.StartPage) * 100 > page.StartingResult) {
        if (!p.Stopped)
            OwnerCrawler.OnComplete();
        return;
    }
    for (pagesift::Long i = 1;; ++i) {
        if (i > page.Results->Count()) {
            if (!p.Stopped)
                OwnerCrawler.OnComplete();
            return;
        }
        if (p.Stopped)
            return;
        const auto result = page.Results->Items(i);
        if (result->Position > p.MaxGoogleRank) {
            OwnerCrawler.OnComplete();
            return;
        }
        try {
            if (!screenResult(i, result->URL, result->Position))
                return;
        } catch (const std::exception& error) {
            recordFailure("screening", error); // the result is abandoned
        }
    }
}

bool frmCrawler::screenResult(int index, const QString& url, int position) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (url.size() > LinkQueue::MaxAddressLength) {
        const QString skipped = u"Result %1 skipped: its address has %2 characters, more than "
                                u"%3"_s.arg(position)
                                    .arg(url.size())
                                    .arg(LinkQueue::MaxAddressLength);
        AddLog(skipped);
        std::fprintf(stderr, "fernwick: %s\n", qUtf8Printable(skipped));
        return true;
    }
    const int pageRank = GetPageRank(url);
    if (p.Stopped)
        return false;
    if (pageRank < p.MinPageRank)
        return true;

    RequestType = ResultLinksQuery;
    ResultIndex = index;
    LinksDone = false;
    fetch(u"http://"_s + SearchHost + u"/search?q=link%3A"_s + url);
    waitFor(LinksDone);
    if (p.Stopped)
        return false;
    const std::optional<qint32> links = ReadCount(LinksText);
    if (!links || p.MinLinks > *links)
        return true;

    const int linksOut = p.CountOutbound ? CountOutboundLinks(url) : -1;
    if (p.Stopped)
        return false;
    OwnerCrawler.OnGoodResult(url, pageRank, position, p.KeyWord, *links, linksOut);
    return true;
}

int frmCrawler::GetPageRank(const QString& Address) {
    const RankQueryAddress query = rankLibrary_.QueryAddress(Address);
    if (!query.Succeeded())
        throw RankLibraryMissing(query.error.toStdString());
    RankDone = false;
    RequestType = PageRankQuery;
    fetch(query.address);
    waitFor(RankDone);
    return RankDone ? RankText.toInt() : 0;
}

int frmCrawler::pageRankOrZero(const QString& address) {
    try {
        return GetPageRank(address);
    } catch (const RankLibraryMissing& error) {
        reportError("page rank", error);
        return 0;
    }
}

int frmCrawler::CountOutboundLinks(const QString& Address) {
    lstOutbound_.clear();
    PageURL = Address;
    OutboundDone = false;
    httpOut().OpenURL(Address);
    waitFor(OutboundDone);
    if (!OutboundDone)
        return -1;
    return ReadCount(OutboundText).value_or(-1);
}

void frmCrawler::onOutboundDocument(const QString& document) {
    lstOutbound_ = ListOutboundLinks(document, PageURL);
    OutboundText = QString::number(lstOutbound_.size());
    OutboundDone = true;
    wake();
}

void frmCrawler::onOutboundFailed() {
    OutboundText = u"0"_s;
    OutboundDone = true;
    wake();
}

// ---- Link verification crawl -----------------------------------------------------------

void frmCrawler::ValidateLink() {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (p.ValidLinkURL.isEmpty()) {
        startScan();
        return;
    }
    RequestType = VerifyKnownPage;
    httpVerifyLink().OpenURL(p.ValidLinkURL);
}

void frmCrawler::startScan() {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    load();
    lstURLs_.Reset(p.StartURL);
    startDomain_ = links::GetDomain(p.StartURL).toLower();
    PageDepth = 0;
    CurrentScan = 0;
    scanPage(p.StartURL);
}

void frmCrawler::scanPage(const QString& url) {
    if (OwnerCrawler.Properties.Stopped) {
        Unload();
        return;
    }
    OwnerCrawler.OnScanPage(url);
    // A stop from inside OnScanPage fetches nothing more.
    if (OwnerCrawler.Properties.Stopped) {
        Unload();
        return;
    }
    PageURL = url;
    RequestType = ScanPage;
    httpVerifyLink().OpenURL(url);
}

void frmCrawler::onNextPageTimer() {
    if (OwnerCrawler.Properties.Stopped) {
        Unload();
        return;
    }
    tmrNextPage().stop();
    ++CurrentScan;
    if (CurrentScan < lstURLs_.Count()) {
        const LinkQueue::Entry entry = lstURLs_.At(CurrentScan);
        PageDepth = entry.depth;
        scanPage(entry.address);
    } else {
        OwnerCrawler.OnComplete();
    }
}

void frmCrawler::AddNewURL(const QString& URL, int /*Priority*/) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (p.MaxDepth < PageDepth + 1 || lstURLs_.Contains(URL))
        return;
    if (links::GetDomain(URL).toLower() != startDomain_)
        return;
    lstURLs_.Append(URL, PageDepth + 1);
}

void frmCrawler::onVerifyDocument(const QString& document) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    switch (RequestType) {
    case VerifyKnownPage:
        // A plain search of the whole page, links or not.
        if (document.indexOf(p.FindLinkURL) > 0) {
            const int pageRank = pageRankOrZero(p.ValidLinkURL);
            if (!p.Stopped)
                OwnerCrawler.OnLinkVerified(p.ValidLinkURL, pageRank);
        } else {
            OwnerCrawler.OnLinkGone();
            startScan();
        }
        break;
    case ScanPage: {
        if (p.Stopped) {
            Unload();
            return;
        }
        const QString found = FindLink(document, p.FindLinkURL, PageURL,
                                       [this](const QString& address) { AddNewURL(address, 0); });
        if (found.isEmpty()) {
            tmrNextPage().start();
            return;
        }
        const QString onURL = PageURL;
        const int pageRank = pageRankOrZero(onURL);
        if (!p.Stopped)
            OwnerCrawler.OnLinkFound(onURL, found, pageRank);
        break;
    }
    default:
        tmrNextPage().start();
        break;
    }
}

void frmCrawler::onVerifyFailed() {
    switch (RequestType) {
    case VerifyKnownPage:
        OwnerCrawler.OnLinkGone();
        startScan();
        break;
    case ScanPage:
        tmrNextPage().start(); // the page is skipped
        break;
    default:
        break;
    }
}
