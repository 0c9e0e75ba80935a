// The results window with crawlers that misbehave: a stand-in crawler program
// (tests/support/faultycrawler.py) runs the real crawler and floods results, falls
// silent, hangs, or sends values of the wrong types.
#include "corvane/platform/lynxgrid.h"
#include "corvane/results/frmmain.h"
#include "qtprinters.h"
#include "scopedvariable.h"
#include "support/scriptedprompts.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Icon;

namespace {

const messageboxes::Message kComplete{u"Data Collection Complete..."_s, u"Collection Complete!"_s,
                                      Icon::Information};

QJsonObject scenario(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A search host with one phrase whose results all pass the screening.
QJsonObject webWithResults(int count) {
    QJsonArray results;
    QJsonObject sites;
    for (int i = 1; i <= count; ++i) {
        const QString host = u"www.r%1.example"_s.arg(i);
        results.append(QJsonObject{{"url", u"http://"_s + host + u'/'}});
        sites.insert(host, QJsonObject{{"rank", 5}, {"links", 50}});
    }
    return {{"search", QJsonObject{{"red", QJsonObject{{"results", results}}}}}, {"sites", sites}};
}

class HostileCrawlers : public testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<frmMain>();
        window_->SetCrawlerProgram(QStringLiteral(FAULTY_CRAWLER_PROGRAM));
        window_->show();
        grid_ = window_->findChild<LynxGrid*>(u"grdResults"_s);
        ASSERT_NE(grid_, nullptr);
    }

    // Starts a search whose crawler processes inject the fault (each reads it as it starts).
    void searchWithFault(const QByteArray& fault, const QString& keywords, int maxResults,
                         int threads) {
        const ScopedVariable variable("FAULTY_CRAWLER_FAULT", fault);
        const SearchLimits limits{maxResults, 100, threads, 3, 10};
        window_->StartJobs(BuildJobs(keywords, limits.maxPosition, false), limits);
    }
    bool waitForTheEnd(std::chrono::milliseconds limit = 30s) {
        return WaitUntil([this] { return !window_->IsCollecting(); }, limit);
    }

    ScopedVariable fernwick_{"FAULTY_CRAWLER_FERNWICK", FERNWICK_PROGRAM};
    std::unique_ptr<frmMain> window_;
    LynxGrid* grid_ = nullptr;
};

// Results served while a page is being handed out reach the limit, which ends the
// collection and releases the crawlers in the middle of the dealing; no result past
// the limit is added.
TEST_F(HostileCrawlers, AFloodOfResultsWhilePagesAreDealtStopsAtTheLimit) {
    SimWeb web(webWithResults(3));
    web.useAsSystemProxy();
    ScriptedPrompts prompts; // the limit ends the search without a message
    searchWithFault("flood", u"red\nblue\ngreen"_s, 1, 10);
    ASSERT_TRUE(waitForTheEnd());
    PumpFor(300ms);
    EXPECT_EQ(grid_->ItemCount(), 1);
    EXPECT_EQ(grid_->CellText(0, frmMain::ColURL), u"http://flood-0.example/"_s);
}

// A result whose values have the wrong types adds no row; the search ends as usual.
TEST_F(HostileCrawlers, AResultWithValuesOfTheWrongTypesAddsNoRow) {
    SimWeb web(webWithResults(2));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    searchWithFault("wrongtypes", u"red"_s, 100, 1);
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(grid_->ItemCount(), 0);
}

// Addresses of 4 MiB (which the real crawler would have dropped) neither freeze the
// window nor get the healthy crawler that sent them killed for being slow.
TEST_F(HostileCrawlers, HugeAddressesAreShownAndTheCrawlerIsKept) {
    SimWeb web(webWithResults(2));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect(kComplete, Answer::Ok);
    searchWithFault("hugeaddress", u"red"_s, 100, 1);
    ASSERT_TRUE(waitForTheEnd(60s));
    ASSERT_EQ(grid_->ItemCount(), 2);
    EXPECT_EQ(grid_->CellText(0, frmMain::ColURL).size(), 20 + 4 * 1024 * 1024);
}

// A crawler that falls silent in the middle of its page is noticed although no call of
// the window waits for it, and reported as a dead one is.
TEST_F(HostileCrawlers, ACrawlerThatFallsSilentIsReportedAsLost) {
    SimWeb web(webWithResults(2));
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect({u"A crawler stopped working: the crawler gave no sign of life for 12 s (it "
                    u"was searching page 1 of \"red\")\n\n"
                    u"No crawler is left, so the search has ended."_s,
                    u"Crawler Stopped"_s, Icon::Exclamation},
                   Answer::Ok);
    prompts.Expect({u"1 of 1 result pages could not be read in full, so sites may be missing "
                    u"from the results.\n\nThe first reason: the crawler gave no sign of life "
                    u"for 12 s"_s,
                    u"Search Incomplete"_s, Icon::Exclamation},
                   Answer::Ok);
    searchWithFault("silent", u"red"_s, 100, 1);
    ASSERT_TRUE(waitForTheEnd(60s));
    EXPECT_EQ(grid_->ItemCount(), 0);
}

// Stop asks every crawler at once and ends those that do not confirm within a second:
// three hung crawlers do not cost three call time-outs one after another.
TEST_F(HostileCrawlers, StopEndsHungCrawlersSideBySide) {
    SimWeb web(scenario(R"({"search": {
        "red": {"delay_ms": 60000, "results": [{"url": "http://www.a.example/"}]},
        "blue": {"delay_ms": 60000, "results": [{"url": "http://www.b.example/"}]},
        "green": {"delay_ms": 60000, "results": [{"url": "http://www.c.example/"}]}}})"));
    web.useAsSystemProxy();
    ScriptedPrompts prompts; // stopping shows no message
    searchWithFault("hang", u"red\nblue\ngreen"_s, 100, 3);
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 3; }));
    QElapsedTimer stopping;
    stopping.start();
    window_->findChild<QPushButton*>(u"cmdStop"_s)->click();
    // Less than one call time-out (10 s) for all three together.
    EXPECT_LT(stopping.elapsed(), 10000);
    EXPECT_FALSE(window_->IsCollecting());
    EXPECT_EQ(grid_->ItemCount(), 0);
}

} // namespace
