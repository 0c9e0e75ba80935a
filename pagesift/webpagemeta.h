#pragma once

#include "pagesift_export.h"
#include "types.h"

#include <QString>
#include <vector>

namespace pagesift {

// The keywords a web page declares in its meta tags, each once. Every parse adds to the
// list.
class PAGESIFT_EXPORT WebPageMeta {
public:
    WebPageMeta();

    // The keyword at lIndex, 1 to the count; the empty text outside.
    QString MetaKeyword(Long lIndex) const;
    Long MetaKeywordCount() const;

    // Adds the content of every meta tag that mentions "keywords", split at commas and
    // trimmed; false when a meta tag has no end (the keywords before it stay).
    bool ParseFromHTML(QString& sHTML);

private:
    void AddMetaKeyword(const QString& keyword);

    // Slot 0 holds an empty text that is not an entry.
    std::vector<QString> keywords_;
};

} // namespace pagesift
