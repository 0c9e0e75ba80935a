#pragma once

#include "collections.h"
#include "pagesift_export.h"
#include "types.h"

#include <memory>
#include <QString>

namespace pagesift {

// One Google web-search result page: the query, the counts, the ads above the results,
// the sponsored links beside them and the organic results.
class PAGESIFT_EXPORT GoogleSearchPage {
public:
    GoogleSearchPage();

    QString SearchTerm;
    double TotalResults = 0;
    double StartingResult = 0;
    std::shared_ptr<GooglePageAds> PageAds;
    std::shared_ptr<GoogleAdWords> AdWords;
    std::shared_ptr<GoogleResults> Results;
    Date DataDate; // never set by a parse: kept for the caller

    // Why the last parse failed; empty after a successful one, untouched while parsing.
    const QString& ParseErrorDetails() const { return parseErrorDetails_; }

    // True when the page was understood to the end. A failed parse leaves what it read
    // up to the failure, writes a complete page to the log and never throws, except
    // LogWriteError when that log cannot be written. sHost is accepted and not used.
    bool ParseFromHTML(QString sHTML, const QString& sHost = QStringLiteral("www.google.com"));

private:
    QString parseErrorDetails_;
};

} // namespace pagesift
