#pragma once

#include "collections.h"
#include "pagesift_export.h"
#include "types.h"

#include <memory>
#include <QString>

namespace pagesift {

// One Yahoo web-search result page: the query, the counts, the ads above the results,
// the sponsored links beside them and the organic results.
class PAGESIFT_EXPORT YahooSearchpage {
public:
    YahooSearchpage();

    QString SearchTerm;
    double TotalResults = 0;
    double StartingResult = 0;
    std::shared_ptr<YahooPageAds> PageAds;
    std::shared_ptr<YahooAdWords> AdWords;
    std::shared_ptr<YahooResults> Results;
    Date DataDate; // never set by a parse: kept for the caller

    // Why the last parse failed; empty after a successful one, untouched while parsing.
    const QString& ParseErrorDetails() const { return parseErrorDetails_; }

    // As GoogleSearchPage::ParseFromHTML, with this engine's markers and log.
    bool ParseFromHTML(QString sHTML, const QString& sHost = QStringLiteral("search.yahoo.com"));

private:
    QString parseErrorDetails_;
};

} // namespace pagesift
