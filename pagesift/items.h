/*
 * Declares the records the page parsers fill: for each engine its result, page ad and ad-word
 * items, and the keyword records (suggestion, CPC, competition) that carry the date of their data,
 * the field ItemList::mostRecent compares.
 */
#pragma once

#include "types.h"

#include <QString>

namespace pagesift {

// Plain records: every field is stored exactly as set, a new item has every field unset.

struct GoogleResultItem {
    QString Title;
    QString Text;
    QString URL;
    Date UpdatedDate;
    Long Position = 0;
};

struct GooglePageAdItem {
    QString Title;
    QString Text;
    QString URLLine;
    QString DestinationURL;
    Long Position = 0;
};

struct GoogleAdWordItem {
    QString Title;
    QString TextLine1;
    QString TextLine2;
    QString URLLine;
    QString DestinationURL;
    QString LocalInfo;
    Long Position = 0;
};

struct YahooResultItem {
    QString Title;
    QString Text;
    QString URL;
    Long Position = 0;
};

struct YahooPageAdItem {
    QString Title;
    QString Text;
    QString URLLine;
    QString DestinationURL;
    Long Position = 0;
};

struct YahooAdWordItem {
    QString Title;
    QString TextLine1;
    QString TextLine2;
    QString URLLine;
    QString DestinationURL;
    QString TextLine3;
    Long Position = 0;
};

struct MSNResultItem {
    QString Title;
    QString Text;
    QString URL;
    // The MSN reader sets this only when one of the result's list entries reads as a date;
    // otherwise it stays unset.
    Date UpdatedDate;
    Long Position = 0;
};

struct MSNPageAdItem {
    QString Title;
    QString Text;
    QString URLLine;
    QString DestinationURL;
    Long Position = 0;
};

struct MSNAdWordItem {
    QString Title;
    // The MSN reader leaves this empty, as its sponsored links have no second text line; it sets
    // every other field.
    QString TextLine1;
    QString TextLine2;
    QString URLLine;
    QString DestinationURL;
    QString LocalInfo;
    Long Position = 0;
};

struct AltavistaResultItem {
    QString Title;
    QString Text;
    QString URL;
    Date UpdatedDate;
    Long Position = 0;
};

struct AltavistaPageAdItem {
    QString Title;
    QString Text;
    QString URLLine;
    QString DestinationURL;
    Long Position = 0;
};

// OvertureSuggestPage::ParseFromHTML fills one of these for each table row, taking DataCenter from
// its sHost argument and DataDate from the page's converted date line.
struct OvertureSuggestionItem {
    Long SearchCount = 0;
    QString Keyword;
    QString DataCenter;
    Date DataDate;
};

struct GoogleCPCResultItem {
    QString Keyword;
    double Clicks = 0;
    double CPC = 0;
    Date DataDate;
};

struct CompetitionSummaryItem {
    QString Keyword;
    SEOEngine Engine = seoengGoogle;
    SEOCSType CompetitionType = seoctBroadCompetition;
    double CompetitionCount = 0;
    Date DataDate;
    Long AdCampaigns = 0;
};

} // namespace pagesift
