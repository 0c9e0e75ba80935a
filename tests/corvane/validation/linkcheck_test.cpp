// The link check without any window: real crawler processes against the simulated web.
// A single check and what it saves, a list of a linked, an unlinked and an unreadable site
// and what it writes into the report, and checks that end early: stopped, their crawler
// lost, or never started.
#include "corvane/report/linkhistory.h"
#include "corvane/report/reportmodel.h"
#include "corvane/robotstxtsetting.h"
#include "corvane/validation/linkcheck.h"
#include "qtprinters.h"
#include "support/childprocesses.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QJsonDocument>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using linkvalidation::Target;

// Lets gtest print a row in failure messages as its status, URL and Linked On address joined by
// '|'.
void PrintTo(const ReportItem& row, std::ostream* os) {
    *os << QStringList{row.Status, row.URL, row.LinkedOn}.join(u'|').toStdString();
}

// Prints an outcome the same way; an outcome with no shown value prints "(unchanged)" in that
// place.
void PrintTo(const SingleOutcome& outcome, std::ostream* os) {
    *os << QStringList{outcome.status, outcome.shown.value_or(u"(unchanged)"_s), outcome.details}
               .join(u'|')
               .toStdString();
}

namespace {

// linked: its start page links. unlinked: its known page no longer links, nor does the
// site. friends: /friends links. down: every connection is reset. slow: answers after 3 s.
const char* const kWeb = R"({"sites": {
  "linked.example": {"pages": {
    "/": {"rank": 3, "body": "<p><a href=\"http://www.mine.example/\">Mine</a></p>"}}},
  "unlinked.example": {"pages": {"*": {"body": "<html>No more partners</html>"}}},
  "friends.example": {"pages": {
    "/": {"body": "<html><a href=\"/friends\">Friends</a></html>"},
    "/friends": {"rank": 4, "body": "<p>Friends: <a href=\"http://www.mine.example/\">Mine</a></p>"}}},
  "down.example": {"hostile": "reset"},
  "slow.example": {"delay_ms": 3000, "pages": {"*": {"body": "<html>Nothing here</html>"}}}
}})";

// Every row built here has the same middle fields, so rows differ only in status, URL and Linked
// On, the three values the checks read or write.
ReportItem item(const QString& status, const QString& url, const QString& linkedOn = {}) {
    return {status, url, u"3"_s, u"1"_s, u"partners"_s, u"10"_s, u"No Data"_s, u"300"_s, linkedOn};
}

// The day the checks note in the rows' histories.
const QDate kDay(2026, 11, 2);

// Takes the row by value and returns a copy with one check recorded on kDay, so expected rows can
// be written from the same item() calls as the rows loaded.
ReportItem withHistory(ReportItem row, LinkHistory::Outcome outcome, const QString& reason = {}) {
    linkhistory::RecordCheck(row.History, kDay, outcome, reason);
    return row;
}

class LinkChecking : public testing::Test {
protected:
    // Builds the simulated web from kWeb and makes it the system proxy, so the crawler's requests
    // are answered by these sites and logged in web_->requests().
    void SetUp() override {
        web_ = std::make_unique<SimWeb>(QJsonDocument::fromJson(QByteArray(kWeb)).object());
        web_->useAsSystemProxy();
    }

    // A check of a report of these rows; every signal it sends is noted in events_.
    void start(const std::vector<ReportItem>& rows,
               const QString& program = QStringLiteral(FERNWICK_PROGRAM)) {
        // LinkBackURL is the address the check looks for; the anchors in kWeb point to exactly
        // this address.
        ReportContent content;
        content.Properties.LinkBackURL = u"http://www.mine.example/"_s;
        content.Items = rows;
        report_.Load(content, u"partners.hvk"_s);
        check_ = std::make_unique<LinkCheck>(report_, program);
        // Fixing the check day keeps recorded histories equal to those built by withHistory().
        check_->SetCheckDay(kDay);
        LinkCheck* check = check_.get();
        // Each connection uses the check as its context object, so the lambdas are disconnected
        // once check_ is destroyed.
        QObject::connect(check, &LinkCheck::PageScanned, check,
                         [this](const QString& url) { events_ << u"page "_s + url; });
        QObject::connect(check, &LinkCheck::LinkGone, check, [this] { events_ << u"gone"_s; });
        QObject::connect(check, &LinkCheck::SingleChecked, check,
                         [this](const SingleOutcome& outcome) {
                             events_ << u"checked"_s;
                             outcome_ = outcome;
                         });
        QObject::connect(check, &LinkCheck::RowStarted, check,
                         [this](int row) { events_ << u"row %1 started"_s.arg(row); });
        QObject::connect(check, &LinkCheck::RowChecked, check,
                         [this](int row, const QString& status, const QString& linkedOn) {
                             events_ << u"row %1 %2 %3"_s.arg(row).arg(status, linkedOn);
                             // Becomes true if the report's rows already differ from before_ when
                             // a row's result is signalled, which shows results being written
                             // during the list and not at its end.
                             writtenEarly_ = writtenEarly_ || report_.Items() != before_;
                         });
        QObject::connect(check, &LinkCheck::RowNotChecked, check,
                         [this](int row, const QString& reason) {
                             events_ << u"row %1 not checked: %2"_s.arg(row).arg(reason);
                             writtenEarly_ = writtenEarly_ || report_.Items() != before_;
                         });
        QObject::connect(check, &LinkCheck::ListFinished, check,
                         [this](const QString& text) { events_ << u"finished "_s + text; });
        QObject::connect(check, &LinkCheck::Stopped, check, [this] { events_ << u"stopped"_s; });
        QObject::connect(
            check, &LinkCheck::CrawlerLost, check, [this](const QString& reason, bool started) {
                events_ << u"lost (%1): %2"_s.arg(started ? u"started"_s : u"never started"_s)
                               .arg(reason);
            });
        // Taken after Load(), so before_ holds the rows as the report has them and row signals are
        // compared against that.
        before_ = report_.Items();
        // The crawler is started here, before any test asks for a single check or a list.
        check_->StartCrawler();
    }

    // Only the newest event is compared, so a prefix that appeared earlier but has since been
    // followed by another event does not count.
    bool waitForEvent(const QString& prefix, std::chrono::milliseconds limit = 30s) {
        return WaitUntil([&] { return !events_.isEmpty() && events_.back().startsWith(prefix); },
                         limit);
    }
    // True if the simulated web logged a request whose "url" equals the address exactly.
    bool requested(const QString& address) const {
        for (const QJsonObject& request : web_->requests())
            if (request.value("url"_L1).toString() == address)
                return true;
        return false;
    }

    // The pages asked for are those of a crawl that knows no robots.txt.
    RobotsTxtSetting robots_{false};
    std::unique_ptr<SimWeb> web_;
    ReportModel report_;
    // The rows as loaded, for comparing with the report later.
    std::vector<ReportItem> before_;
    std::unique_ptr<LinkCheck> check_;
    QStringList events_;
    // The outcome carried by the last SingleChecked signal.
    std::optional<SingleOutcome> outcome_;
    bool writtenEarly_ = false;
};

// saved is the row expected after SaveSingleOutcome(); when it is empty, the save returns false
// and the row stays as it was.
struct SingleCase {
    const char* name;
    ReportItem before;
    QStringList events;
    SingleOutcome outcome;
    std::optional<ReportItem> saved; // nothing: no news to save
};

// The friends case scans the start page, follows /friends and finds the link there at PR 4.
// KnownLinkGone reports "gone" before any page is scanned and leaves the row Unlinked with no
// Linked On. KnownLinkStillThere scans nothing, saves nothing and reports PR 3 in its details even
// though the row still reads PR 2.
const SingleCase kSingleCases[] = {
    {"LinkFoundOnAPageOfTheSite",
     item(u"Contacted"_s, u"http://friends.example/"_s),
     {u"page http://friends.example/"_s, u"page http://friends.example/friends"_s, u"checked"_s},
     {u"Link Found On:"_s, u"http://friends.example/friends (PR: 4)"_s,
      u"<a href=\"http://www.mine.example/\">Mine</a>"_s},
     withHistory(item(u"Linked"_s, u"http://friends.example/"_s,
                      u"http://friends.example/friends (PR: 4)"_s),
                 LinkHistory::Outcome::Linked, u"http://friends.example/friends (PR: 4)"_s)},
    {"KnownLinkGone",
     item(u"Linked"_s, u"http://unlinked.example/"_s,
          u"http://unlinked.example/links.html (PR: 2)"_s),
     {u"gone"_s, u"page http://unlinked.example/"_s, u"checked"_s},
     {u"Previously Valid Link Gone!"_s, u"Spider Complete..."_s, u"Previously Valid Link Gone!"_s},
     withHistory(item(u"Unlinked"_s, u"http://unlinked.example/"_s), LinkHistory::Outcome::Lost)},
    {"KnownLinkStillThere",
     item(u"Linked"_s, u"http://linked.example/"_s, u"http://linked.example/ (PR: 2)"_s),
     {u"checked"_s},
     {u"Previous Link Valid!"_s, std::nullopt,
      u"Previously Validated Link Found on: \r\nhttp://linked.example/ (PR: 3)"_s},
     std::nullopt},
};

void PrintTo(const SingleCase& check, std::ostream* os) {
    *os << check.name;
}

// Each test of this suite runs once for every entry in kSingleCases.
class SingleCheck : public LinkChecking, public testing::WithParamInterface<SingleCase> {};

TEST_P(SingleCheck, FindsTheOutcomeReleasesTheCrawlerAndSavesOnlyNews) {
    const SingleCase& c = GetParam();
    // A second row placed before the checked one shows that the outcome is saved to the given row
    // only.
    const ReportItem other = item(u"Contacted"_s, u"http://other.example/"_s);
    start({other, c.before});
    // Index 1 is the position of c.before in the report, after `other`.
    check_->CheckSingle({1, c.before.URL, c.before.LinkedOn});
    ASSERT_TRUE(waitForEvent(u"checked"_s));
    EXPECT_EQ(events_, c.events);
    EXPECT_EQ(outcome_, c.outcome);
    // Finding the outcome changes nothing in the report; only the save does.
    EXPECT_FALSE(report_.Changed);
    // The check must leave no crawler process behind once it is done.
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));

    EXPECT_EQ(check_->SaveSingleOutcome(), c.saved.has_value());
    // Without news, the checked row keeps its loaded value; `other` is unchanged in every case.
    EXPECT_EQ(report_.Items(), (std::vector<ReportItem>{other, c.saved.value_or(c.before)}));
    EXPECT_EQ(report_.Changed, c.saved.has_value());
}

INSTANTIATE_TEST_SUITE_P(LinkCheck, SingleCheck, testing::ValuesIn(kSingleCases),
                         [](const testing::TestParamInfo<SingleCase>& each) {
                             return std::string(each.param.name);
                         });

// The friends row is never added, so the list has three entries and the row signals count list
// positions: "row 1" is the unlinked site at report index 2, and "row 2" is the down site at index
// 3.
TEST_F(LinkChecking, AListChecksItsRowsInOrderAndWritesTheOutcomeOnceAtTheEnd) {
    start({item(u"Contacted"_s, u"http://linked.example/"_s),
           item(u"Refused"_s, u"http://friends.example/"_s),
           item(u"Linked"_s, u"http://unlinked.example/"_s,
                u"http://unlinked.example/links.html (PR: 2)"_s),
           item(u"Linked"_s, u"http://down.example/"_s,
                u"http://down.example/links.html (PR: 3)"_s)});
    check_->AddListItem({0, u"http://linked.example/"_s, QString()});
    // The known Linked On address is passed along, which makes the check report "gone" before it
    // starts crawling that site.
    check_->AddListItem({2, u"http://unlinked.example/"_s, before_[2].LinkedOn});
    check_->AddListItem({3, u"http://down.example/"_s, before_[3].LinkedOn});
    check_->CheckList();
    // The finish text counts the sites that could not be read against the number of list entries
    // and names the first reason, prefixed with the site's host.
    ASSERT_TRUE(waitForEvent(u"finished"_s));

    EXPECT_EQ(events_,
              (QStringList{
                  u"row 0 started"_s,
                  u"page http://linked.example/"_s,
                  u"row 0 Good http://linked.example/ (PR: 3)"_s,
                  u"row 1 started"_s,
                  u"gone"_s,
                  u"page http://unlinked.example/"_s,
                  u"row 1 Unlinked http://unlinked.example/links.html (PR: 2)"_s,
                  u"row 2 started"_s,
                  u"gone"_s,
                  u"page http://down.example/"_s,
                  u"row 2 not checked: Connection closed"_s,
                  u"finished 1 of 3 partners could not be checked, so their status and Linked On "
                  u"URL are unchanged.\n\nThe first reason: down.example: Connection closed"_s,
              }));
    // No row was changed while the list was still running.
    EXPECT_FALSE(writtenEarly_);
    // A site that could not be read keeps its row as it was but for its last check.
    EXPECT_EQ(
        report_.Items(),
        (std::vector<ReportItem>{
            withHistory(
                item(u"Linked"_s, u"http://linked.example/"_s, u"http://linked.example/ (PR: 3)"_s),
                LinkHistory::Outcome::Linked, u"http://linked.example/ (PR: 3)"_s),
            before_[1],
            withHistory(item(u"Unlinked"_s, u"http://unlinked.example/"_s),
                        LinkHistory::Outcome::Lost),
            withHistory(before_[3], LinkHistory::Outcome::NotChecked, u"Connection closed"_s)}));
    // The report counts as changed once the list has finished.
    EXPECT_TRUE(report_.Changed);
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));
}

// Stop asks the check to stop, Kill ends the crawler from outside, and NoProgram starts the check
// with a program path that does not exist.
enum class Ending { Stop, Kill, NoProgram };

struct EndingCase {
    const char* name;
    Ending ending;
    QStringList events;
};

// Each case lists every event expected; the last one is the event the test waits for.
const EndingCase kEndingCases[] = {
    {"Stopped", Ending::Stop, {u"row 0 started"_s, u"page http://slow.example/"_s, u"stopped"_s}},
    {"CrawlerKilled",
     Ending::Kill,
     {u"row 0 started"_s, u"page http://slow.example/"_s, u"lost (started): the child crashed"_s}},
    {"CrawlerNeverStarted",
     Ending::NoProgram,
     {u"lost (never started): cannot start the child: execvp: No such file or directory"_s}},
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class EndedCheck : public LinkChecking, public testing::WithParamInterface<EndingCase> {};

// slow.example answers after three seconds, so each ending happens while the first site is still
// being crawled.
TEST_P(EndedCheck, SaysHowItEndedOnceAndWritesNothing) {
    const EndingCase& c = GetParam();
    // A program that cannot be started leads straight to CrawlerLost with "never started" and no
    // row events at all.
    start({item(u"Contacted"_s, u"http://slow.example/"_s),
           item(u"Contacted"_s, u"http://linked.example/"_s)},
          c.ending == Ending::NoProgram ? u"/nonexistent/fernwick"_s
                                        : QStringLiteral(FERNWICK_PROGRAM));
    check_->AddListItem({0, u"http://slow.example/"_s, QString()});
    check_->AddListItem({1, u"http://linked.example/"_s, QString()});
    check_->CheckList();
    if (c.ending != Ending::NoProgram) {
        // Waiting for the request to slow.example makes sure the crawler is busy with row 0 before
        // it is stopped or killed.
        ASSERT_TRUE(WaitUntil([&] { return requested(u"http://slow.example/"_s); }));
    }
    if (c.ending == Ending::Stop) {
        ASSERT_TRUE(check_->Working());
        check_->Stop();
    } else if (c.ending == Ending::Kill) {
        // Exactly one crawler process must be running; SIGKILL ends it without letting it clean
        // up.
        const QList<pid_t> crawlers = ChildProcesses(u"fernwick"_s);
        ASSERT_EQ(crawlers.size(), 1);
        ASSERT_EQ(::kill(crawlers.first(), SIGKILL), 0);
    }
    // On failure, the events seen so far are printed.
    ASSERT_TRUE(waitForEvent(c.events.back(), 10s)) << events_.join(u"; "_s).toStdString();
    // Nothing follows: the rest of the list is not checked.
    PumpFor(700ms);
    EXPECT_EQ(events_, c.events);
    EXPECT_FALSE(check_->Working());
    // Unlike an unreadable site in a finished list, an ended check records nothing, not even in
    // the rows' histories.
    EXPECT_EQ(report_.Items(), before_);
    EXPECT_FALSE(report_.Changed);
    // linked.example, the second list entry, is never requested.
    EXPECT_FALSE(requested(u"http://linked.example/"_s));
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));
}

// Cases are named after their name field in test output.
INSTANTIATE_TEST_SUITE_P(LinkCheck, EndedCheck, testing::ValuesIn(kEndingCases),
                         [](const testing::TestParamInfo<EndingCase>& each) {
                             return std::string(each.param.name);
                         });

} // namespace
