// The crawler pool without any window: real crawler processes against the simulated
// web. The dealing of pages, the results passed on, stopping (also from inside a
// result), crawlers that are lost, and a search with nothing to do.
#include "corvane/search/crawlerpool.h"
#include "qtprinters.h"
#include "support/childprocesses.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// A malformed scenario text gives an empty object, which is a simulated web with nothing
// configured.
QJsonObject scenario(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The fourth value, 3, is the least page rank a site needs to be passed on, which the first test
// relies on.
SearchLimits limits(int maxResults, int maxPosition, int threads) {
    return {maxResults, maxPosition, threads, 3, 10};
}

// Mirrors the arguments of CrawlerPool::Result, so that a whole run can be compared with a single
// EXPECT_EQ.
struct Result {
    QString url;
    int pageRank;
    int position;
    QString keyword;
    int links;
    int linksOut;
    bool operator==(const Result&) const = default;
};

// Every search host answers after 3 s: crawlers are busy when the test acts.
const char* const kSlowSearch = R"({"search": {"red": {"delay_ms": 3000,
    "results": [{"url": "http://www.a.example/"}]}}})";

// Records every signal of the pool in the order it arrives.
class Pool : public testing::Test {
protected:
    void SetUp() override {
        // FERNWICK_PROGRAM is the path of the real crawler program that the pool starts as child
        // processes.
        pool_.SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
        // Each connection uses the pool as its context object, so it is dropped along with the
        // pool.
        QObject::connect(
            &pool_, &CrawlerPool::Result, &pool_,
            [this](const QString& url, int pageRank, int position, const QString& keyword,
                   int links, int linksOut) {
                results_.push_back({url, pageRank, position, keyword, links, linksOut});
                // Lets a test act from inside the result handler itself, as the stop test does.
                if (onResult_)
                    onResult_();
            });
        QObject::connect(
            &pool_, &CrawlerPool::ProgressChanged, &pool_,
            [this](const CollectionProgress& progress) { progress_ << progress.ProgressText(); });
        QObject::connect(&pool_, &CrawlerPool::CrawlersLost, &pool_,
                         [this](const QStringList& what, bool searchEnded) {
                             // One line per loss, the reasons joined by "; ", with " [ended]"
                             // marking a loss that ended the search.
                             lost_
                                 << what.join(u"; "_s) + (searchEnded ? u" [ended]"_s : QString());
                         });
        QObject::connect(&pool_, &CrawlerPool::Finished, &pool_,
                         [this](CrawlerPool::End how) { ends_.push_back(how); });
    }

    void search(const QString& keywords, const SearchLimits& l) {
        // The maximum position decides how many pages each phrase is split into.
        pool_.Start(BuildJobs(keywords, l.maxPosition, false), l);
    }
    bool waitForTheEnd(std::chrono::milliseconds limit = 30s) {
        // Waits on IsCollecting rather than on Finished, because a search ended by losing its last
        // crawler emits no Finished.
        return WaitUntil([this] { return !pool_.IsCollecting(); }, limit);
    }

    CrawlerPool pool_;
    std::vector<Result> results_;
    std::function<void()> onResult_;
    QStringList progress_;
    QStringList lost_;
    std::vector<CrawlerPool::End> ends_;
};

TEST_F(Pool, PassesOnEveryAcceptedSiteAndCompletesOnce) {
    SimWeb web(scenario(R"({"search": {"red": {"results": [
            {"url": "http://www.a.example/"}, {"url": "http://www.b.example/"}]}},
        "sites": {"www.a.example": {"rank": 5, "links": 50},
                  "www.b.example": {"rank": 1, "links": 50}}})"));
    // Sends the crawlers' requests to the simulated web instead of the real hosts.
    web.useAsSystemProxy();
    search(u"red"_s, limits(100, 100, 1));
    ASSERT_TRUE(waitForTheEnd());
    // www.b.example falls below the least page rank of 3.
    EXPECT_EQ(results_,
              (std::vector<Result>{{u"http://www.a.example/"_s, 5, 1, u"red"_s, 50, -1}}));
    // Progress is reported once before any page is searched and once after each page.
    EXPECT_EQ(progress_,
              (QStringList{u"0 of 1 result pages searched"_s, u"1 of 1 result pages searched"_s}));
    EXPECT_EQ(ends_, (std::vector{CrawlerPool::End::Complete}));
    EXPECT_TRUE(pool_.Progress().NotReadText().isEmpty());
}

TEST_F(Pool, DealsEveryPageOfEveryPhraseBreadthFirst) {
    SimWeb web(scenario(R"({})"));
    web.useAsSystemProxy();
    // Three phrases up to position 250 with two crawlers, nine pages in all.
    search(u"one\ntwo\nthree"_s, limits(100, 250, 2));
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(ends_, (std::vector{CrawlerPool::End::Complete}));
    EXPECT_EQ(progress_.back(), u"9 of 9 result pages searched"_s);

    // Breadth first: the first page of every phrase is dealt before any second page, and later
    // pages start at 100 and 200.
    const QStringList dealt{u"one&filter=0&num=100"_s,
                            u"two&filter=0&num=100"_s,
                            u"three&filter=0&num=100"_s,
                            u"one&filter=0&num=100&start=100"_s,
                            u"two&filter=0&num=100&start=100"_s,
                            u"three&filter=0&num=100&start=100"_s,
                            u"one&filter=0&num=100&start=200"_s,
                            u"two&filter=0&num=100&start=200"_s,
                            u"three&filter=0&num=100&start=200"_s};
    QMap<QString, double> askedAt;
    // The simulated web records each request with its URL and time in seconds; stripping the
    // search prefix leaves the page key.
    for (const QJsonObject& request : web.requests()) {
        const QString page =
            request.value("url"_L1).toString().remove(u"http://www.google.com/search?as_q="_s);
        EXPECT_FALSE(askedAt.contains(page)) << page.toStdString() << " asked twice";
        askedAt.insert(page, request.value("time"_L1).toDouble());
    }
    // Every dealt page must have been asked for, and no other page.
    ASSERT_EQ(askedAt.size(), dealt.size());
    // Two crawlers given pages one after the other ask for them 500 ms later from two
    // processes, so their requests may swap places; a page dealt later is never asked for
    // a whole step (the 500 ms wait) before one dealt earlier.
    for (qsizetype earlier = 0; earlier < dealt.size(); ++earlier) {
        for (qsizetype later = earlier + 1; later < dealt.size(); ++later) {
            ASSERT_TRUE(askedAt.contains(dealt[later])) << dealt[later].toStdString();
            // A later page may arrive up to 0.25 s before an earlier one, half of the 500 ms step,
            // so a swap between two crawlers passes but a page dealt a whole step early fails.
            EXPECT_GT(askedAt[dealt[later]], askedAt[dealt[earlier]] - 0.25)
                << dealt[later].toStdString() << " asked well before "
                << dealt[earlier].toStdString();
        }
    }
}

// Thirty phrases, ten crawlers and a 50 ms delay on every answer keep completions and dealing
// overlapping.
TEST_F(Pool, ManyCrawlersSearchEveryPageExactlyOnce) {
    // Completions arrive while other crawlers are being asked and given pages.
    SimWeb web(scenario(R"({"delay_ms": 50})"));
    web.useAsSystemProxy();
    QStringList phrases;
    for (int i = 1; i <= 30; ++i)
        phrases << u"phrase%1"_s.arg(i);
    search(phrases.join(u'\n'), limits(100, 100, 10));
    ASSERT_TRUE(waitForTheEnd());

    QStringList asked;
    for (const QJsonObject& request : web.requests())
        asked << request.value("url"_L1).toString().section(u'=', 1, 1).section(u'&', 0, 0);
    asked.sort();
    phrases.sort();
    // Both lists are sorted, so equality means each phrase was asked for exactly once, in any
    // order.
    EXPECT_EQ(asked, phrases);
}

TEST_F(Pool, MoreThreadsThanPagesLeaveTheRestIdle) {
    SimWeb web(scenario(R"({})"));
    web.useAsSystemProxy();
    search(u"one"_s, limits(100, 100, 5));
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(ends_, (std::vector{CrawlerPool::End::Complete}));
    // Four of the five crawlers get no page and send no request.
    EXPECT_EQ(web.requests().size(), 1);
}

TEST_F(Pool, StopFromInsideAResultPassesNothingMoreOnAndReleasesTheCrawlers) {
    QJsonArray found;
    QJsonObject sites;
    // Eight results, every one above the least page rank, for both phrases, so many more results
    // would follow if stopping failed.
    for (int i = 1; i <= 8; ++i) {
        const QString host = u"www.r%1.example"_s.arg(i);
        found.append(QJsonObject{{"url", u"http://"_s + host + u'/'}});
        sites.insert(host, QJsonObject{{"rank", 5}, {"links", 50}});
    }
    SimWeb web(QJsonObject{{"search", QJsonObject{{"red", QJsonObject{{"results", found}}},
                                                  {"blue", QJsonObject{{"results", found}}}}},
                           {"sites", sites}});
    web.useAsSystemProxy();
    // As the results window does at its result limit.
    onResult_ = [this] {
        // Stops during the second result, from inside the Result handler.
        if (results_.size() == 2)
            pool_.Stop();
    };
    search(u"red\nblue"_s, limits(100, 100, 2));
    ASSERT_TRUE(waitForTheEnd());
    // Keeps handling events for a further 300 ms, so that any result sent late would still be
    // counted.
    PumpFor(300ms);
    EXPECT_EQ(results_.size(), 2u);
    // The search ends once, as Stopped rather than Complete.
    EXPECT_EQ(ends_, (std::vector{CrawlerPool::End::Stopped}));
    // Every crawler process has to be gone within 5 s.
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses(u"fernwick"_s).isEmpty(); }, 5s));
}

TEST_F(Pool, ALostCrawlerIsReportedWithItsPageAndTheOthersFinishTheSearch) {
    SimWeb web(scenario(kSlowSearch));
    web.useAsSystemProxy();
    search(u"red\nblue"_s, limits(100, 100, 2));
    // Both crawlers have sent their first request and are held for 3 s by the slow search, so the
    // kill lands while they are busy.
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 2; }));
    QList<pid_t> crawlers = ChildProcesses(u"fernwick"_s);
    ASSERT_EQ(crawlers.size(), 2);
    std::sort(crawlers.begin(), crawlers.end()); // the first started searches "red"
    ASSERT_EQ(::kill(crawlers.first(), SIGKILL), 0);
    ASSERT_TRUE(waitForTheEnd(10s));
    // The loss names the crash and the page the killed crawler held, and the search is not marked
    // as ended.
    EXPECT_EQ(lost_, QStringList{u"the child crashed (it was searching page 1 of \"red\")"_s});
    // The other crawler goes on to the remaining pages, so the search still completes.
    EXPECT_EQ(ends_, (std::vector{CrawlerPool::End::Complete}));
    // Only the page held by the killed crawler goes unread.
    EXPECT_EQ(pool_.Progress().PagesNotRead(), 1);
}

TEST_F(Pool, WhenTheLastCrawlerIsLostTheSearchEndsWithTheLoss) {
    SimWeb web(scenario(kSlowSearch));
    web.useAsSystemProxy();
    search(u"red\nblue"_s, limits(100, 100, 1));
    ASSERT_TRUE(WaitUntil([&] { return web.requests().size() == 1; }));
    const QList<pid_t> crawlers = ChildProcesses(u"fernwick"_s);
    ASSERT_EQ(crawlers.size(), 1);
    ASSERT_EQ(::kill(crawlers.first(), SIGKILL), 0);
    ASSERT_TRUE(waitForTheEnd(10s));
    // With no crawler left, the loss itself ends the search and is marked [ended].
    EXPECT_EQ(lost_,
              QStringList{u"the child crashed (it was searching page 1 of \"red\") [ended]"_s});
    // A search ended by a loss emits no Finished.
    EXPECT_TRUE(ends_.empty());
    // Both pages go unread: the one the crawler held and "blue", which no crawler was left to
    // search.
    EXPECT_EQ(pool_.Progress().PagesNotRead(), 2);
}

TEST_F(Pool, NothingToSearchEndsAtOnceAndAMissingProgramIsSeenBeforeStarting) {
    // An empty keyword list gives no jobs, so Start ends the search before it returns and reports
    // it as Complete.
    search(QString(), limits(100, 100, 3));
    EXPECT_FALSE(pool_.IsCollecting());
    EXPECT_EQ(ends_, (std::vector{CrawlerPool::End::Complete}));
    EXPECT_TRUE(pool_.ProgramFound());
    // ProgramFound checks whatever path is set now, without starting anything.
    pool_.SetCrawlerProgram(u"/nonexistent/fernwick"_s);
    EXPECT_FALSE(pool_.ProgramFound());
}

} // namespace
