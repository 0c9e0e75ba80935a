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

// Sentinel: Keyword "N/A", Clicks -1, CPC -1, dated 1 January 1990. Also fills itself
// from the table of an ad-cost estimate page.
class PAGESIFT_EXPORT GoogleCPCResults : public ItemList<GoogleCPCResultItem> {
public:
    GoogleCPCResults();
    ItemRef MostRecentItem() const;

    // The fault that ended the last parse; empty after a successful one.
    const QString& ParseErrorDetails() const { return parseErrorDetails_; }

    // Appends one item per row of the table after its heading row, dated now: the keyword,
    // the estimated clicks (below 0.2 counts as 0.1) and the cost per click. A row that
    // does not read ends the parse with false; the rows before it stay. Writes no log.
    bool ParseFromHTML(QString& sHTML);

private:
    QString parseErrorDetails_;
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
