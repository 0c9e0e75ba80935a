#include "frmcrawler.h"

#include "crawlerobject.h"

frmCrawler::frmCrawler(CrawlerObject& ownerCrawler, const GoogleRankLibrary& rankLibrary)
    : OwnerCrawler(ownerCrawler), session_(ownerCrawler.Properties),
      search_(session_, ownerCrawler, rankLibrary),
      crawl_(session_, ownerCrawler,
             [this](const QString& address) { return search_.GetPageRank(address); }) {}

void frmCrawler::ValidateLink() {
    // Each crawl takes the page-rank service its properties name now.
    search_.ForgetRanks();
    crawl_.ValidateLink();
}
