/*
 * Checks how CollectionProgress turns a run of searched and lost pages into its progress line and
 * its warning about pages not read, and how JobPool counts the pages it has still to deal. A
 * searched page that carries a reason counts as searched but not read, while a lost crawler's
 * reason goes through CrawlerLost and its page is not counted as searched. The first reason
 * recorded, from either kind of event, is the one the warning names. Each case builds a fresh
 * progress object, feeds it its events in order and compares both texts at the end.
 */
#include "corvane/search/collectionprogress.h"
#include "corvane/search/jobpool.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// What happened to one page: searched (with its failure, empty when read) or lost.
struct Event {
    // True sends the event to CrawlerLost; false sends it to PageSearched.
    bool lost;
    QString reason;
};

// The warning text is empty when nothing failed; otherwise it gives the unread count, the total
// and the first reason. In the loss cases the unread count also covers pages never searched: one
// page read and two losses out of five leave four of five unread.
TEST(CollectionProgress, CountsSearchedPagesAndTellsWhichCouldNotBeRead) {
    const Event read{false, {}};
    const Event refused{false, u"www.google.com: Connection refused"_s};
    const Event timedOut{false, u"toolbarqueries.google.com: Operation timed out"_s};
    const Event lost{true, u"the crawler process ended"_s};
    const struct {
        const char* name;
        int total;
        std::vector<Event> events;
        QString progress;
        QString notRead;
    } cases[] = {
        {"every page read", 3, {read, read, read}, u"3 of 3 result pages searched"_s, {}},
        {"offline", 12, std::vector<Event>(12, refused), u"12 of 12 result pages searched"_s,
         u"12 of 12 result pages could not be read in full, so sites may be missing from the "
         u"results.\n\nThe first reason: www.google.com: Connection refused"_s},
        {"the first reason is kept",
         4,
         {read, timedOut, refused, read},
         u"4 of 4 result pages searched"_s,
         u"2 of 4 result pages could not be read in full, so sites may be missing from the "
         u"results.\n\nThe first reason: toolbarqueries.google.com: Operation timed out"_s},
        {"every crawler lost",
         5,
         {read, lost, lost},
         u"1 of 5 result pages searched"_s,
         u"4 of 5 result pages could not be read in full, so sites may be missing from the "
         u"results.\n\nThe first reason: the crawler process ended"_s},
        {"a failure before a loss names the failure",
         2,
         {refused, lost},
         u"1 of 2 result pages searched"_s,
         u"2 of 2 result pages could not be read in full, so sites may be missing from the "
         u"results.\n\nThe first reason: www.google.com: Connection refused"_s},
        {"nothing to search", 0, {}, u"0 of 0 result pages searched"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The total given here is the denominator in both texts, even when fewer events arrive, as
        // the loss cases show.
        CollectionProgress progress(c.total);
        for (const Event& event : c.events) {
            if (event.lost)
                progress.CrawlerLost(event.reason);
            else
                progress.PageSearched(event.reason);
        }
        EXPECT_EQ(progress.ProgressText(), c.progress);
        EXPECT_EQ(progress.NotReadText(), c.notRead);
    }
}

// Three phrases reaching position 250 come to nine pages, three per phrase.
TEST(CollectionProgress, TheJobPoolCountsThePagesLeftToHandOut) {
    JobPool pool(BuildJobs(u"red\ngreen\nblue"_s, 250, false));
    EXPECT_EQ(pool.PagesLeft(), 9);
    // Each Next hands out one page and lowers the count by exactly one.
    for (int dealt = 1; dealt <= 9; ++dealt) {
        ASSERT_TRUE(pool.Next());
        EXPECT_EQ(pool.PagesLeft(), 9 - dealt);
    }
    // Once every page is dealt, Next returns false and the count stays at zero rather than going
    // negative.
    EXPECT_FALSE(pool.Next());
    EXPECT_EQ(pool.PagesLeft(), 0);
    // A default-built pool has nothing to deal.
    EXPECT_EQ(JobPool().PagesLeft(), 0);
}

} // namespace
