#pragma once

#include "collections.h"
#include "pagesift_export.h"
#include "types.h"

#include <memory>
#include <QString>

namespace pagesift {

// One MSN web-search result page: the query, the counts, the ads above the results,
// the sponsored links beside them and the organic results.
class PAGESIFT_EXPORT MSNSearchPage {
public:
    MSNSearchPage();

    QString SearchTerm;
    double TotalResults = 0;
    double StartingResult = 0;
    std::shared_ptr<MSNPageAds> PageAds;
    std::shared_ptr<MSNAdWords> AdWords;
    std::shared_ptr<MSNResults> Results;
    Date DataDate; // never set by a parse: kept for the caller

    // Why the last parse failed; empty after a successful one, untouched while parsing.
    const QString& ParseErrorDetails() const { return parseErrorDetails_; }

    // As GoogleSearchPage::ParseFromHTML, with this engine's markers and log.
    bool ParseFromHTML(QString sHTML, const QString& sHost = QStringLiteral("search.msn.com"));

private:
    QString parseErrorDetails_;
};

} // namespace pagesift
