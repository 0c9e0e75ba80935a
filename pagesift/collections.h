#pragma once

#include "itemlist.h"
#include "items.h"
#include "pagesift_export.h"

namespace pagesift {

using GoogleResults = ItemList<GoogleResultItem>;
using GooglePageAds = ItemList<GooglePageAdItem>;
using GoogleAdWords = ItemList<GoogleAdWordItem>;
using YahooResults = ItemList<YahooResultItem>;
using YahooPageAds = ItemList<YahooPageAdItem>;
using YahooAdWords = ItemList<YahooAdWordItem>;
using MSNResults = ItemList<MSNResultItem>;
using MSNPageAds = ItemList<MSNPageAdItem>;
using MSNAdWords = ItemList<MSNAdWordItem>;
using AltavistaResults = ItemList<AltavistaResultItem>;
using AltavistaPageAds = ItemList<AltavistaPageAdItem>;

// Sentinel: Keyword "N/A", DataCenter "N/A", SearchCount -1, dated 1 January 1990.
class PAGESIFT_EXPORT OvertureSuggestions : public ItemList<OvertureSuggestionItem> {
public:
    OvertureSuggestions();
    ItemRef MostRecentItem() const;
};

// Sentinel: Keyword "N/A", Clicks -1, CPC -1, dated 1 January 1990.
class PAGESIFT_EXPORT GoogleCPCResults : public ItemList<GoogleCPCResultItem> {
public:
    GoogleCPCResults();
    ItemRef MostRecentItem() const;
};

// Sentinel: Keyword "N/A", AdCampaigns -1, CompetitionCount -1, Engine and
// CompetitionType 0, dated 1 January 1990.
class PAGESIFT_EXPORT CompetitionSummaries : public ItemList<CompetitionSummaryItem> {
public:
    CompetitionSummaries();
    // Only items of pEngine and pType take part; seoengAny and seoctAny match all.
    ItemRef MostRecentItem(SEOEngine pEngine = seoengAny, SEOCSType pType = seoctAny) const;
};

} // namespace pagesift
