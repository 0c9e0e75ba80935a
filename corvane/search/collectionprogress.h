#pragma once

#include <QString>

// How far a collection has come: the result pages searched of all its pages, and which
// of them could not be read, with the first reason why. What the collecting panel and
// the end of a collection tell the user.
class CollectionProgress {
public:
    explicit CollectionProgress(int totalPages = 0) : total_(totalPages) {}

    // A crawler completed a page; failure is empty when the page was read in full.
    void PageSearched(const QString& failure);
    // A crawler was lost (its page, if it had one, is not searched); the reason is kept
    // when nothing failed before.
    void CrawlerLost(const QString& reason);

    int TotalPages() const { return total_; }
    int PagesSearched() const { return searched_; }
    // Pages of the whole search not read in full: failed, lost, or never searched.
    int PagesNotRead() const { return total_ - read_; }

    // "3 of 12 result pages searched".
    QString ProgressText() const;
    // What to tell the user at the end of a collection that was not stopped; empty when
    // every page was read.
    QString NotReadText() const;

private:
    void keepReason(const QString& reason);

    int total_ = 0;
    int searched_ = 0;
    int read_ = 0;
    QString firstReason_;
};
