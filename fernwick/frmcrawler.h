#pragma once

#include "crawlsession.h"
#include "keywordsearch.h"
#include "verificationcrawl.h"

#include <QString>

class CrawlerObject;
class GoogleRankLibrary;

// The crawler's hidden window: the crawl session (transfers, timers, log, waits, loading
// and unloading) with the two jobs that run on it, the keyword search and the link
// verification crawl. Its crawler object starts and unloads it; the jobs report through
// the object's relays. Creating the window loads it, as wiring the jobs uses its controls.
class frmCrawler {
public:
    frmCrawler(CrawlerObject& ownerCrawler, const GoogleRankLibrary& rankLibrary);
    frmCrawler(const frmCrawler&) = delete;
    frmCrawler& operator=(const frmCrawler&) = delete;

    bool IsLoaded() const { return session_.IsLoaded(); }
    void Unload() { session_.Unload(); }

    // The search step runs when tmrNextGet fires.
    void ArmSearch() { search_.ArmSearch(); }
    // The verification crawl: the known page first when there is one, else the scan.
    void ValidateLink();
    void AddNewURL(const QString& URL, int Priority) { crawl_.AddNewURL(URL, Priority); }

    int GetPageRank(const QString& Address) { return search_.GetPageRank(Address); }
    int CountOutboundLinks(const QString& Address) { return search_.CountOutboundLinks(Address); }
    void ProcessSearchPage(FoundResults Page) { search_.ProcessSearchPage(std::move(Page)); }
    void StartTargetLookup(const QString& Target) { search_.StartTargetLookup(Target); }
    void AddLog(const QString& Ads) { session_.AddLog(Ads); }

    CrawlerObject& OwnerCrawler;
    qint32 CurrentScan() const { return crawl_.CurrentScan(); }
    // Read by nothing in the program; kept as the window keeps it.
    const QString& Log() const { return session_.Log(); }

private:
    CrawlSession session_;
    KeywordSearch search_;
    VerificationCrawl crawl_;
};
