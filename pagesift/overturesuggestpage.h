#pragma once

#include "collections.h"
#include "pagesift_export.h"
#include "types.h"

#include <memory>
#include <QString>

namespace pagesift {

// A keyword suggestion tool's page (a search-inventory page): the term asked for, its
// own search count when the page shows it, the month of the data and the suggested
// terms with their counts.
class PAGESIFT_EXPORT OvertureSuggestPage {
public:
    OvertureSuggestPage();

    QString OriginalSearchTerm;
    // A new list at every parse: a list taken before keeps the older items.
    const std::shared_ptr<OvertureSuggestions>& SuggestedTerms() const { return suggestedTerms_; }
    // Neither is reset by a parse: a later page starts from what an earlier one found.
    bool OriginalTermFound = false;
    Long OriginalTermSearches = 0;
    QString DataCenter; // never set by a parse: kept for the caller
    QString DataDate;   // the last two words of the page's date line, as text

    // Why the last parse failed; empty after a successful one, untouched while parsing.
    const QString& ParseErrorDetails() const { return parseErrorDetails_; }

    // True when the page was read to the end. Every failure writes the page to
    // "overtureparse.log" (LogWriteError when it cannot). sHost becomes the DataCenter of
    // every suggestion.
    bool ParseFromHTML(QString sHTML,
                       const QString& sHost = QStringLiteral("inventory.overture.com"));

private:
    std::shared_ptr<OvertureSuggestions> suggestedTerms_;
    QString parseErrorDetails_;
};

} // namespace pagesift
