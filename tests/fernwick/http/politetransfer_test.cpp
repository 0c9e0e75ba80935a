// Reading other people's sites politely against the simulated web: the site's
// robots.txt fetched once and obeyed, its failure forms allowing everything, the crawl
// delay kept between requests, and, when robots.txt is not respected, the plain requests.
#include "fernwick/http/politetransfer.h"
#include "fernwick/http/robotscache.h"
#include "qtprinters.h"
#include "support/simweb.h"
#include "support/waiting.h"
#include "transferevents.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSite = u"http://www.shop.example"_s;

// A site of three pages whose robots.txt is the given JSON value ("robots" left out
// when it is null).
QJsonObject siteWithRobots(const char* robotsJson) {
    QJsonObject site{{u"pages"_s, QJsonObject{{u"*"_s, QJsonObject{{u"body"_s, u"a page"_s}}}}}};
    const QJsonDocument robots =
        QJsonDocument::fromJson(QByteArray("{\"robots\": ") + robotsJson + "}");
    if (!robots.object().value("robots"_L1).isNull())
        site.insert(u"robots"_s, robots.object().value("robots"_L1));
    return QJsonObject{
        {u"sites"_s, QJsonObject{{u"www.shop.example"_s, site}, {u"www.other.example"_s, site}}}};
}

QStringList requestedUrls(const SimWeb& web) {
    QStringList urls;
    for (const QJsonObject& request : web.requests())
        urls << request["url"].toString();
    return urls;
}

struct RobotsCase {
    const char* name;
    const char* robots; // JSON: a text, a page entry, or null
    bool respect;
    const char* outcomes; // per page of kPages: R received, F failed for robots.txt
    QStringList requested;
};

const QStringList kPages = {u"/a.html"_s, u"/private/b.html"_s, u"/c.html?x=1"_s};

const QString kRobotsTxt = kSite + u"/robots.txt"_s;

const RobotsCase kRobotsCases[] = {
    {"DisallowedPageIsNotAskedFor",
     R"("User-agent: *\nDisallow: /private/")",
     true,
     "RFR",
     {kRobotsTxt, kSite + kPages[0], kSite + kPages[2]}},
    {"MissingFileAllowsEverything",
     "null",
     true,
     "RRR",
     {kRobotsTxt, kSite + kPages[0], kSite + kPages[1], kSite + kPages[2]}},
    {"ServerErrorAllowsEverything",
     R"({"status": 500, "body": "Disallow: /"})",
     true,
     "RRR",
     {kRobotsTxt, kSite + kPages[0], kSite + kPages[1], kSite + kPages[2]}},
    {"BrokenConnectionAllowsEverything",
     R"({"hostile": "reset"})",
     true,
     "RRR",
     {kRobotsTxt, kSite + kPages[0], kSite + kPages[1], kSite + kPages[2]}},
    {"GroupForTheProgramRefusesAll",
     R"("User-agent: Mozilla\nDisallow: /\n")",
     true,
     "FFF",
     {kRobotsTxt}},
    {"NotRespectedAsksForEverything",
     R"("User-agent: *\nDisallow: /")",
     false,
     "RRR",
     {kSite + kPages[0], kSite + kPages[1], kSite + kPages[2]}},
};

class RobotsForms : public testing::TestWithParam<RobotsCase> {};

TEST_P(RobotsForms, FetchTheFileOnceAndSkipWhatItDisallows) {
    const RobotsCase& c = GetParam();
    SimWeb web(siteWithRobots(c.robots));
    web.useAsSystemProxy();
    RobotsCache robots(HttpTransfer::BrowserUserAgent());
    PoliteTransfer http(robots);
    http.SetUserAgent(HttpTransfer::BrowserUserAgent());
    http.SetRespectRobots(c.respect);
    EventLog log(http);

    for (std::size_t i = 0; i < std::size_t(kPages.size()); ++i) {
        http.OpenURL(kSite + kPages[qsizetype(i)]);
        EXPECT_EQ(log.events.size(), i) << "an outcome came before OpenURL returned";
        ASSERT_TRUE(log.waitFor(i + 1));
        const Event& event = log.events[i];
        if (c.outcomes[i] == 'R') {
            EXPECT_TRUE(event.received) << event.text.toStdString();
        } else {
            EXPECT_FALSE(event.received);
            EXPECT_EQ(event.status, 0);
            EXPECT_EQ(event.text,
                      kRobotsTxt + u" does not allow "_s + kSite + kPages[qsizetype(i)]);
        }
    }
    PumpFor(200ms); // nothing more may follow
    EXPECT_EQ(log.events.size(), std::size_t(kPages.size()));
    QStringList requested = requestedUrls(web);
    requested.removeDuplicates(); // the network layer asks again after a reset
    EXPECT_EQ(requested, c.requested);
    for (const QJsonObject& request : web.requests())
        EXPECT_EQ(request["headers"].toObject()["User-Agent"].toString(),
                  HttpTransfer::BrowserUserAgent());
}

INSTANTIATE_TEST_SUITE_P(PoliteTransfer, RobotsForms, testing::ValuesIn(kRobotsCases),
                         [](const testing::TestParamInfo<RobotsCase>& each) {
                             return std::string(each.param.name);
                         });

// The time the simulated web logged for the first request of an address.
double requestTime(const SimWeb& web, const QString& url) {
    for (const QJsonObject& request : web.requests()) {
        if (request["url"].toString() == url)
            return request["time"].toDouble();
    }
    ADD_FAILURE() << "never asked for " << url.toStdString();
    return 0;
}

TEST(PoliteTransfer, KeepsTheCrawlDelayOfEachSiteBetweenItsRequests) {
    SimWeb web(siteWithRobots(R"("User-agent: *\nCrawl-delay: 1.5")"));
    web.useAsSystemProxy();
    RobotsCache robots(HttpTransfer::BrowserUserAgent());
    PoliteTransfer shop(robots);
    PoliteTransfer other(robots);
    shop.SetRespectRobots(true);
    other.SetRespectRobots(true);
    EventLog shopLog(shop);
    EventLog otherLog(other);

    shop.OpenURL(kSite + u"/a.html"_s);
    ASSERT_TRUE(shopLog.waitFor(1));
    // Asked for at once: the second page of the site waits, the other site does not.
    shop.OpenURL(kSite + u"/c.html"_s);
    other.OpenURL(u"http://www.other.example/a.html"_s);
    ASSERT_TRUE(shopLog.waitFor(2));
    ASSERT_TRUE(otherLog.waitFor(1));
    EXPECT_TRUE(shopLog.events[1].received);

    EXPECT_EQ(
        requestedUrls(web),
        (QStringList{kRobotsTxt, kSite + u"/a.html"_s, u"http://www.other.example/robots.txt"_s,
                     u"http://www.other.example/a.html"_s, kSite + u"/c.html"_s}));
    // Well apart, with room for the moments the simulated web takes to log a request.
    EXPECT_GE(requestTime(web, kSite + u"/c.html"_s) - requestTime(web, kSite + u"/a.html"_s), 1.0);
}

TEST(PoliteTransfer, AbortDropsARequestThatWaitsForTheCrawlDelay) {
    SimWeb web(siteWithRobots(R"("User-agent: *\nCrawl-delay: 1")"));
    web.useAsSystemProxy();
    RobotsCache robots(HttpTransfer::BrowserUserAgent());
    PoliteTransfer http(robots);
    http.SetRespectRobots(true);
    EventLog log(http);

    http.OpenURL(kSite + u"/a.html"_s);
    ASSERT_TRUE(log.waitFor(1));
    http.OpenURL(kSite + u"/c.html"_s);
    http.Abort();
    PumpFor(1500ms);
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(requestedUrls(web), (QStringList{kRobotsTxt, kSite + u"/a.html"_s}));
}

} // namespace
