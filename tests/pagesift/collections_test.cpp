/*
 * Tests the pagesift item lists. Items and Remove take indexes from 1 to Count, and ignore any
 * other index. The lists hold shared_ptr items, so one object can sit in several lists.
 * OvertureSuggestions, GoogleCPCResults and CompetitionSummaries answer MostRecentItem with a
 * placeholder item when nothing wins: "N/A" text, -1 counts and the date 1990-01-01. A stored item
 * wins only when it is dated strictly later than that placeholder, and ties go to the first one
 * added. For CompetitionSummaries, MostRecentItem also filters by engine and competition type,
 * with seoengAny and seoctAny matching every value.
 */
#include "pagesift/collections.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace pagesift;

namespace {

// Builds an item with only its title set, which is enough to tell items apart in these tests.
std::shared_ptr<GoogleResultItem> result(const char* title) {
    auto item = std::make_shared<GoogleResultItem>();
    item->Title = QString::fromLatin1(title);
    return item;
}

// Dates are compared through Date::FromDate, as the lists store them.
Date dated(int year, int month, int day) {
    return Date::FromDate(QDate(year, month, day));
}

} // namespace

// With two items, only 1 and 2 are valid. Zero, 3 and both Long extremes each return nullptr, and
// Remove with them leaves the count at 2.
TEST(ItemList, BadIndexesYieldNothingAndChangeNothing) {
    GoogleResults list;
    list.Add(result("a"));
    list.Add(result("b"));
    for (Long index :
         {-1, 0, 3, std::numeric_limits<Long>::max(), std::numeric_limits<Long>::min()}) {
        EXPECT_EQ(list.Items(index), nullptr) << index;
        list.Remove(index);
        EXPECT_EQ(list.Count(), 2) << index;
    }
    EXPECT_EQ(list.Items(1)->Title, "a");
    EXPECT_EQ(list.Items(2)->Title, "b");
}

TEST(ItemList, RemoveMovesLaterItemsDown) {
    GoogleResults list;
    const auto a = result("a"), b = result("b"), c = result("c");
    list.Add(a);
    list.Add(b);
    list.Add(c);
    // Removing index 1 shifts b to 1 and c to 2. The later Remove(2) then drops c, not b.
    list.Remove(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1), b);
    EXPECT_EQ(list.Items(2), c);
    list.Remove(2);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(1), b);
}

TEST(ItemList, HoldsSharedReferencesNotCopies) {
    GoogleResults list, other;
    const auto item = result("shared");
    list.Add(item);
    list.Add(item);
    other.Add(item);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1), list.Items(2));
    // An edit through one list shows in the other list because both hold the same pointer.
    list.Items(2)->Title = "changed";
    EXPECT_EQ(list.Items(1)->Title, "changed");
    EXPECT_EQ(other.Items(1)->Title, "changed");
}

TEST(ItemList, RemoveAllEmptiesAndTheListStaysUsable) {
    GoogleResults list;
    list.Add(result("a"));
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    // An emptied list answers nullptr for index 1, as for any other out-of-range index.
    EXPECT_EQ(list.Items(1), nullptr);
    list.Add(result("b"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(1)->Title, "b");
}

TEST(SentinelLists, FreshListsAnswerTheirSentinel) {
    // The placeholder's date, which a stored item must beat to be chosen.
    const Date sentinelDate = dated(1990, 1, 1);

    const auto overture = OvertureSuggestions().MostRecentItem();
    ASSERT_NE(overture, nullptr);
    EXPECT_EQ(overture->Keyword, "N/A");
    EXPECT_EQ(overture->DataCenter, "N/A");
    EXPECT_EQ(overture->SearchCount, -1);
    EXPECT_EQ(overture->DataDate, sentinelDate);

    const auto cpc = GoogleCPCResults().MostRecentItem();
    ASSERT_NE(cpc, nullptr);
    EXPECT_EQ(cpc->Keyword, "N/A");
    EXPECT_EQ(cpc->Clicks, -1);
    EXPECT_EQ(cpc->CPC, -1);
    EXPECT_EQ(cpc->DataDate, sentinelDate);

    CompetitionSummaries summaries;
    const auto summary = summaries.MostRecentItem();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->Keyword, "N/A");
    EXPECT_EQ(summary->AdCampaigns, -1);
    EXPECT_EQ(summary->CompetitionCount, -1);
    EXPECT_EQ(summary->Engine, 0);
    EXPECT_EQ(summary->CompetitionType, 0);
    EXPECT_EQ(summary->DataDate, sentinelDate);
    // The placeholder is not a member of the list: Count stays 0 and Items(0) returns nullptr.
    EXPECT_EQ(summaries.Count(), 0);
    EXPECT_EQ(summaries.Items(0), nullptr);
}

TEST(SentinelLists, MostRecentPrefersTheFirstOfTheLatestAndNeverAnOldItem) {
    OvertureSuggestions list;
    auto item = [](const char* keyword, Date date) {
        auto s = std::make_shared<OvertureSuggestionItem>();
        s->Keyword = QString::fromLatin1(keyword);
        s->DataDate = date;
        return s;
    };
    list.Add(item("old", dated(1989, 12, 31)));
    list.Add(item("same as sentinel", dated(1990, 1, 1)));
    // One item is older than the placeholder and one is equal to it, so neither wins: the
    // comparison is strictly later.
    EXPECT_EQ(list.MostRecentItem()->Keyword, "N/A");

    list.Add(item("first latest", dated(2004, 3, 1)));
    list.Add(item("earlier", dated(2003, 3, 1)));
    list.Add(item("second latest", dated(2004, 3, 1)));
    // Two items share 2004-03-01, and the one added first wins. The 2003 item in between is older
    // and is never chosen.
    EXPECT_EQ(list.MostRecentItem()->Keyword, "first latest");
}

TEST(SentinelLists, RemoveAllPutsAFreshSentinelBack) {
    GoogleCPCResults list;
    // MostRecentItem hands out a writable placeholder, so a caller can change it in place.
    list.MostRecentItem()->Keyword = "changed by a caller";
    auto row = std::make_shared<GoogleCPCResultItem>();
    row->Keyword = "row";
    row->DataDate = dated(2005, 6, 1);
    list.Add(row);
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    // After RemoveAll, the placeholder again reads "N/A" despite the earlier edit.
    EXPECT_EQ(list.MostRecentItem()->Keyword, "N/A");
    list.Add(row);
    EXPECT_EQ(list.MostRecentItem(), row);
}

TEST(SentinelLists, EmptyReferencesInAListNeverWin) {
    OvertureSuggestions list;
    // A null entry counts toward Count, but MostRecentItem skips it.
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(1), nullptr);
    EXPECT_EQ(list.MostRecentItem()->Keyword, "N/A");
}

TEST(CompetitionSummaries, MostRecentItemFiltersByEngineAndType) {
    CompetitionSummaries list;
    auto summary = [&](const char* keyword, SEOEngine engine, SEOCSType type, Date date) {
        auto s = std::make_shared<CompetitionSummaryItem>();
        s->Keyword = QString::fromLatin1(keyword);
        s->Engine = engine;
        s->CompetitionType = type;
        s->DataDate = date;
        list.Add(s);
    };
    summary("google broad", seoengGoogle, seoctBroadCompetition, dated(2005, 1, 1));
    summary("google phrase new", seoengGoogle, seoctPhraseCompetition, dated(2006, 1, 1));
    summary("msn title", seoengMSN, seoctTitleCompetition, dated(2004, 1, 1));

    const struct {
        SEOEngine engine;
        SEOCSType type;
        const char* expected;
    } cases[] = {
        {seoengAny, seoctAny, "google phrase new"},
        {seoengGoogle, seoctBroadCompetition, "google broad"},
        {seoengMSN, seoctAny, "msn title"},
        {seoengAny, seoctTitleCompetition, "msn title"},
        {seoengYahoo, seoctAny, "N/A"},
        {seoengMSN, seoctBroadCompetition, "N/A"},
    };
    // Traces: with both wildcards, the 2006 Google phrase item is latest. Google with Broad
    // matches only the 2005 item. Yahoo matches nothing, so the "N/A" placeholder comes back. MSN
    // with Broad has an MSN item, but its type differs, so again "N/A".
    for (const auto& c : cases)
        EXPECT_EQ(list.MostRecentItem(c.engine, c.type)->Keyword, c.expected)
            << c.engine << "/" << c.type;
}
