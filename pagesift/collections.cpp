#include "collections.h"

namespace pagesift {

namespace {

Date sentinelDate() {
    return Date::FromDate(QDate(1990, 1, 1));
}

std::shared_ptr<OvertureSuggestionItem> makeOvertureSentinel() {
    return std::make_shared<OvertureSuggestionItem>(OvertureSuggestionItem{
        .SearchCount = -1, .Keyword = "N/A", .DataCenter = "N/A", .DataDate = sentinelDate()});
}

std::shared_ptr<GoogleCPCResultItem> makeCPCSentinel() {
    return std::make_shared<GoogleCPCResultItem>(
        GoogleCPCResultItem{.Keyword = "N/A", .Clicks = -1, .CPC = -1, .DataDate = sentinelDate()});
}

std::shared_ptr<CompetitionSummaryItem> makeCompetitionSentinel() {
    return std::make_shared<CompetitionSummaryItem>(
        CompetitionSummaryItem{.Keyword = "N/A",
                               .Engine = SEOEngine(0),
                               .CompetitionType = SEOCSType(0),
                               .CompetitionCount = -1,
                               .DataDate = sentinelDate(),
                               .AdCampaigns = -1});
}

auto everyItem = [](const auto&) { return true; };

} // namespace

OvertureSuggestions::OvertureSuggestions() : ItemList(&makeOvertureSentinel) {}

OvertureSuggestions::ItemRef OvertureSuggestions::MostRecentItem() const {
    return mostRecent(everyItem);
}

GoogleCPCResults::GoogleCPCResults() : ItemList(&makeCPCSentinel) {}

GoogleCPCResults::ItemRef GoogleCPCResults::MostRecentItem() const {
    return mostRecent(everyItem);
}

CompetitionSummaries::CompetitionSummaries() : ItemList(&makeCompetitionSentinel) {}

CompetitionSummaries::ItemRef CompetitionSummaries::MostRecentItem(SEOEngine pEngine,
                                                                   SEOCSType pType) const {
    return mostRecent([=](const CompetitionSummaryItem& item) {
        return (pEngine == seoengAny || item.Engine == pEngine) &&
               (pType == seoctAny || item.CompetitionType == pType);
    });
}

} // namespace pagesift
