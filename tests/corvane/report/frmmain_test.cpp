// The results window running searches with real crawler processes against the
// simulated web: rows and scores, the result limit, stopping, closing during a search,
// and crawlers that cannot run or die. The dealing of pages is the pool's own.
#include "corvane/app/appsettings.h"
#include "corvane/app/modmain.h"
#include "corvane/app/sourcesettings.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/report/reportfile.h"
#include "corvane/results/frmmain.h"
#include "qtprinters.h"
#include "scopedvariable.h"
#include "support/childprocesses.h"
#include "support/scriptedprompts.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

// The message every search that runs to its end shows first; a search that is stopped, or that
// loses every crawler, shows no such message.
const messageboxes::Message kComplete{u"Data Collection Complete..."_s, u"Collection Complete!"_s,
                                      Icon::Information};

// A scenario that fails to parse yields an empty object, because QJsonDocument::fromJson returns a
// null document and its object() is then empty.
QJsonObject scenario(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The message that follows the end of a search in which pages could not be read.
messageboxes::Message notRead(int pages, int of, const QString& reason) {
    return {u"%1 of %2 result pages could not be read in full, so sites may be missing from the "
            u"results.\n\nThe first reason: %3"_s.arg(pages)
                .arg(of)
                .arg(reason),
            u"Search Incomplete"_s, Icon::Exclamation};
}

// The arguments go into the braces in the order given, so they must follow the declaration order
// of SearchLimits' fields; every test reads them as results, position, threads, page rank, links.
SearchLimits limits(int maxResults, int maxPosition, int threads, int minPageRank, int minLinks) {
    return {maxResults, maxPosition, threads, minPageRank, minLinks};
}

// The crawler processes this test program started, by process id.
QList<pid_t> crawlerProcesses() {
    return ChildProcesses(u"fernwick"_s);
}

// Fixture with one shown results window and its grid. Tests that rebuild window_ read the grid
// through grdResults(), because grid_ was found on the window made here.
class ResultsWindow : public testing::Test {
protected:
    // The window is shown so that panelShown(), which relies on isVisible(), can become true. A
    // failed ASSERT here ends the test before its body runs.
    void SetUp() override {
        window_ = std::make_unique<frmMain>();
        window_->SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
        window_->show();
        grid_ = window_->findChild<LynxGrid*>(u"grdResults"_s);
        ASSERT_NE(grid_, nullptr);
    }

    // Only the position limit reaches BuildJobs; the full limits go to StartJobs. The false third
    // argument is used by every test except the two about robots.txt.
    void search(const QString& keywords, const SearchLimits& l) {
        window_->StartJobs(BuildJobs(keywords, l.maxPosition, false), l);
    }
    // Polls until the window reports no collection or the limit passes; the result is false on
    // timeout, so callers wrap it in ASSERT_TRUE.
    bool waitForTheEnd(std::chrono::milliseconds limit = 30s) {
        return WaitUntil([this] { return !window_->IsCollecting(); }, limit);
    }
    // Reads columns 0 through ColScore of one row, so each expected row below lists nine cells,
    // the last being the score.
    QStringList row(int index) const {
        QStringList cells;
        for (int column = 0; column <= frmMain::ColScore; ++column)
            cells << grid_->CellText(index, column);
        return cells;
    }
    QString title() const { return window_->findChild<QLabel*>(u"lblListTitle"_s)->text(); }
    bool panelShown() const {
        return window_->findChild<QWidget*>(u"picCollecting"_s)->isVisible();
    }

    std::unique_ptr<frmMain> window_;
    LynxGrid* grid_ = nullptr;
};

TEST_F(ResultsWindow, ASearchFillsTheGridWithScoredRowsSortedByPageRank) {
    SimWeb web(scenario(R"({
      "search": {"blue widgets": {"results": [
          {"url": "http://www.a.example/"}, {"url": "http://www.b.example/"},
          {"url": "http://www.c.example/"}, {"url": "http://www.d.example/"}]},
        "link:www.t.example": {"total": 40, "results": [{"url": "http://www.e.example/"}]}},
      "sites": {"www.a.example": {"rank": 4, "links": 250}, "www.b.example": {"rank": 6, "links": 25},
                "www.c.example": {"rank": 1, "links": 900}, "www.d.example": {"rank": 5, "links": 5},
                "www.e.example": {"rank": 3, "links": 15}, "www.t.example": {"rank": 7}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    search(u"blue widgets\nwww.t.example"_s, limits(100, 100, 2, 3, 10));
    EXPECT_EQ(window_->windowTitle(), u"Corvane Search Results - Untitled *"_s);
    EXPECT_TRUE(panelShown());
    // The completion message was scripted before the search started, so it can be answered
    // whenever it appears during this wait.
    ASSERT_TRUE(waitForTheEnd());

    // c falls below the page rank, d below the links; sorted by PR, highest first.
    ASSERT_EQ(grid_->ItemCount(), 4);
    // Rows are ordered by page rank: 7, 6, 4, 3. The host line itself appears as t's row, with
    // position 0 and "Original URL" as its source.
    EXPECT_EQ(row(0), (QStringList{u""_s, u"www.t.example"_s, u"Contact"_s, u"7"_s, u"0"_s,
                                   u"Original URL"_s, u"40"_s, u"No Data"_s, u"389"_s}));
    EXPECT_EQ(row(1), (QStringList{u""_s, u"http://www.b.example/"_s, u"Contact"_s, u"6"_s, u"2"_s,
                                   u"blue widgets"_s, u"25"_s, u"No Data"_s, u"348"_s}));
    EXPECT_EQ(row(2), (QStringList{u""_s, u"http://www.a.example/"_s, u"Contact"_s, u"4"_s, u"1"_s,
                                   u"blue widgets"_s, u"250"_s, u"No Data"_s, u"365"_s}));
    EXPECT_EQ(row(3), (QStringList{u""_s, u"http://www.e.example/"_s, u"Contact"_s, u"3"_s, u"1"_s,
                                   u"Links to: www.t.example"_s, u"15"_s, u"No Data"_s, u"332"_s}));
    // Only row 0 is checked, and the URL and Contact cells must both be underlined and pure blue.
    for (int column : {int(frmMain::ColURL), int(frmMain::ColContact)}) {
        EXPECT_TRUE(grid_->CellFontUnderline(0, column));
        EXPECT_EQ(grid_->CellForeColor(0, column), QColor(0, 0, 255));
    }
    EXPECT_TRUE(title().startsWith(u"Results Displayed: 4  Data Collected at: "_s))
        << title().toStdString();
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(window_->Changed);
    // The crawlers exit on their own once the search ends, without the window being closed.
    EXPECT_TRUE(WaitUntil([] { return crawlerProcesses().isEmpty(); }, 5s));
}

// Eight equal sites (rank 5, 50 links) all pass the minimums, so only the limit of 5 can cut the
// rows.
TEST_F(ResultsWindow, TheResultLimitStopsTheSearchAtItsRowWithoutTheCompletionMessage) {
    QJsonArray results;
    QJsonObject sites;
    for (int i = 1; i <= 8; ++i) {
        const QString host = u"www.r%1.example"_s.arg(i);
        results.append(QJsonObject{{"url", u"http://"_s + host + u'/'}});
        sites.insert(host, QJsonObject{{"rank", 5}, {"links", 50}});
    }
    SimWeb web(QJsonObject{{"search", QJsonObject{{"red", QJsonObject{{"results", results}}}}},
                           {"sites", sites}});
    web.useAsSystemProxy();
    ScriptedPrompts prompts; // no message at all
    search(u"red"_s, limits(5, 100, 1, 3, 10));
    ASSERT_TRUE(waitForTheEnd());
    // A short pump after the end lets any late row or message appear, so that the count of 5 and
    // the empty prompt script are both tested as final.
    PumpFor(500ms);
    EXPECT_EQ(grid_->ItemCount(), 5);
    EXPECT_FALSE(panelShown());
}

// Every answer of the search host comes after 3 s: crawlers are busy when the user acts.
const char* const kSlowSearch = R"({"search": {"red": {"delay_ms": 3000,
    "results": [{"url": "http://www.a.example/"}]}}})";

// Two keywords and two crawlers: each crawler sends one search request, and the three-second delay
// holds both in flight.
TEST_F(ResultsWindow, StopEndsTheSearchOnceEveryCrawlerHasStopped) {
    SimWeb web(scenario(kSlowSearch));
    web.useAsSystemProxy();
    ScriptedPrompts prompts; // stopping shows no message
    search(u"red\nblue"_s, limits(100, 100, 2, 3, 10));
    // Two requests mean both crawlers are waiting on the search host when Stop is clicked.
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 2; }));
    window_->findChild<QPushButton*>(u"cmdStop"_s)->click();
    // Collection is already over when click() returns, while the crawler processes may take up to
    // five seconds longer to exit.
    EXPECT_FALSE(window_->IsCollecting());
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(grid_->ItemCount(), 0);
    EXPECT_TRUE(WaitUntil([] { return crawlerProcesses().isEmpty(); }, 5s));
}

// "red" answers at once and "blue" after three seconds, so the window holds red's row while blue's
// crawler is still busy.
TEST_F(ResultsWindow, OpeningAReportDuringASearchStopsItFirst) {
    SimWeb web(scenario(R"({"search": {
        "red": {"results": [{"url": "http://www.a.example/"}]},
        "blue": {"delay_ms": 3000, "results": [{"url": "http://www.b.example/"}]}},
      "sites": {"www.a.example": {"rank": 5, "links": 50}, "www.b.example": {"rank": 5, "links": 50}}})"));
    web.useAsSystemProxy();
    QTemporaryDir folder;
    const QString saved = folder.filePath(u"saved.hvk"_s);
    // The saved row's nine fields differ from anything the search could produce, so the grid
    // afterwards shows only what was loaded; the Contact cell comes from the window, not from the
    // file.
    ReportContent report;
    report.Title = u"Results Displayed: 1  Data Collected at: last week"_s;
    report.Items.push_back({u"Linked"_s,
                            u"http://www.saved.example/"_s,
                            u"3"_s,
                            u"1"_s,
                            u"x"_s,
                            u"10"_s,
                            u"No Data"_s,
                            u"300"_s,
                            {}});
    reportfile::Save(saved, report);

    // Unlike the other tests, no prompt script is active yet, because no message is expected
    // before the load.
    search(u"red\nblue"_s, limits(100, 100, 2, 3, 10));
    ASSERT_TRUE(WaitUntil([&] { return grid_->ItemCount() == 1; }));
    ASSERT_TRUE(window_->IsCollecting());
    {
        ScriptedPrompts prompts; // no "Collection Complete" message
        // The search has altered the report, so loading first asks about saving; answering No
        // moves straight on to the file dialog, which returns the saved path.
        prompts.Expect({u"Would you like to save your changes to this report?"_s,
                        u"Save Changes?"_s, Icon::Question, Buttons::YesNoCancel, Answer::Yes},
                       Answer::No);
        prompts.ExpectFile({filedialogs::Kind::Open,
                            u"Select Report to Load"_s,
                            AppFolder() + u"Reports"_s,
                            {},
                            u"Corvane Report File (*.HVK)"_s,
                            {}},
                           saved);
        // Loading stops the search before it reads the file: collection and the panel are off as
        // soon as StartLoad returns.
        window_->StartLoad();
        EXPECT_FALSE(window_->IsCollecting());
        EXPECT_FALSE(panelShown());
        // The pump stays inside the script's scope, so a late completion message or a row from
        // "blue" would be caught here.
        PumpFor(500ms);
    }
    EXPECT_EQ(row(0), (QStringList{u"Linked"_s, u"http://www.saved.example/"_s, u"Contact"_s,
                                   u"3"_s, u"1"_s, u"x"_s, u"10"_s, u"No Data"_s, u"300"_s}));
    EXPECT_EQ(grid_->ItemCount(), 1);
    EXPECT_EQ(title(), report.Title);
    // A freshly loaded report counts as unchanged, although the search had changed the report
    // before.
    EXPECT_FALSE(window_->Changed);
    EXPECT_TRUE(WaitUntil([] { return crawlerProcesses().isEmpty(); }, 5s));
}

// Closed is spied on because, after a Yes, the window closes later, once its crawlers have
// stopped, and not within close() itself.
TEST_F(ResultsWindow, ClosingDuringASearchAsksAndStopsFirstOnYes) {
    SimWeb web(scenario(kSlowSearch));
    web.useAsSystemProxy();
    QSignalSpy closed(window_.get(), &frmMain::Closed);
    const messageboxes::Message question{
        u"Data collection in progress, are you sure you want to exit now?"_s, u"Exit Program?"_s,
        Icon::Question, Buttons::YesNo, Answer::No};
    search(u"red"_s, limits(100, 100, 1, 3, 10));
    {
        ScriptedPrompts prompts;
        prompts.Expect(question, Answer::No);
        // No refuses the close: the search and the window both carry on.
        EXPECT_FALSE(window_->close());
    }
    EXPECT_TRUE(window_->IsCollecting());
    EXPECT_TRUE(window_->isVisible());
    {
        ScriptedPrompts prompts;
        prompts.Expect(question, Answer::Yes);
        // close() still returns false on Yes, but collection ends at once and Closed follows
        // within three seconds.
        EXPECT_FALSE(window_->close()); // closes once the crawlers have stopped
        EXPECT_FALSE(window_->IsCollecting());
        ASSERT_TRUE(WaitUntil([&] { return closed.count() == 1; }, 3s));
    }
    EXPECT_FALSE(window_->isVisible());
}

// The path is checked before any crawler starts: the message quotes it and the window never enters
// collecting.
TEST_F(ResultsWindow, AMissingCrawlerProgramIsReportedAndNoSearchStarts) {
    window_->SetCrawlerProgram(u"/nonexistent/fernwick"_s);
    ScriptedPrompts prompts;
    prompts.Expect(
        {u"The crawler program cannot be found:\n/nonexistent/fernwick\n\nNo search can run without it; please reinstall Corvane."_s,
         u"Search Not Started"_s, Icon::Critical},
        Answer::Ok);
    search(u"red"_s, limits(100, 100, 3, 3, 10));
    EXPECT_FALSE(window_->IsCollecting());
    EXPECT_FALSE(panelShown());
}

// Killing one of two crawlers must bring up three messages in this order: the crash, then
// completion, then the count of pages not read.
TEST_F(ResultsWindow, ACrawlerThatDiesIsReportedAndTheSearchGoesOnWithoutIt) {
    SimWeb web(scenario(kSlowSearch));
    web.useAsSystemProxy();
    search(u"red\nblue"_s, limits(100, 100, 2, 3, 10));
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 2; }));
    QList<pid_t> crawlers = crawlerProcesses();
    ASSERT_EQ(crawlers.size(), 2);
    // Sorting the process ids puts the lower one first, and the test takes that one to be the
    // crawler searching "red", as the expected crash message requires.
    std::sort(crawlers.begin(), crawlers.end()); // the first started searches "red"
    {
        ScriptedPrompts prompts;
        prompts.Expect(
            {u"A crawler stopped working: the child crashed (it was searching page 1 of "
             u"\"red\")\n\n"
             u"The search goes on with the other crawlers; the results of that page are missing."_s,
             u"Crawler Stopped"_s, Icon::Exclamation},
            Answer::Ok);
        prompts.Expect(kComplete, Answer::Ok);
        // One page per keyword at a position limit of 100 gives two pages; only red's page is
        // lost, hence 1 of 2.
        prompts.Expect(notRead(1, 2, u"the child crashed"_s), Answer::Ok);
        // SIGKILL cannot be caught, so the crawler ends without any reply, as in a crash.
        ASSERT_EQ(::kill(crawlers.first(), SIGKILL), 0);
        ASSERT_TRUE(waitForTheEnd(10s));
    }
    EXPECT_TRUE(WaitUntil([] { return crawlerProcesses().isEmpty(); }, 5s));
}

// With one crawler and two keywords, "red" is read first and "blue" waits; killing the only
// crawler leaves both pages unread.
TEST_F(ResultsWindow, ASearchEndingWithEveryCrawlerLostSaysWhichPagesWereNotRead) {
    SimWeb web(scenario(kSlowSearch));
    web.useAsSystemProxy();
    search(u"red\nblue"_s, limits(100, 100, 1, 3, 10));
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 1; }));
    const QList<pid_t> crawlers = crawlerProcesses();
    ASSERT_EQ(crawlers.size(), 1);
    ScriptedPrompts prompts;
    // No completion message is scripted: losing the last crawler ends the search with the crash
    // message and then the count of pages not read.
    prompts.Expect({u"A crawler stopped working: the child crashed (it was searching page 1 of "
                    u"\"red\")\n\nNo crawler is left, so the search has ended."_s,
                    u"Crawler Stopped"_s, Icon::Exclamation},
                   Answer::Ok);
    prompts.Expect(notRead(2, 2, u"the child crashed"_s), Answer::Ok);
    ASSERT_EQ(::kill(crawlers.first(), SIGKILL), 0);
    ASSERT_TRUE(waitForTheEnd(10s));
}

// A search with no way to the web: its completion is followed by what could not be read.
// Stores the sources for one test and the defaults again after it.
struct StoredSources {
    // The constructor stores the given sources and the destructor stores default settings, so each
    // test's sources last only for that test's scope.
    explicit StoredSources(const SourceSettings& sources) { SaveSourceSettings(sources); }
    ~StoredSources() { SaveSourceSettings({}); }
};

// The instance address must match the simulated web's "searxng" host, so that the crawlers'
// requests reach it.
SourceSettings searxng(const QString& inboundLinkCounts) {
    SourceSettings sources;
    sources.SearchService = SourceSettings::SearXNG;
    sources.SearXNGAddress = u"http://searx.example"_s;
    sources.InboundLinkCounts = inboundLinkCounts;
    return sources;
}

// The crawlers take the sources the settings name: here a SearXNG instance, with inbound
// links not checked, so no minimum applies and the grid shows No Data, scored as none.
TEST_F(ResultsWindow, TheSettingsChooseWhereTheCrawlersSearch) {
    // With inbound links not checked, the links minimum of 10 is not applied: d, which has 5
    // links, stays, and only c, below page rank 3, is dropped.
    const StoredSources sources(searxng(SourceSettings::NotChecked));
    // A page size of 3 places d at position 4 on a second instance page, so the crawler must read
    // more than one page of results.
    SimWeb web(scenario(R"({
      "search": {"blue widgets": {"results": [
          {"url": "http://www.a.example/"}, {"url": "http://www.b.example/"},
          {"url": "http://www.c.example/"}, {"url": "http://www.d.example/"}]}},
      "sites": {"www.a.example": {"rank": 4, "links": 250}, "www.b.example": {"rank": 6, "links": 25},
                "www.c.example": {"rank": 1, "links": 900}, "www.d.example": {"rank": 5, "links": 5}},
      "searxng": {"host": "searx.example", "page_size": 3}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    search(u"blue widgets"_s, limits(100, 100, 1, 3, 10));
    ASSERT_TRUE(waitForTheEnd());

    ASSERT_EQ(grid_->ItemCount(), 3);
    EXPECT_EQ(row(0), (QStringList{u""_s, u"http://www.b.example/"_s, u"Contact"_s, u"6"_s, u"2"_s,
                                   u"blue widgets"_s, u"No Data"_s, u"No Data"_s, u"345"_s}));
    EXPECT_EQ(row(1), (QStringList{u""_s, u"http://www.d.example/"_s, u"Contact"_s, u"5"_s, u"4"_s,
                                   u"blue widgets"_s, u"No Data"_s, u"No Data"_s, u"305"_s}));
    EXPECT_EQ(row(2), (QStringList{u""_s, u"http://www.a.example/"_s, u"Contact"_s, u"4"_s, u"1"_s,
                                   u"blue widgets"_s, u"No Data"_s, u"No Data"_s, u"340"_s}));
    // Every request went through the simulated web, so none to the Google host shows that the
    // settings replaced the default search source.
    for (const QJsonObject& request : web.requests()) {
        const QString url = request.value("url").toString();
        EXPECT_FALSE(url.startsWith(u"http://www.google.com"_s)) << url.toStdString();
    }
}

// An instance without JSON fails every page the same way: the user is told once, with the
// setting to change.
TEST_F(ResultsWindow, AnInstanceWithoutJsonIsReportedOncePerSearch) {
    // The instance refuses JSON, so all three keyword pages fail with the same reason, and the
    // text names the settings.yml change.
    const StoredSources sources(searxng(SourceSettings::Classic));
    SimWeb web(scenario(R"({"searxng": {"host": "searx.example", "json": false}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    prompts.Expect(notRead(3, 3,
                           u"The SearXNG instance at http://searx.example does not answer in "
                           u"JSON. Add json to the formats in the search section of its "
                           u"settings.yml (search: formats: - html - json) and restart it."_s),
                   Answer::Ok);
    search(u"red\nblue\ngreen"_s, limits(100, 100, 2, 3, 10));
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(grid_->ItemCount(), 0);
}

// One phrase finds nothing; the other finds one site below both minimums. Either way the grid is
// empty and the title shows 0.
TEST_F(ResultsWindow, ASearchWithoutResultsSaysSoInItsTitle) {
    SimWeb web(scenario(R"({"search": {"nothing here": {"results": []},
      "nothing good": {"results": [{"url": "http://www.low.example/"}]}},
      "sites": {"www.low.example": {"rank": 1, "links": 1}}})"));
    web.useAsSystemProxy();
    for (const QString& phrase : {u"nothing here"_s, u"nothing good"_s}) {
        SCOPED_TRACE(phrase.toStdString());
        // A new window for each phrase, so each title reflects only that phrase's search.
        window_ = std::make_unique<frmMain>();
        window_->SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
        window_->show();
        ScriptedPrompts prompts;
        prompts.Expect(kComplete, Answer::Ok);
        search(phrase, limits(100, 100, 1, 3, 10));
        ASSERT_TRUE(waitForTheEnd());
        EXPECT_EQ(window_->grdResults()->ItemCount(), 0);
        EXPECT_TRUE(title().startsWith(u"Results Displayed: 0  Data Collected at: "_s))
            << title().toStdString();
    }
}

TEST_F(ResultsWindow, AnOfflineSearchSaysThatNoPageCouldBeRead) {
    // Neither case calls useAsSystemProxy: each gives its proxy through http_proxy for the length
    // of the case instead.
    SimWeb refusing(scenario(R"({"sites": {"www.google.com": {"hostile": "reset"}}})"));
    const struct {
        const char* name;
        QString proxy;
        QString reason;
    } cases[] = {
        {"the search host resets", refusing.proxyUrl(), u"www.google.com: Connection closed"_s},
        {"no network", SimWeb::UnreachableProxyUrl(), u"www.google.com: Connection refused"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable proxy("http_proxy", c.proxy.toUtf8());
        window_ = std::make_unique<frmMain>();
        window_->SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
        window_->show();
        ScriptedPrompts prompts;
        prompts.Expect(kComplete, Answer::Ok);
        prompts.Expect(notRead(3, 3, c.reason), Answer::Ok);
        search(u"red\nblue\ngreen"_s, limits(100, 100, 2, 3, 10));
        ASSERT_TRUE(waitForTheEnd());
        EXPECT_EQ(window_->grdResults()->ItemCount(), 0);
    }
}

TEST_F(ResultsWindow, TheCollectingPanelCountsTheResultPagesSearched) {
    // A 700 ms delay on every answer makes each page's progress step last long enough for the
    // polling below to see it.
    SimWeb web(scenario(R"({"delay_ms": 700})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    auto* progress = window_->findChild<QLabel*>(u"lblProgress"_s);
    ASSERT_NE(progress, nullptr);
    // Two keywords at a position limit of 200 give 4 result pages, two per keyword, and the panel
    // shows the total as soon as StartJobs returns.
    search(u"red\nblue"_s, limits(100, 200, 1, 3, 10));
    EXPECT_EQ(progress->text(), u"0 of 4 result pages searched"_s);
    QStringList seen{progress->text()};
    // A text is recorded only when it differs from the last one seen, so the list holds each step
    // once, in order, and a skipped step shows up as a missing entry.
    ASSERT_TRUE(WaitUntil([&] {
        if (seen.constLast() != progress->text())
            seen << progress->text();
        return !window_->IsCollecting();
    }));
    EXPECT_EQ(seen,
              (QStringList{u"0 of 4 result pages searched"_s, u"1 of 4 result pages searched"_s,
                           u"2 of 4 result pages searched"_s, u"3 of 4 result pages searched"_s,
                           u"4 of 4 result pages searched"_s}));
}

// The crawlers read each result site as its robots.txt asks unless the setting is off:
// the page the site disallows goes uncounted (0 links out) and is never asked for.
TEST_F(ResultsWindow, TheCrawlersRespectRobotsTxtUnlessTheSettingIsOff) {
    // The site disallows everything, and its only page links to b, so the Links Out count shows
    // whether the page was read.
    SimWeb web(scenario(R"({
      "search": {"red": {"results": [{"url": "http://www.a.example/"}]}},
      "sites": {"www.a.example": {"rank": 5, "links": 50, "robots": "User-agent: *\nDisallow: /",
        "pages": {"/": {"body": "<p><a href=\"http://www.b.example/\">b</a>"}}}}})"));
    web.useAsSystemProxy();
    const struct {
        const char* name;
        const char* setting; // null: absent
        QString linksOut;
        QStringList siteRequests;
    } cases[] = {
        {"absent", nullptr, u"0"_s, {u"http://www.a.example/robots.txt"_s}},
        {"off", "False", u"1"_s, {u"http://www.a.example/"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests from earlier cases are still in the simulated web's log, so each case counts
        // only the requests after this index.
        const std::size_t before = std::size_t(web.requests().size());
        // The setting is cleared before each case, so the "absent" case runs without a value left
        // by an earlier test.
        OpenSettings()->remove(u"RespectRobotsTxt"_s);
        if (c.setting != nullptr)
            OpenSettings()->setValue(u"RespectRobotsTxt"_s, QString::fromLatin1(c.setting));
        window_ = std::make_unique<frmMain>();
        window_->SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
        window_->show();
        ScriptedPrompts prompts;
        prompts.Expect(kComplete, Answer::Ok);
        window_->StartJobs(BuildJobs(u"red"_s, 100, true), limits(100, 100, 1, 3, 10));
        ASSERT_TRUE(waitForTheEnd());
        ASSERT_EQ(window_->grdResults()->ItemCount(), 1);
        // With robots.txt respected, the page is never fetched and Links Out stays 0. With the
        // setting "False", the page is read and its one link counts.
        EXPECT_EQ(window_->grdResults()->CellText(0, frmMain::ColLinksOut), c.linksOut);
        QStringList siteRequests;
        const QList<QJsonObject> requests = web.requests();
        for (std::size_t i = before; i < std::size_t(requests.size()); ++i) {
            const QString url = requests[qsizetype(i)]["url"].toString();
            if (url.startsWith(u"http://www.a.example/"_s))
                siteRequests << url;
        }
        // Each case expects one request to the site: only robots.txt when it is respected, and
        // only the page when the setting is off.
        EXPECT_EQ(siteRequests, c.siteRequests);
    }
    // The setting is cleared again, so that later tests start without it.
    OpenSettings()->remove(u"RespectRobotsTxt"_s);
}

// A result whose site's robots.txt cannot be read is not read for now: the end of the
// search counts its page among those that could not be read, and says why.
TEST_F(ResultsWindow, AResultWhoseRobotsTxtCannotBeReadIsAPageNotRead) {
    // A 503 on robots.txt holds back the page, yet the search result still makes a row; only the
    // reading of that page is missing.
    SimWeb web(scenario(R"({
      "search": {"red": {"results": [{"url": "http://www.a.example/"}]}},
      "sites": {"www.a.example": {"rank": 5, "links": 50, "robots": {"status": 503},
        "pages": {"/": {"body": "<p><a href=\"http://www.b.example/\">b</a>"}}}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    // The one result page is the one not read, hence 1 of 1; the reason names both the robots.txt
    // URL and its status.
    prompts.Expect(notRead(1, 1,
                           u"http://www.a.example/robots.txt could not be read (HTTP status 503), "
                           u"so http://www.a.example/ is not read for now"_s),
                   Answer::Ok);
    window_->StartJobs(BuildJobs(u"red"_s, 100, true), limits(100, 100, 1, 3, 10));
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(grid_->ItemCount(), 1);
    // The site's page itself must never have been requested.
    for (const QJsonObject& request : web.requests())
        EXPECT_NE(request["url"].toString(), u"http://www.a.example/"_s);
}

} // namespace
