// The keyword search of a crawler process: the request it sends, how each result is
// screened, and how a page ends.
#include "crawlertest.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSearchPage = u"http://www.google.com/search?as_q=blue+widgets&filter=0&num=100"_s;

TEST(KeywordSearch, ScreensEveryResultAgainstBothMinimumsAndReportsThePassesInOrder) {
    SimWeb web(ScreeningScenario());
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    c.crawler->SetKeyWord(u"blue widgets"_s);
    c.crawler->SetMaxGoogleRank(100);
    c.crawler->SetMinPageRank(4);
    c.crawler->SetMinLinks(100);
    c.crawler->StartCrawl();
    EXPECT_TRUE(c.crawler->Working());
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));

    EXPECT_EQ(c.owner.calls,
              (QStringList{
                  GoodResult(u"http://www.a.example/"_s, 5, 1, u"blue widgets"_s, 1230, -1),
                  GoodResult(u"http://www.c.example/"_s, 4, 3, u"blue widgets"_s, 100, -1),
                  GoodResult(u"http://www.e.example/"_s, 10, 5, u"blue widgets"_s, 500, -1),
                  u"OnComplete"_s,
              }));
    EXPECT_FALSE(c.owner.workingInComplete);
    EXPECT_FALSE(c.crawler->Working());
    EXPECT_FALSE(c.crawler->Stopped());

    // A result below the page-rank minimum costs no link-count query.
    auto site = [](char letter) {
        return u"http://www.%1.example/"_s.arg(QChar::fromLatin1(letter));
    };
    QStringList expected{kSearchPage};
    for (char letter : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}) {
        expected << RankQuery(site(letter));
        if (letter != 'b' && letter != 'f')
            expected << LinkQuery(site(letter));
    }
    EXPECT_EQ(RequestedAddresses(web), expected);
    EXPECT_EQ(AgentsOtherThanCrawlers(web), QStringList());
}

// A result whose address is longer than the crawler handles (8 KB) is skipped without a
// request: the main program never gets a megabyte of address to show.
TEST(KeywordSearch, AResultWithAnOverlongAddressIsSkipped) {
    const QString overlong = u"http://www.long.example/"_s + QString(9000, u'p');
    QJsonObject scenario = Scenario(R"({
      "search": {"blue widgets": {"results": []}},
      "sites": {"www.a.example": {"rank": 5, "links": 1230},
                "www.long.example": {"rank": 5, "links": 1230}}})");
    QJsonObject search = scenario["search"].toObject();
    search["blue widgets"] =
        QJsonObject{{"results", QJsonArray{QJsonObject{{"url", overlong}},
                                           QJsonObject{{"url", u"http://www.a.example/"_s}}}}};
    scenario["search"] = search;
    SimWeb web(scenario);
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    c.crawler->SetKeyWord(u"blue widgets"_s);
    c.crawler->SetMaxGoogleRank(100);
    c.crawler->SetMinPageRank(4);
    c.crawler->SetMinLinks(100);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
    EXPECT_EQ(c.owner.calls, (QStringList{GoodResult(u"http://www.a.example/"_s, 5, 2,
                                                     u"blue widgets"_s, 1230, -1),
                                          u"OnComplete"_s}));
    for (const QString& address : RequestedAddresses(web))
        EXPECT_LT(address.size(), 9000);
}

// A search with the given settings on a crawler that has completed before: each page
// request is the first request of its crawl.
struct AddressCase {
    const char* keyWord;
    int startPage;
    int maxGoogleRank;
    QString address;
};

TEST(KeywordSearch, BuildsTheRequestFromThePhrasePageAndPositionLimit) {
    SimWeb web(Scenario(R"({})"));
    web.useAsSystemProxy();
    const AddressCase cases[] = {
        {"blue widgets", 0, 30, u"http://www.google.com/search?as_q=blue+widgets&num=30"_s},
        {"blue widgets", 0, 100, kSearchPage},
        {"blue widgets", 0, 250, kSearchPage},
        {"a  b&c", 2, 300,
         u"http://www.google.com/search?as_q=a++b&c&filter=0&num=100&start=200"_s},
        {"x", 1, 5, u"http://www.google.com/search?as_q=x&filter=0&num=100&start=100"_s},
    };
    CrawlerUnderTest c;
    for (const AddressCase& a : cases) {
        const qsizetype before = web.requests().size();
        c.owner.calls.clear();
        c.crawler->SetKeyWord(QString::fromUtf8(a.keyWord));
        c.crawler->SetStartPage(a.startPage);
        c.crawler->SetMaxGoogleRank(a.maxGoogleRank);
        c.crawler->StartCrawl();
        ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); })) << a.keyWord;
        // Nothing matches: the page ends at once.
        EXPECT_EQ(c.owner.calls, QStringList{u"OnComplete"_s}) << a.keyWord;
        EXPECT_EQ(RequestedAddresses(web).mid(before), QStringList{a.address}) << a.keyWord;
    }
    EXPECT_EQ(AgentsOtherThanCrawlers(web), QStringList());
}

// 105 results on unknown sites (page rank 0, no links): with both minimums 0 each
// passes with 0 links.
QJsonObject manyResults(int count, QJsonObject scenario = {}) {
    QJsonArray results;
    for (int i = 1; i <= count; ++i)
        results.append(QJsonObject{{"url", u"http://www.r%1.example/"_s.arg(i)}});
    QJsonObject search = scenario.value("search").toObject();
    QJsonObject entry = search.value("blue widgets").toObject();
    entry.insert("results", results);
    search.insert("blue widgets", entry);
    scenario.insert("search", search);
    return scenario;
}

struct PageEndCase {
    const char* name;
    QJsonObject scenario;
    int startPage;
    int maxGoogleRank;
    QStringList calls;
};

class PageEnd : public testing::TestWithParam<PageEndCase> {};

TEST_P(PageEnd, EndsThePageWithOneCompletion) {
    const PageEndCase& p = GetParam();
    SimWeb web(p.scenario);
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    c.crawler->SetKeyWord(u"blue widgets"_s);
    c.crawler->SetStartPage(p.startPage);
    c.crawler->SetMaxGoogleRank(p.maxGoogleRank);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
    PumpFor(std::chrono::milliseconds(700));
    EXPECT_EQ(c.owner.calls, p.calls);
}

QString unknownSite(int i, int position) {
    return GoodResult(u"http://www.r%1.example/"_s.arg(i), 0, position, u"blue widgets"_s, 0, -1);
}

const PageEndCase kPageEnds[] = {
    {"FailedPageRequest",
     Scenario(R"({"search": {"blue widgets": {"status": 500,
                  "results": [{"url": "http://www.r1.example/"}]}}})"),
     0,
     100,
     {u"OnComplete"_s}},
    {"ResetPageRequest",
     Scenario(R"({"search": {"blue widgets": {"hostile": "reset",
                  "results": [{"url": "http://www.r1.example/"}]}}})"),
     0,
     100,
     {u"OnComplete"_s}},
    {"PagePastTheLastOne", manyResults(50), 1, 200, {u"OnComplete"_s}},
    {"PositionLimitInsideThePage",
     manyResults(105),
     1,
     102,
     {unknownSite(101, 101), unknownSite(102, 102), u"OnComplete"_s}},
    {"LastResultOfAShortPage",
     manyResults(2),
     0,
     10,
     {unknownSite(1, 1), unknownSite(2, 2), u"OnComplete"_s}},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageEnd, testing::ValuesIn(kPageEnds),
                         [](const testing::TestParamInfo<PageEndCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(KeywordSearch, CountsEveryOutboundLinkOfAnAcceptedResult) {
    SimWeb web(Scenario(R"({
      "search": {"blue widgets": {"results": [{"url": "http://www.a.example/dir/"},
                                               {"url": "http://www.b.example/"}]}},
      "sites": {
        "www.a.example": {"rank": 2, "links": 7, "pages": {"/dir/": {"body":
          "<p><a href=\"http://other.example/\">1</a> <a href=\"http://other.example/\">2</a><a href=\"page.html\">same</a> <a href=\"http://shop.a.example/\">same key</a><a href=\"mailto:x@y.example\">mail</a> <a href=\"http://third.example/x\">3</a>"}}},
        "www.b.example": {"rank": 2, "links": 7, "pages": {"/": {"status": 404}}}
      }})"));
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    c.crawler->SetKeyWord(u"blue widgets"_s);
    c.crawler->SetMaxGoogleRank(100);
    c.crawler->SetCountOutbound(true);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));

    // A page that cannot be fetched counts no links.
    EXPECT_EQ(
        c.owner.calls,
        (QStringList{GoodResult(u"http://www.a.example/dir/"_s, 2, 1, u"blue widgets"_s, 7, 3),
                     GoodResult(u"http://www.b.example/"_s, 2, 2, u"blue widgets"_s, 7, 0),
                     u"OnComplete"_s}));
    EXPECT_EQ(RequestedAddresses(web),
              (QStringList{kSearchPage, RankQuery(u"http://www.a.example/dir/"_s),
                           LinkQuery(u"http://www.a.example/dir/"_s),
                           u"http://www.a.example/dir/"_s, RankQuery(u"http://www.b.example/"_s),
                           LinkQuery(u"http://www.b.example/"_s), u"http://www.b.example/"_s}));
    EXPECT_EQ(AgentsOtherThanCrawlers(web), QStringList());
}

// A "link:" phrase on its first page reports the named address first, as the
// "Original URL" at position 0, then the page; one completion after both. The target's
// link count is the total of its own "link:" search.
struct TargetCase {
    const char* name;
    const char* scenario;
    QStringList targetCalls;
    int pageResultRank = 3;
};

class LinkPhrase : public testing::TestWithParam<TargetCase> {};

TEST_P(LinkPhrase, LooksUpTheTargetBeforeThePage) {
    const TargetCase& t = GetParam();
    QJsonObject scenario = Scenario(t.scenario);
    QJsonObject search = scenario.value("search").toObject();
    QJsonObject entry = search.value("link:www.t.example").toObject();
    entry.insert("results", QJsonArray{QJsonObject{{"url", "http://www.p.example/"}}});
    search.insert("link:www.t.example", entry);
    scenario.insert("search", search);
    QJsonObject sites = scenario.value("sites").toObject();
    sites.insert("www.p.example", QJsonObject{{"rank", 3}, {"links", 40}});
    scenario.insert("sites", sites);
    SimWeb web(scenario);
    web.useAsSystemProxy();

    CrawlerUnderTest c;
    c.crawler->SetKeyWord(u"link:www.t.example"_s);
    c.crawler->SetMaxGoogleRank(100);
    c.crawler->StartCrawl();
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
    PumpFor(std::chrono::milliseconds(300));

    const QStringList pageCalls{GoodResult(u"http://www.p.example/"_s, t.pageResultRank, 1,
                                           u"link:www.t.example"_s, 40, -1),
                                u"OnComplete"_s};
    EXPECT_EQ(c.owner.calls, t.targetCalls + pageCalls);
    EXPECT_EQ(RequestedAddresses(web),
              (QStringList{
                  RankQuery(u"www.t.example"_s), LinkQuery(u"www.t.example"_s),
                  u"http://www.google.com/search?as_q=link:www.t.example&filter=0&num=100"_s,
                  RankQuery(u"http://www.p.example/"_s), LinkQuery(u"http://www.p.example/"_s)}));
}

const TargetCase kTargets[] = {
    {"Reported",
     R"({"search": {"link:www.t.example": {"total": 1500}},
                     "sites": {"www.t.example": {"rank": 6}}})",
     {GoodResult(u"www.t.example"_s, 6, 0, u"Original URL"_s, 1500, -1)}},
    {"RankQueryFailsGivesRankZero",
     R"({"search": {"link:www.t.example": {"total": 12}},
         "sites": {"toolbarqueries.google.com": {"status": 500}}})",
     {GoodResult(u"www.t.example"_s, 0, 0, u"Original URL"_s, 12, -1)},
     0},
    {"CountThatIsNoNumberIsNotReported",
     R"({"sites": {"www.t.example": {"rank": 6},
         "www.google.com": {"pages": {"/search?q=link%3Awww.t.example": {
             "body": "<html><p>Results of about <b>lots</b> linking</p></html>"}}}}})",
     {}},
    {"CountQueryFailsIsNotReported",
     R"({"search": {"link:www.t.example": {"total": 9}},
         "sites": {"www.t.example": {"rank": 6},
                   "www.google.com": {"pages": {"/search?q=link%3Awww.t.example": {"status": 500}}}}})",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Targets, LinkPhrase, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<TargetCase>& param) {
                             return std::string(param.param.name);
                         });

// The program copied into a folder without the page-rank library.
class WithoutRankLibrary : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        program_ = QDir(folder_.path()).filePath(u"fernwick"_s);
        ASSERT_TRUE(QFile::copy(FernwickProgram(), program_));
    }
    QTemporaryDir folder_;
    QString program_;
};

TEST_F(WithoutRankLibrary, NoResultIsAcceptedAndEachPageStillCompletes) {
    SimWeb web(ScreeningScenario());
    web.useAsSystemProxy();
    CrawlerUnderTest c(program_);
    for (const QString& keyWord : {u"blue widgets"_s, u"link:www.a.example"_s}) {
        const qsizetype before = web.requests().size();
        c.owner.calls.clear();
        c.crawler->SetKeyWord(keyWord);
        c.crawler->SetMaxGoogleRank(100);
        c.crawler->StartCrawl();
        ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));
        PumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(c.owner.calls, QStringList{u"OnComplete"_s}) << keyWord.toStdString();
        // A "link:" phrase ends before its page is asked for.
        EXPECT_EQ(RequestedAddresses(web).mid(before),
                  keyWord.startsWith(u"link:") ? QStringList() : QStringList{kSearchPage});
    }
}

} // namespace
