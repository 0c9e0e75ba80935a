#pragma once

#include "collections.h"
#include "pagesift_export.h"
#include "types.h"

#include <memory>
#include <QString>

namespace pagesift {

// One AltaVista web-search result page: the query, the total, the ads and the organic
// results. The page does not say where it starts: the caller does.
class PAGESIFT_EXPORT AltavistaSearchpage {
public:
    AltavistaSearchpage();

    QString SearchTerm;
    double TotalResults = 0;
    double StartingResult = 0;
    std::shared_ptr<AltavistaPageAds> PageAds;
    std::shared_ptr<AltavistaResults> Results;
    Date DataDate; // never set by a parse: kept for the caller

    // Why the last parse failed; empty after a successful one, untouched while parsing.
    const QString& ParseErrorDetails() const { return parseErrorDetails_; }

    // As GoogleSearchPage::ParseFromHTML (failures go to the Google log, with the Google
    // fault prefix); results are numbered from lStartingResult.
    bool ParseFromHTML(QString sHTML, Long lStartingResult = 1);

private:
    QString parseErrorDetails_;
};

} // namespace pagesift
