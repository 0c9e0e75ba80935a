// The rules by which link checks enter a row's history: a link found, lost and found
// again, checks that could not read the site, a site never linked, and the cap on the
// changes kept.
#include "corvane/report/linkhistory.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Outcome = LinkHistory::Outcome;

// Lets gtest print a LinkHistory on failure as one line joined by "|": the four days, the outcome
// as its number, the reason, and the changes, each as its ISO day followed by "+" for a find or
// "-" for a loss.
void PrintTo(const LinkHistory& history, std::ostream* os) {
    QStringList changes;
    for (const LinkChange& change : history.Changes)
        changes << change.day.toString(Qt::ISODate) + (change.linked ? u'+' : u'-');
    *os << QStringList{history.FirstSeen.toString(Qt::ISODate),
                       history.LastSeen.toString(Qt::ISODate),
                       history.LostOn.toString(Qt::ISODate),
                       history.LastChecked.toString(Qt::ISODate),
                       QString::number(int(history.LastOutcome)),
                       history.LastReason,
                       changes.join(u' ')}
               .join(u'|')
               .toStdString();
}

namespace {

// Every case falls in one month, so a case names a day by its number alone.
QDate day(int d) {
    return QDate(2026, 11, d);
}

// One check to feed RecordCheck: the day number, what the check found, and the reason kept with
// it, which is the linking page for a find or the error when the site could not be read.
struct Check {
    int day;
    Outcome outcome;
    QString reason;
};

// The history before, the checks applied in order, and the whole history expected after; name
// becomes the generated test's name.
struct HistoryCase {
    const char* name;
    LinkHistory before;
    std::vector<Check> checks;
    LinkHistory after;
};

const QString kPage = u"http://a.example/links.html (PR: 3)"_s;
const QString kRefused = u"Connection refused"_s;

// The brace order follows LinkHistory's fields: FirstSeen, LastSeen, LostOn, LastChecked,
// LastOutcome, LastReason, Changes. linkedSince(2, 5) is found on day 2 and seen up to day 5, so
// LostOn is empty, both LastSeen and LastChecked are day 5, and the single change is the find on
// day 2.
LinkHistory linkedSince(int first, int last) {
    return {day(first), day(last), {}, day(last), Outcome::Linked, kPage, {{day(first), true}}};
}

// Traced for "Lost": from linkedSince(2, 5), a loss on day 8 sets LostOn and LastChecked to day 8,
// keeps LastSeen at day 5, clears the reason and appends a "-" change for day 8. NotLinked after a
// find is recorded as a loss. A second miss moves only LastChecked. NotChecked moves only
// LastChecked, the outcome and the reason. A find after a loss clears LostOn.
const HistoryCase kCases[] = {
    {"FirstFound", {}, {{2, Outcome::Linked, kPage}}, linkedSince(2, 2)},
    {"StillLinkedMovesOnlyLastSeen",
     linkedSince(2, 2),
     {{5, Outcome::Linked, kPage}},
     linkedSince(2, 5)},
    {"Lost",
     linkedSince(2, 5),
     {{8, Outcome::Lost, {}}},
     {day(2), day(5), day(8), day(8), Outcome::Lost, {}, {{day(2), true}, {day(8), false}}}},
    {"NotFoundOnceSeenIsLost",
     linkedSince(2, 5),
     {{8, Outcome::NotLinked, {}}},
     {day(2), day(5), day(8), day(8), Outcome::Lost, {}, {{day(2), true}, {day(8), false}}}},
    {"StillGoneKeepsTheDayItWasLost",
     linkedSince(2, 5),
     {{8, Outcome::Lost, {}}, {9, Outcome::NotLinked, {}}},
     {day(2), day(5), day(8), day(9), Outcome::Lost, {}, {{day(2), true}, {day(8), false}}}},
    {"FoundAgain",
     linkedSince(2, 5),
     {{8, Outcome::Lost, {}}, {12, Outcome::Linked, kPage}},
     {day(2),
      day(12),
      {},
      day(12),
      Outcome::Linked,
      kPage,
      {{day(2), true}, {day(8), false}, {day(12), true}}}},
    {"OfflineChangesOnlyTheLastCheck",
     linkedSince(2, 5),
     {{8, Outcome::NotChecked, kRefused}},
     {day(2), day(5), {}, day(8), Outcome::NotChecked, kRefused, {{day(2), true}}}},
    {"OfflineAfterALossKeepsTheLoss",
     {day(2), day(5), day(8), day(8), Outcome::Lost, {}, {{day(2), true}, {day(8), false}}},
     {{9, Outcome::NotChecked, kRefused}},
     {day(2),
      day(5),
      day(8),
      day(9),
      Outcome::NotChecked,
      kRefused,
      {{day(2), true}, {day(8), false}}}},
    {"NeverLinked",
     {},
     {{3, Outcome::NotLinked, {}}, {4, Outcome::NotLinked, {}}},
     {{}, {}, {}, day(4), Outcome::NotLinked, {}, {}}},
    // A row marked linked in a report from before histories were kept.
    {"LostWithoutHistory",
     {},
     {{3, Outcome::Lost, {}}},
     {{}, {}, day(3), day(3), Outcome::Lost, {}, {{day(3), false}}}},
};

class RecordCheckTest : public testing::TestWithParam<HistoryCase> {};

TEST_P(RecordCheckTest, GivesTheHistory) {
    const HistoryCase& c = GetParam();
    // The checks run in order on a copy of the starting history, so each check sees what the one
    // before it left.
    LinkHistory history = c.before;
    for (const Check& check : c.checks)
        linkhistory::RecordCheck(history, day(check.day), check.outcome, check.reason);
    // The whole history is compared, so a field that a rule must leave alone is checked as well.
    EXPECT_EQ(history, c.after);
}

// Each generated test is named after its case, so a failure shows the case's name rather than an
// index.
INSTANTIATE_TEST_SUITE_P(LinkHistory, RecordCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HistoryCase>& each) {
                             return std::string(each.param.name);
                         });

// The 25 checks alternate between Linked (even n) and Lost (odd n), so every check is a change.
// With a cap of twenty, the first five (n = 0 to 4) are dropped. The oldest change kept is then n
// = 5, a loss, and the newest is n = 24, a find.
TEST(LinkHistoryChanges, KeepsTheLatestTwenty) {
    LinkHistory history;
    const QDate first(2026, 1, 1);
    for (int n = 0; n < 25; ++n)
        linkhistory::RecordCheck(history, first.addDays(n),
                                 n % 2 == 0 ? Outcome::Linked : Outcome::Lost, {});
    ASSERT_EQ(history.Changes.size(), linkhistory::kMaxChanges);
    EXPECT_EQ(history.Changes.front(), (LinkChange{first.addDays(5), false}));
    EXPECT_EQ(history.Changes.back(), (LinkChange{first.addDays(24), true}));
    EXPECT_EQ(history.FirstSeen, first); // the first find outlives the changes dropped
}

} // namespace
