#include "verificationcrawl.h"

#include "crawlerobject.h"
#include "crawlsession.h"
#include "links/urls.h"
#include "pagelinks.h"
#include "sources.h"

using namespace Qt::Literals::StringLiterals;

VerificationCrawl::VerificationCrawl(CrawlSession& session, CrawlerObject& ownerCrawler,
                                     PageRankSource pageRank)
    : session_(session), OwnerCrawler(ownerCrawler), pageRank_(std::move(pageRank)) {
    connect(&session_.TmrNextPage(), &QTimer::timeout, this, &VerificationCrawl::onNextPageTimer);
    PoliteTransfer& httpVerifyLink = session_.HttpVerifyLink();
    connect(&httpVerifyLink, &PoliteTransfer::DocumentReceived, this,
            &VerificationCrawl::onVerifyDocument);
    connect(&httpVerifyLink, &PoliteTransfer::TransferFailed, this,
            &VerificationCrawl::onVerifyFailed);
    connect(&httpVerifyLink, &PoliteTransfer::RobotsRefused, this,
            &VerificationCrawl::onRobotsRefused);
    connect(&session_, &CrawlSession::Unloaded, this, [this] { lstURLs_.Clear(); });
}

void VerificationCrawl::ValidateLink() {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (p.ValidLinkURL.isEmpty()) {
        startScan();
        return;
    }
    RequestType = VerifyKnownPage;
    session_.HttpVerifyLink().OpenURL(p.ValidLinkURL);
}

void VerificationCrawl::startScan() {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    session_.Load();
    lstURLs_.Reset(p.StartURL);
    startDomain_ = links::GetDomain(p.StartURL).toLower();
    PageDepth = 0;
    CurrentScan_ = 0;
    scanPage(p.StartURL);
}

void VerificationCrawl::scanPage(const QString& url) {
    if (OwnerCrawler.Properties.Stopped) {
        session_.Unload();
        return;
    }
    OwnerCrawler.OnScanPage(url);
    // A stop from inside OnScanPage fetches nothing more.
    if (OwnerCrawler.Properties.Stopped) {
        session_.Unload();
        return;
    }
    PageURL = url;
    RequestType = ScanPage;
    session_.HttpVerifyLink().OpenURL(url);
}

void VerificationCrawl::onNextPageTimer() {
    if (OwnerCrawler.Properties.Stopped) {
        session_.Unload();
        return;
    }
    session_.TmrNextPage().stop();
    ++CurrentScan_;
    if (CurrentScan_ < lstURLs_.Count()) {
        const LinkQueue::Entry entry = lstURLs_.At(CurrentScan_);
        PageDepth = entry.depth;
        scanPage(entry.address);
    } else {
        OwnerCrawler.OnComplete();
    }
}

void VerificationCrawl::AddNewURL(const QString& URL, int /*Priority*/) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (p.MaxDepth < PageDepth + 1 || lstURLs_.Contains(URL))
        return;
    if (links::GetDomain(URL).toLower() != startDomain_)
        return;
    lstURLs_.Append(URL, PageDepth + 1);
}

int VerificationCrawl::pageRankOrZero(const QString& address) {
    try {
        return pageRank_(address);
    } catch (const RankLibraryMissing& error) {
        ReportCrawlError("page rank", error);
        return 0;
    } catch (const ServiceError& error) {
        session_.RecordFailure(error.Text());
        return 0;
    }
}

void VerificationCrawl::onVerifyDocument(const QString& document, const QString& url) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    if (RequestType == VerifyKnownPage) {
        // A plain search of the whole page, links or not. A known page that moved (to
        // https, say) is reported where it is now.
        if (document.indexOf(p.FindLinkURL) > 0) {
            const int pageRank = pageRankOrZero(url);
            if (!p.Stopped)
                OwnerCrawler.OnLinkVerified(url, pageRank);
        } else {
            OwnerCrawler.OnLinkGone();
            startScan();
        }
        return;
    }
    if (p.Stopped) {
        session_.Unload();
        return;
    }
    // The page's links resolve against, and the link is reported on, the address the
    // page came from after its redirects.
    PageURL = url;
    lstURLs_.Know(url);
    const QString found = FindLink(document, p.FindLinkURL, PageURL,
                                   [this](const QString& address) { AddNewURL(address, 0); });
    if (found.isEmpty()) {
        session_.TmrNextPage().start();
        return;
    }
    const QString onURL = PageURL;
    const int pageRank = pageRankOrZero(onURL);
    if (!p.Stopped)
        OwnerCrawler.OnLinkFound(onURL, found, pageRank);
}

void VerificationCrawl::onVerifyFailed(int status, const QString& reason) {
    const CrawlerProperties& p = OwnerCrawler.Properties;
    // The owner hears which page could not be read: that is no evidence of a lost link.
    const QString notRead = status != 0 ? u"HTTP status %1"_s.arg(status) : reason;
    if (RequestType == VerifyKnownPage) {
        OwnerCrawler.OnPageNotRead(p.ValidLinkURL, notRead);
        OwnerCrawler.OnLinkGone();
        startScan();
        return;
    }
    OwnerCrawler.OnPageNotRead(PageURL, notRead);
    if (!p.Stopped)
        session_.TmrNextPage().start(); // the page is skipped
}

// A page skipped for its site's robots.txt is a page that could not be read; the owner
// reads why.
void VerificationCrawl::onRobotsRefused(const QString& reason) {
    session_.AddLog(reason);
    session_.RecordFailure(reason);
}
