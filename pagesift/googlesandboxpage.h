#pragma once

#include "pagesift_export.h"
#include "types.h"

#include <QString>
#include <vector>

namespace pagesift {

// A keyword suggestion page that shows its suggestions as three bulleted lists:
// specific, similar and additional keywords. Every parse appends to the three lists.
class PAGESIFT_EXPORT GoogleSandboxPage {
public:
    GoogleSandboxPage();

    // The entry at lIndex, 1 to the count; the empty text outside.
    QString SpecificKeywordSuggestion(Long lIndex) const;
    QString SimilarKeywordSuggestion(Long lIndex) const;
    QString AdditionalKeywordSuggestion(Long lIndex) const;
    Long SpecificKeywordCount() const;
    Long SimilarKeywordCount() const;
    Long AdditionalKeywordCount() const;

    // Reads the first three "<UL>" lists in turn, deleting the first two from sHTML (the
    // caller's text) as it goes, so that each search finds the next list. True unless a
    // fault stopped it.
    bool ParseFromHTML(QString& sHTML);

private:
    // Slot 0 holds an empty text that is not an entry.
    std::vector<QString> specific_;
    std::vector<QString> similar_;
    std::vector<QString> additional_;
};

} // namespace pagesift
