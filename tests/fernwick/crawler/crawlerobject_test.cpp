// The crawler object across the process boundary: its properties, the order and the
// rules of its callbacks, stops, and a crawler process that dies or hangs.
#include "crawlertest.h"
#include "fernwick/rpc/crawlerproperties.h"
#include "qtprinters.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Whether a process id still names a process, a zombie included.
bool processExists(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Three results that pass any threshold: rank 5, 50 links.
const char* const kThreeResults = R"({
  "search": {"red": {"results": [{"url": "http://www.a.example/"},
                                 {"url": "http://www.b.example/"},
                                 {"url": "http://www.c.example/"}]}},
  "sites": {"www.a.example": {"rank": 5, "links": 50},
            "www.b.example": {"rank": 5, "links": 50},
            "www.c.example": {"rank": 5, "links": 50}}})";

void searchFor(cFernwick& crawler, const QString& phrase) {
    crawler.SetKeyWord(phrase);
    crawler.SetMaxGoogleRank(100);
}

QStringList threeResults() {
    return {GoodResult(u"http://www.a.example/"_s, 5, 1, u"red"_s, 50, -1),
            GoodResult(u"http://www.b.example/"_s, 5, 2, u"red"_s, 50, -1),
            GoodResult(u"http://www.c.example/"_s, 5, 3, u"red"_s, 50, -1)};
}

TEST(CrawlerObject, EveryPropertyIsReadAndWrittenThroughTheProcess) {
    CrawlerUnderTest c;
    cFernwick& f = *c.crawler;
    EXPECT_EQ(f.KeyWord(), QString());
    EXPECT_EQ(f.MaxGoogleRank(), 0);
    EXPECT_FALSE(f.CountOutbound());
    EXPECT_FALSE(f.Working());
    EXPECT_FALSE(f.Stopped());

    f.SetKeyWord(u"blue \"widgets\" | ü"_s);
    f.SetMaxGoogleRank(250);
    f.SetMinPageRank(-3);
    f.SetMinLinks(2147483647);
    f.SetStartPage(2);
    f.SetCountOutbound(true);
    f.SetStartURL(u"http://www.p.example/"_s);
    f.SetValidLinkURL(u"http://www.p.example/links.html"_s);
    f.SetMaxDepth(4);
    f.SetFindLinkURL(u"www.mine.example"_s);
    f.SetWorking(true);
    f.SetStopped(false);

    EXPECT_EQ(f.KeyWord(), u"blue \"widgets\" | ü"_s);
    EXPECT_EQ(f.MaxGoogleRank(), 250);
    EXPECT_EQ(f.MinPageRank(), -3);
    EXPECT_EQ(f.MinLinks(), 2147483647);
    EXPECT_EQ(f.StartPage(), 2);
    EXPECT_TRUE(f.CountOutbound());
    EXPECT_EQ(f.StartURL(), u"http://www.p.example/"_s);
    EXPECT_EQ(f.ValidLinkURL(), u"http://www.p.example/links.html"_s);
    EXPECT_EQ(f.MaxDepth(), 4);
    EXPECT_EQ(f.FindLinkURL(), u"www.mine.example"_s);
    EXPECT_TRUE(f.Working());
    EXPECT_FALSE(f.Stopped());
    EXPECT_TRUE(processExists(f.ProcessId()));
}

// Where results and ranks come from was added later, at the end of the interface: an
// owner that never writes it gets the classic sources with inbound links counted.
TEST(CrawlerObject, TheSourcePropertiesComeLastAndDefaultToTheClassicSources) {
    const QStringList names = CrawlerProperties::Names();
    ASSERT_GE(names.size(), 18);
    EXPECT_EQ(names.mid(0, 13),
              (QStringList{u"KeyWord"_s, u"MaxGoogleRank"_s, u"MinPageRank"_s, u"MinLinks"_s,
                           u"StartPage"_s, u"CountOutbound"_s, u"StartURL"_s, u"ValidLinkURL"_s,
                           u"MaxDepth"_s, u"FindLinkURL"_s, u"Working"_s, u"Stopped"_s,
                           u"FailureReason"_s}));
    EXPECT_EQ(names.mid(13, 5),
              (QStringList{u"SearchService"_s, u"SearXNGAddress"_s, u"PageRankService"_s,
                           u"OpenPageRankKey"_s, u"CheckInboundLinks"_s}));

    CrawlerUnderTest c;
    cFernwick& f = *c.crawler;
    EXPECT_EQ(f.SearchService(), QString());
    EXPECT_EQ(f.PageRankService(), QString());
    EXPECT_TRUE(f.CheckInboundLinks());
    f.SetSearchService(u"SearXNG"_s);
    f.SetSearXNGAddress(u"https://searx.example.org"_s);
    f.SetPageRankService(u"OpenPageRank"_s);
    f.SetOpenPageRankKey(u"k"_s);
    f.SetCheckInboundLinks(false);
    EXPECT_EQ(f.SearchService(), u"SearXNG"_s);
    EXPECT_EQ(f.SearXNGAddress(), u"https://searx.example.org"_s);
    EXPECT_EQ(f.PageRankService(), u"OpenPageRank"_s);
    EXPECT_EQ(f.OpenPageRankKey(), u"k"_s);
    EXPECT_FALSE(f.CheckInboundLinks());
}

// A service name no service has ends the page with the reason, before any request.
TEST(CrawlerObject, AnUnknownServiceEndsThePageWithTheReason) {
    SimWeb web(Scenario(R"({})"));
    web.useAsSystemProxy();
    const struct {
        const char* property;
        QString reason;
    } cases[] = {{"SearchService", u"There is no search service \"Bing\"."_s},
                 {"PageRankService", u"There is no page rank service \"Bing\"."_s}};
    for (const auto& unknown : cases) {
        CrawlerUnderTest c;
        if (QByteArray(unknown.property) == "SearchService")
            c.crawler->SetSearchService(u"Bing"_s);
        else
            c.crawler->SetPageRankService(u"Bing"_s);
        c.crawler->SetKeyWord(u"red"_s);
        c.crawler->SetMaxGoogleRank(100);
        c.crawler->StartCrawl();
        ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
        EXPECT_EQ(c.owner.calls, QStringList{u"OnComplete"_s}) << unknown.property;
        EXPECT_EQ(c.crawler->FailureReason(), unknown.reason);
    }
    EXPECT_EQ(RequestedAddresses(web), QStringList());
}

TEST(CrawlerObject, ReleasingTheObjectEndsAndReapsItsProcess) {
    CrawlerUnderTest c;
    const qint64 pid = c.crawler->ProcessId();
    ASSERT_FALSE(c.crawler->Working()); // started and answering
    c.crawler.reset();
    EXPECT_FALSE(processExists(pid));
}

TEST(CrawlerObject, AProcessWhoseClientGoesAwayExits) {
    QProcess child;
    child.start(FernwickProgram(), {});
    ASSERT_TRUE(child.waitForStarted(5000));
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(CrawlerObject, AnOwnerWhoseResultHandlerFailsStillGetsEveryResultAndTheCompletion) {
    SimWeb web(Scenario(kThreeResults));
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    c.owner.act = [](const QString& member) {
        if (member == "OnGoodResult"_L1)
            throw std::runtime_error("the owner's handler failed");
    };
    searchFor(*c.crawler, u"red"_s);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
    EXPECT_EQ(c.owner.calls, threeResults() << u"OnComplete"_s);
}

// An owner with nothing but the completion.
class CompletionOnlyOwner : public QObject {
    Q_OBJECT
public:
    int completions = 0;
    Q_INVOKABLE void OnComplete() { ++completions; }
};

TEST(CrawlerObject, AnOwnerWithoutAResultMemberStillGetsTheCompletion) {
    SimWeb web(Scenario(kThreeResults));
    web.useAsSystemProxy();
    CompletionOnlyOwner owner;
    cFernwick crawler(FernwickProgram());
    crawler.SetOwnerForm(&owner);
    searchFor(crawler, u"red"_s);
    crawler.StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return owner.completions > 0; }));
    PumpFor(300ms);
    EXPECT_EQ(owner.completions, 1);
    // Every result was screened: the last one's link count was asked for.
    EXPECT_EQ(RequestedAddresses(web).last(), LinkQuery(u"http://www.c.example/"_s));
}

TEST(CrawlerObject, AStopInsideAResultEndsTheSearchWithinThatCall) {
    SimWeb web(Scenario(kThreeResults));
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    QStringList seenInsideResult;
    c.owner.act = [&](const QString& member) {
        if (member == "OnGoodResult"_L1) {
            c.crawler->StopCrawl();
            seenInsideResult = c.owner.calls;
        }
    };
    searchFor(*c.crawler, u"red"_s);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
    PumpFor(1000ms);

    const QStringList expected{threeResults().first(), u"OnStop"_s};
    EXPECT_EQ(seenInsideResult, expected);
    EXPECT_EQ(c.owner.calls, expected);
    EXPECT_TRUE(c.owner.stoppedInStop);
    EXPECT_TRUE(c.crawler->Stopped());
    EXPECT_FALSE(c.crawler->Working());
    EXPECT_EQ(RequestedAddresses(web).last(), LinkQuery(u"http://www.a.example/"_s));
}

TEST(CrawlerObject, AStartInsideTheCompletionSearchesTheNextPage) {
    // 150 results; only the first of each page passes the page-rank minimum.
    QJsonArray results;
    for (int i = 1; i <= 150; ++i)
        results.append(QJsonObject{{"url", u"http://www.r%1.example/"_s.arg(i)}});
    QJsonObject scenario = Scenario(R"({"sites": {
        "www.r1.example": {"rank": 3, "links": 9}, "www.r101.example": {"rank": 4, "links": 8}}})");
    scenario.insert("search", QJsonObject{{"green", QJsonObject{{"results", results}}}});
    SimWeb web(scenario);
    web.useAsSystemProxy();

    CrawlerUnderTest c;
    c.owner.act = [&](const QString& member) {
        if (member == "OnComplete"_L1 && c.owner.CallsOf(u"OnComplete"_s).size() == 1) {
            c.crawler->SetStartPage(1);
            c.crawler->StartCrawl();
        }
    };
    c.crawler->SetKeyWord(u"green"_s);
    c.crawler->SetMaxGoogleRank(200);
    c.crawler->SetMinPageRank(1);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.CallsOf(u"OnComplete"_s).size() == 2; }));
    PumpFor(700ms);

    EXPECT_EQ(c.owner.calls,
              (QStringList{GoodResult(u"http://www.r1.example/"_s, 3, 1, u"green"_s, 9, -1),
                           u"OnComplete"_s,
                           GoodResult(u"http://www.r101.example/"_s, 4, 101, u"green"_s, 8, -1),
                           u"OnComplete"_s}));
    EXPECT_FALSE(c.owner.workingInComplete);
    EXPECT_TRUE(RequestedAddresses(web).contains(
        u"http://www.google.com/search?as_q=green&filter=0&num=100&start=100"_s));
}

TEST(CrawlerObject, AResultSentBeforeTheProcessSawTheStopDoesNotReachTheOwner) {
    QJsonObject scenario = Scenario(kThreeResults);
    QJsonObject search = scenario.value("search").toObject();
    search.insert("link:http://www.a.example/", QJsonObject{{"delay_ms", 300}});
    scenario.insert("search", search);
    SimWeb web(scenario);
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    searchFor(*c.crawler, u"red"_s);
    c.crawler->StartCrawl();
    // The first link count has been asked for and is answered 300 ms later; without
    // serving events, give the process time to read it and send the first result.
    ASSERT_TRUE(WaitUntil(
        [&] { return RequestedAddresses(web).contains(LinkQuery(u"http://www.a.example/"_s)); }));
    QThread::msleep(800);
    c.crawler->StopCrawl();
    PumpFor(500ms);
    EXPECT_EQ(c.owner.calls, QStringList{u"OnStop"_s});
}

// Stops while the crawler waits for each kind of answer; the slow answer is delayed
// by 5 s and the stop comes once it has been asked for.
struct WaitCase {
    const char* name;
    const char* scenario;
    QString slowRequest; // empty: stop while the timer before the page request runs
};

class StopDuringWait : public testing::TestWithParam<WaitCase> {};

TEST_P(StopDuringWait, EndsWithTheStopAloneAndAsksForNothingMore) {
    const WaitCase& w = GetParam();
    SimWeb web(Scenario(w.scenario));
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    searchFor(*c.crawler, u"red"_s);
    c.crawler->SetCountOutbound(true);
    c.crawler->StartCrawl();
    if (!w.slowRequest.isEmpty()) {
        ASSERT_TRUE(WaitUntil([&] { return RequestedAddresses(web).contains(w.slowRequest); }));
    }

    QElapsedTimer clock;
    clock.start();
    c.crawler->StopCrawl();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(c.owner.calls, QStringList{u"OnStop"_s});
    const qsizetype asked = web.requests().size();
    PumpFor(1200ms);
    EXPECT_EQ(c.owner.calls, QStringList{u"OnStop"_s});
    EXPECT_EQ(web.requests().size(), asked);
    EXPECT_TRUE(c.owner.stoppedInStop);
    EXPECT_FALSE(c.crawler->Working());
}

const WaitCase kWaitCases[] = {
    {"TimerBeforeThePageRequest", kThreeResults, QString()},
    {"SearchPage", R"({"search": {"red": {"delay_ms": 5000,
        "results": [{"url": "http://www.a.example/"}]}}})",
     u"http://www.google.com/search?as_q=red&filter=0&num=100"_s},
    {"PageRank", R"({"search": {"red": {"results": [{"url": "http://www.a.example/"}]}},
        "sites": {"toolbarqueries.google.com": {"delay_ms": 5000}}})",
     RankQuery(u"http://www.a.example/"_s)},
    {"LinkCount", R"({"search": {"red": {"results": [{"url": "http://www.a.example/"}]},
                                 "link:http://www.a.example/": {"delay_ms": 5000}},
        "sites": {"www.a.example": {"rank": 5, "links": 50}}})",
     LinkQuery(u"http://www.a.example/"_s)},
    {"OutboundCount", R"({"search": {"red": {"results": [{"url": "http://www.a.example/"}]}},
        "sites": {"www.a.example": {"rank": 5, "links": 50, "delay_ms": 5000,
                                    "pages": {"/": {"body": "<p>page</p>"}}}}})",
     u"http://www.a.example/"_s},
};

INSTANTIATE_TEST_SUITE_P(Waits, StopDuringWait, testing::ValuesIn(kWaitCases),
                         [](const testing::TestParamInfo<WaitCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(CrawlerObject, AKilledProcessEndsTheCrawlWithAStopAndIsReaped) {
    SimWeb web(Scenario(R"({"search": {"red": {"delay_ms": 5000,
        "results": [{"url": "http://www.a.example/"}]}}})"));
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    searchFor(*c.crawler, u"red"_s);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return !web.requests().isEmpty(); }));
    const qint64 pid = c.crawler->ProcessId();
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);

    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }, 5s));
    EXPECT_EQ(c.owner.calls, QStringList{u"OnStop"_s});
    EXPECT_TRUE(c.owner.stoppedInStop);
    EXPECT_FALSE(c.crawler->Working());
    EXPECT_TRUE(c.crawler->Stopped());
    EXPECT_FALSE(processExists(pid));
    EXPECT_FALSE(c.crawler->LostReason().isEmpty());

    // Later calls do nothing, and a stop is not reported twice.
    c.crawler->StartCrawl();
    c.crawler->StopCrawl();
    PumpFor(600ms);
    EXPECT_EQ(c.owner.calls, QStringList{u"OnStop"_s});
}

TEST(CrawlerObject, AProcessThatStopsAnsweringIsKilledAndReportedAsStopped) {
    CrawlerUnderTest c;
    c.crawler->SetCallTimeout(500ms);
    const qint64 pid = c.crawler->ProcessId();
    c.crawler->SetKeyWord(u"red"_s);
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(c.crawler->KeyWord(), u"red"_s); // the last value known
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }, 5s));
    EXPECT_EQ(c.owner.calls, QStringList{u"OnStop"_s});
    EXPECT_TRUE(c.crawler->Stopped());
    EXPECT_FALSE(processExists(pid));
}

TEST(CrawlerObject, AnOwnerMayReleaseTheObjectInsideItsCompletion) {
    SimWeb web(Scenario(kThreeResults));
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    const qint64 pid = c.crawler->ProcessId();
    c.owner.act = [&](const QString& member) {
        if (member == "OnComplete"_L1) {
            c.owner.crawler = nullptr;
            c.crawler.reset();
        }
    };
    searchFor(*c.crawler, u"red"_s);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
    EXPECT_EQ(c.owner.calls, threeResults() << u"OnComplete"_s);
    EXPECT_TRUE(WaitUntil([&] { return !processExists(pid); }, 5s));
}

} // namespace

#include "crawlerobject_test.moc"
