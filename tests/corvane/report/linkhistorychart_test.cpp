// Partners linked over time, counted from the rows' link histories.
#include "corvane/report/linkhistorychart.h"

#include <gtest/gtest.h>
#include <ostream>

// Prints a count as its ISO day, a colon and the number linked, for gtest's failure messages.
static void PrintTo(const LinkedCount& count, std::ostream* os) {
    *os << count.day.toString(Qt::ISODate).toStdString() << ": " << count.linked;
}

namespace {

// All cases fall in one month, so a day is given by its number.
QDate day(int d) {
    return QDate(2026, 11, d);
}

// A row's history from its changes (day, linked) and the day of its latest check.
LinkHistory history(std::vector<LinkChange> changes, int lastChecked, int firstSeen = 0) {
    LinkHistory history;
    history.Changes = std::move(changes);
    // FirstSeen defaults to the day of the first find among the changes.
    for (const LinkChange& change : history.Changes)
        if (change.linked && !history.FirstSeen.isValid())
            history.FirstSeen = change.day;
    // A nonzero firstSeen overrides that default. This mimics a history whose oldest changes were
    // dropped by the cap, so FirstSeen lies before every change that was kept.
    if (firstSeen)
        history.FirstSeen = day(firstSeen);
    history.LastChecked = day(lastChecked);
    // With the outcome NotChecked, the counts come only from the changes, FirstSeen and the day of
    // the latest check.
    history.LastOutcome = LinkHistory::Outcome::NotChecked;
    return history;
}

struct Case {
    const char* name;
    std::vector<LinkHistory> rows;
    std::vector<LinkedCount> expected;
};

// Traced for "found again": row 1 is found on day 1, lost on day 2 and found again on day 4; row 2
// is found on day 2. That gives 1 on day 1, still 1 on day 2 (one loss and one find), 2 on day 4,
// and 2 repeated on day 6, the latest check. The row never checked adds nothing. In "oldest
// changes dropped", a FirstSeen of day 1 before a kept loss on day 5 counts the row as linked from
// day 1.
TEST(LinkedOverTime, CountsEachRowsLinkFromItsChanges) {
    const Case cases[] = {
        {"no rows", {}, {}},
        {"rows never checked", {LinkHistory(), LinkHistory()}, {}},
        {"checked, never linked", {LinkHistory(), history({}, 4)}, {{day(4), 0}}},
        {"linked then lost",
         {history({{day(1), true}, {day(3), false}}, 3)},
         {{day(1), 1}, {day(3), 0}}},
        {"the latest check extends the last count",
         {history({{day(1), true}}, 5), history({}, 2)},
         {{day(1), 1}, {day(5), 1}}},
        {"found again, and a loss and a find on one day",
         {history({{day(1), true}, {day(2), false}, {day(4), true}}, 6),
          history({{day(2), true}}, 6), LinkHistory()},
         {{day(1), 1}, {day(2), 1}, {day(4), 2}, {day(6), 2}}},
        {"oldest changes dropped: linked since first seen",
         {history({{day(5), false}, {day(6), true}}, 6, 1)},
         {{day(1), 1}, {day(5), 0}, {day(6), 1}}},
        {"oldest changes dropped, kept ones begin with a find",
         {history({{day(5), true}}, 7, 1), history({{day(3), true}}, 7)},
         {{day(1), 1}, {day(3), 2}, {day(7), 2}}},
        {"first seen but no change kept", {history({}, 4, 2)}, {{day(2), 1}, {day(4), 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkedOverTime(c.rows), c.expected) << c.name;
}

} // namespace
