// The keyword search of a crawler process: the request it sends, how each result is
// screened, and how a page ends.
#include "crawlertest.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QJsonArray>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSearchPage = u"http://www.google.com/search?as_q=blue+widgets&filter=0&num=100"_s;

// Seven results, one per screening outcome; the thresholds are page rank 4 and 100 links.
const char* const kScreening = R"({
  "search": {"blue widgets": {"results": [
    {"url": "http://www.a.example/"}, {"url": "http://www.b.example/"},
    {"url": "http://www.c.example/"}, {"url": "http://www.d.example/"},
    {"url": "http://www.e.example/"}, {"url": "http://www.f.example/"},
    {"url": "http://www.g.example/"}, {"url": "http://www.h.example/"}]}},
  "sites": {
    "www.a.example": {"rank": 5, "links": 1230},
    "www.b.example": {"rank": 3, "links": 5000},
    "www.c.example": {"rank": 4, "links": 100},
    "www.d.example": {"rank": 6, "links": 99},
    "www.e.example": {"rank": 10, "links": 500},
    "www.f.example": {"rank": "Rank_1:1:x", "links": 500},
    "www.g.example": {"rank": 7, "links": "many"},
    "www.h.example": {"rank": 8, "links": 0}
  }})";

TEST(KeywordSearch, ScreensEveryResultAgainstBothMinimumsAndReportsThePassesInOrder) {
    SimWeb web(Scenario(kScreening));
    web.useAsSystemProxy();
    CrawlerUnderTest c;
    c.crawler->SetKeyWord(u"blue widgets"_s);
    c.crawler->SetMaxGoogleRank(100);
    c.crawler->SetMinPageRank(4);
    c.crawler->SetMinLinks(100);
    c.crawler->StartCrawl();
    EXPECT_TRUE(c.crawler->Working());
    ASSERT_TRUE(WaitUntil([&] { return c.owner.Finished(); }));

    EXPECT_EQ(c.owner.calls, (QStringList{
                                 GoodResult(u"http://www.a.example/"_s, 5, 1, u"blue widgets"_s, 1230, -1),
                                 GoodResult(u"http://www.c.example/"_s, 4, 3, u"blue widgets"_s, 100, -1),
                                 GoodResult(u"http://www.e.example/"_s, 10, 5, u"blue widgets"_s, 500, -1),
                                 u"OnComplete"_s,
                             }));
    EXPECT_FALSE(c.owner.workingInComplete);
    EXPECT_FALSE(c.crawler->Working());
    EXPECT_FALSE(c.crawler->Stopped());

    // A result below the page-rank minimum costs no link-count query.
    auto site = [](char letter) { return u"http://www.%1.example/"_s.arg(QChar::fromLatin1(letter)); };
    QStringList expected{kSearchPage};
    for (char letter : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}) {
        expected << RankQuery(site(letter));
        if (letter != 'b' && letter != 'f')
            expected << LinkQuery(site(letter));
    }
    EXPECT_EQ(RequestedAddresses(web), expected);
    EXPECT_EQ(AgentsOtherThanCrawlers(web), QStringList());
}

} // namespace
