/*
 * Counts the result pages searched and those read in full against the total, keeps only the first
 * failure or loss reason it is given, and turns these counts into the texts shown during a
 * collection and at its end.
 */
#include "collectionprogress.h"

using namespace Qt::Literals::StringLiterals;

void CollectionProgress::PageSearched(const QString& failure) {
    ++searched_;
    if (failure.isEmpty())
        ++read_;
    else
        keepReason(failure);
}

void CollectionProgress::CrawlerLost(const QString& reason) {
    keepReason(reason);
}

// Only the first reason is kept, so a page failure that comes after a lost crawler does not
// replace the reason already stored.
void CollectionProgress::keepReason(const QString& reason) {
    if (firstReason_.isEmpty())
        firstReason_ = reason;
}

QString CollectionProgress::ProgressText() const {
    return u"%1 of %2 result pages searched"_s.arg(searched_).arg(total_);
}

QString CollectionProgress::NotReadText() const {
    // PagesNotRead is the total less the pages read, so pages never searched count as well: with
    // 12 pages of which 9 were read it gives 3.
    if (PagesNotRead() <= 0)
        return {};
    QString text = u"%1 of %2 result pages could not be read in full, so sites may be missing "
                   u"from the results."_s.arg(PagesNotRead())
                       .arg(total_);
    if (!firstReason_.isEmpty())
        text += u"\n\nThe first reason: "_s + firstReason_;
    return text;
}
