/*
 * Tests how keyword text becomes search jobs and how those jobs are dealt out as result pages.
 * NormalisePhrase puts "link:" in front of lines that look like addresses. BuildJobs feeds each
 * non-blank line through it and makes one job per line, with a last page taken from the position
 * limit. JobPool then hands out one page at a time, going round every job once before any job's
 * next page, until nothing is left.
 */
#include "corvane/search/jobpool.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(NormalisePhrase, PutsLinkInFrontOfAddressesOnly) {
    const std::pair<QString, QString> cases[] = {
        {u"blue widgets"_s, u"blue widgets"_s},
        {u"see HTTP://x.example/"_s, u"link:see HTTP://x.example/"_s},
        {u"WWW.widgets.org"_s, u"link:WWW.widgets.org"_s},
        {u"widgets.COM"_s, u"link:widgets.COM"_s},
        {u"LINK:www.widgets.com"_s, u"LINK:www.widgets.com"_s},
        {u"  widgets.com  "_s, u"link:  widgets.com  "_s},
        {u"https://x.example/"_s, u"https://x.example/"_s}, // "http:" is not in it
    };
    for (const auto& [line, phrase] : cases)
        EXPECT_EQ(NormalisePhrase(line), phrase) << line.toStdString();
}

TEST(BuildJobs, MakesOneJobPerLineWithTextAndTheLastPageOfThePositionLimit) {
    const QList<SearchJob> jobs =
        BuildJobs(u"blue widgets\r\n   \n\n www.a.com\nred "_s, 250, true);
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].KeyWord, u"blue widgets"_s);
    EXPECT_EQ(jobs[1].KeyWord, u"link: www.a.com"_s);
    EXPECT_EQ(jobs[2].KeyWord, u"red "_s);
    for (const SearchJob& job : jobs) {
        EXPECT_EQ(job.NextPage, 0);
        EXPECT_EQ(job.LastPage, 2);
        EXPECT_TRUE(job.CountOutbound);
    }
    EXPECT_TRUE(BuildJobs(u"\n  \n\t\n"_s, 100, false).isEmpty());

    // Pages hold 100 positions each, so the last page is (limit - 1) / 100. For example 1 gives 0,
    // 100 gives 0, 101 gives 1, 250 gives 2 and 99999 gives 999. A limit of 0 means no maximum and
    // gives 9, which is ten pages.
    const std::pair<qint32, qint32> lastPages[] = {{1, 0},   {100, 0}, {101, 1},
                                                   {250, 2}, {0, 9},   {99999, 999}};
    for (const auto& [limit, lastPage] : lastPages)
        EXPECT_EQ(BuildJobs(u"x"_s, limit, false).at(0).LastPage, lastPage) << limit;
}

TEST(JobPool, DealsPagesBreadthFirstInTheOrderOfThePhrases) {
    JobPool pool(BuildJobs(u"one\ntwo\nthree"_s, 250, false));
    QStringList dealt;
    // Next returns an empty optional once every page has been dealt, which ends the loop.
    while (const std::optional<JobPool::Page> page = pool.Next())
        dealt << page->keyWord + u' ' + QString::number(page->page);
    EXPECT_EQ(dealt, (QStringList{u"one 0"_s, u"two 0"_s, u"three 0"_s, u"one 1"_s, u"two 1"_s,
                                  u"three 1"_s, u"one 2"_s, u"two 2"_s, u"three 2"_s}));
    EXPECT_TRUE(pool.Exhausted());
    EXPECT_FALSE(pool.Next());

    JobPool empty;
    EXPECT_FALSE(empty.Next());
    EXPECT_TRUE(empty.Exhausted());
}

} // namespace
