#include "pagesift/googlesearchpage.h"
#include "pagesift/textroutines.h"
#include "qtprinters.h"
#include "support/simweb.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// ---- Fetching through the simulated web ---------------------------------------------------

// What a client saw of one transfer within the time it waited.
struct Transfer {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    qint64 elapsedMs = 0;

    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

struct FetchOptions {
    QByteArray userAgent = "simweb-test";
    QByteArray method = "GET";
    QByteArray body;
    bool followRedirects = false;
    int maxRedirects = 5;
    std::chrono::milliseconds wait = 4s;
};

// Sends one request and pumps events until it finishes or the wait is over; an
// unfinished transfer is then aborted.
Transfer fetch(QNetworkAccessManager& manager, const QString& url, const FetchOptions& options) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         options.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                 : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(options.maxRedirects);
    if (!options.body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");

    Transfer transfer;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = manager.sendCustomRequest(request, options.method, options.body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop,
                     [&] { transfer.body += reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(options.wait, &loop, &QEventLoop::quit);
    loop.exec();

    transfer.finished = reply->isFinished();
    transfer.elapsedMs = clock.elapsed();
    transfer.body += reply->readAll();
    transfer.error = reply->error();
    transfer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    transfer.headers = reply->rawHeaderPairs();
    QObject::disconnect(reply, nullptr, &loop, nullptr);
    if (!transfer.finished)
        reply->abort();
    reply->deleteLater();
    return transfer;
}

Transfer fetch(QNetworkAccessManager& manager, const QString& url) {
    return fetch(manager, url, FetchOptions{});
}

QJsonObject parseScenario(const char* json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        ADD_FAILURE() << "bad scenario: " << error.errorString().toStdString();
    return document.object();
}

class SimWebTest : public testing::Test {
protected:
    void start(const QJsonObject& scenario) {
        web_.emplace(scenario);
        manager_.setProxy(web_->proxy());
    }

    Transfer get(const QString& url) { return fetch(manager_, url); }
    Transfer get(const QString& url, const FetchOptions& options) {
        return fetch(manager_, url, options);
    }

    std::optional<SimWeb> web_;
    QNetworkAccessManager manager_;
};

// ---- Search pages ---------------------------------------------------------------------------

// 25 results, every third one dated.
QJsonObject widgetSearch() {
    QJsonArray results;
    for (int n = 1; n <= 25; ++n) {
        QJsonObject result{{"url", u"http://www.site%1.example/"_s.arg(n)},
                           {"title", u"Site <b>%1</b>"_s.arg(n)},
                           {"text", u"All about widget %1."_s.arg(n)}};
        if (n % 3 == 1)
            result["date"] = u"Jan %1, 2004"_s.arg(n);
        results.append(result);
    }
    QJsonObject search = parseScenario(R"({
        "blue widgets": {
            "total": 1234567,
            "ads": [
                {"url": "http://www.ad1.example/", "title": "First <b>Ad</b>",
                 "display": "www.ad1.example", "text": "Widgets &amp; more"},
                {"url": "http://www.ad2.example/", "title": "Second Ad",
                 "display": "www.ad2.example", "text": "Cheap widgets"}],
            "sponsored": [
                {"url": "http://www.sp1.example/", "title": "Sponsor One", "line1": "Line one",
                 "line2": "Line two", "display": "www.sp1.example", "local": "Springfield, IL"},
                {"url": "http://www.sp2.example/", "title": "Sponsor Two", "line1": "Third line",
                 "line2": "Fourth line", "display": "www.sp2.example"}]
        },
        "empty phrase": {"results": []}
    })");
    QJsonObject phrase = search["blue widgets"].toObject();
    phrase["results"] = results;
    search["blue widgets"] = phrase;
    return QJsonObject{{"search", search}};
}

struct SearchCase {
    const char* name;
    QString query;
    double startingResult;
    int firstSite; // the scenario's result number shown first
    int count;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class SimWebSearchTest : public SimWebTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(SimWebSearchTest, ResultsPageParsesIntoTheScenarioSlice) {
    const SearchCase& c = GetParam();
    start(widgetSearch());
    const Transfer page = get(u"http://www.google.com/search?"_s + c.query);
    ASSERT_EQ(page.status, 200);

    pagesift::GoogleSearchPage parsed;
    ASSERT_TRUE(parsed.ParseFromHTML(QString::fromUtf8(page.body)))
        << parsed.ParseErrorDetails().toStdString();
    EXPECT_EQ(parsed.SearchTerm, u"blue widgets"_s);
    EXPECT_EQ(parsed.TotalResults, 1234567);
    EXPECT_EQ(parsed.StartingResult, c.startingResult);
    ASSERT_EQ(parsed.Results->Count(), c.count);
    for (int i = 1; i <= c.count; ++i) {
        const auto item = parsed.Results->Items(i);
        const int site = c.firstSite + i - 1;
        EXPECT_EQ(item->Position, site) << "result " << i;
        EXPECT_EQ(item->URL, u"http://www.site%1.example/"_s.arg(site));
        EXPECT_EQ(item->Title, u"Site %1"_s.arg(site));
        EXPECT_EQ(item->Text, u"All about widget %1."_s.arg(site));
        const pagesift::Date date =
            site % 3 == 1 ? pagesift::Date::FromDate(QDate(2004, 1, site)) : pagesift::Date{};
        EXPECT_EQ(item->UpdatedDate.value, date.value) << "result " << i;
    }
}

// The crawler's addresses: "&num=" alone below 100 results, "&filter=0&num=100" with an
// optional 0-based "&start=". Past the last result the engine shows the last page.
INSTANTIATE_TEST_SUITE_P(
    Pages, SimWebSearchTest,
    testing::Values(SearchCase{"FirstTen", u"as_q=blue+widgets&num=10"_s, 1, 1, 10},
                    SearchCase{"SecondTen", u"as_q=blue+widgets&num=10&start=10"_s, 11, 11, 10},
                    SearchCase{"LastFew", u"as_q=blue+widgets&num=10&start=20"_s, 21, 21, 5},
                    SearchCase{"Hundred", u"as_q=blue+widgets&filter=0&num=100"_s, 1, 1, 25},
                    SearchCase{"PastTheEnd", u"as_q=blue+widgets&filter=0&num=100&start=100"_s, 1,
                               1, 25},
                    SearchCase{"PlainQuery", u"q=blue%20widgets"_s, 1, 1, 10}),
    [](const testing::TestParamInfo<SearchCase>& param) { return param.param.name; });

TEST_F(SimWebTest, ResultsPageCarriesTheScenarioAds) {
    start(widgetSearch());
    pagesift::GoogleSearchPage parsed;
    ASSERT_TRUE(parsed.ParseFromHTML(QString::fromUtf8(
        get(u"http://www.google.com/search?as_q=blue+widgets&num=10&start=10"_s).body)))
        << parsed.ParseErrorDetails().toStdString();

    ASSERT_EQ(parsed.PageAds->Count(), 2);
    const auto ad = parsed.PageAds->Items(1);
    EXPECT_EQ(ad->DestinationURL, u"http://www.ad1.example/"_s);
    EXPECT_EQ(ad->Title, u"First Ad"_s);
    EXPECT_EQ(ad->URLLine, u"www.ad1.example"_s);
    EXPECT_EQ(ad->Text, u"Widgets & more"_s);
    EXPECT_EQ(parsed.PageAds->Items(2)->DestinationURL, u"http://www.ad2.example/"_s);

    ASSERT_EQ(parsed.AdWords->Count(), 2);
    const auto first = parsed.AdWords->Items(1);
    EXPECT_EQ(first->DestinationURL, u"http://www.sp1.example/"_s);
    EXPECT_EQ(first->Title, u"Sponsor One"_s);
    EXPECT_EQ(first->TextLine1, u"Line one"_s);
    EXPECT_EQ(first->TextLine2, u"Line two"_s);
    EXPECT_EQ(first->URLLine, u"www.sp1.example"_s);
    EXPECT_EQ(first->LocalInfo, u"Springfield, IL"_s);
    const auto last = parsed.AdWords->Items(2);
    EXPECT_EQ(last->TextLine2, u"Fourth line"_s);
    EXPECT_EQ(last->URLLine, u"www.sp2.example"_s);
    EXPECT_EQ(last->LocalInfo, u""_s);
}

TEST_F(SimWebTest, PhraseWithoutResultsDoesNotMatch) {
    start(widgetSearch());
    for (const QString& phrase : {u"empty+phrase"_s, u"never+heard+of"_s}) {
        const Transfer page = get(u"http://www.google.com/search?as_q="_s + phrase + u"&num=10"_s);
        EXPECT_TRUE(page.body.contains("did not match any documents.")) << page.body.data();
        pagesift::GoogleSearchPage parsed;
        parsed.StartingResult = 7;
        EXPECT_TRUE(parsed.ParseFromHTML(QString::fromUtf8(page.body)));
        EXPECT_EQ(parsed.SearchTerm, QString(phrase).replace(u'+', u' '));
        EXPECT_EQ(parsed.TotalResults, 0);
        EXPECT_EQ(parsed.Results->Count(), 0);
    }
}

// ---- Link counts and page rank --------------------------------------------------------------

const char* ranksAndLinks = R"({
    "sites": {
        "www.popular.example": {"rank": 7, "links": 1230, "pages": {
            "/deep.html": {"rank": 3, "links": 7},
            "/list?a=1&b=2": {"links": 42}}},
        "www.ten.example": {"rank": 10, "links": 5},
        "www.lonely.example": {"rank": 2, "links": 0},
        "www.odd.example": {"rank": "Rank_1:1:x", "links": "many"}
    }
})";

// The count as the crawler reads it: after "about <b>", or "0" when nothing matched.
QString linkCount(const QByteArray& page) {
    const QString text = QString::fromUtf8(page);
    if (text.indexOf(u"about <b>"_s) > 0)
        return pagesift::StringFromTo(text, u"about <b>"_s, u"</b>"_s, false, false);
    if (text.contains(u"did not match any documents."_s, Qt::CaseInsensitive))
        return u"0"_s;
    return u"(none)"_s;
}

TEST_F(SimWebTest, LinkCountPageGivesTheInboundCount) {
    start(parseScenario(ranksAndLinks));
    const struct {
        QString query; // the address inside it is not encoded
        QString count;
    } cases[] = {
        {u"q=link%3Ahttp://www.popular.example/"_s, u"1,230"_s},
        {u"q=link%3Ahttp://www.popular.example/other.html"_s, u"1,230"_s},
        {u"q=link%3Ahttp://www.popular.example/deep.html"_s, u"7"_s},
        {u"q=link%3Ahttp://www.popular.example/list?a=1&b=2"_s, u"42"_s},
        {u"q=link%3Awww.ten.example/"_s, u"5"_s},
        {u"q=link%3Ahttp://www.odd.example/"_s, u"many"_s},
        {u"q=link%3Ahttp://www.lonely.example/"_s, u"0"_s},
        {u"q=link%3Ahttp://www.unknown.example/"_s, u"0"_s},
        {u"as_q=link:http://www.popular.example/&filter=0&num=100"_s, u"1,230"_s},
    };
    for (const auto& c : cases) {
        const Transfer page = get(u"http://www.google.com/search?"_s + c.query);
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(linkCount(page.body), c.count) << c.query.toStdString();
    }
}

TEST_F(SimWebTest, PageRankAnswerEndsInTheRank) {
    start(parseScenario(ranksAndLinks));
    const struct {
        QString address; // as it appears in the query
        QByteArray answer;
    } cases[] = {
        {u"info:http%3A%2F%2Fwww.popular.example%2F"_s, "Rank_1:1:7"},
        {u"info:http://www.popular.example/deep.html"_s, "Rank_1:1:3"},
        {u"info:http://www.ten.example/"_s, "Rank_1:1:10"},
        {u"info:http://www.unknown.example/"_s, "Rank_1:1:0"},
        {u"info:http://www.odd.example/"_s, "Rank_1:1:x"},
    };
    for (const auto& c : cases) {
        const Transfer answer = get(
            u"http://toolbarqueries.google.com/tbr?client=navclient-auto&ch=61234567&features=Rank&q="_s +
            c.address);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, c.answer) << c.address.toStdString();
    }
}

// ---- Partner sites --------------------------------------------------------------------------

TEST_F(SimWebTest, PartnerPagesAnswerWithTheirStatusHeadersAndBytes) {
    start(parseScenario(R"({
        "sites": {
            "www.partner.example": {"pages": {
                "/": {"body": "<a href=\"mailto:me@partner.example\">café</a>"},
                "/latin1.html": {"body_hex": "636166e9",
                                 "headers": {"Content-Type": "text/html; charset=iso-8859-1",
                                             "X-Served-By": "partner"}},
                "/raw.bin": {"body_base64": "AAEC/w==", "headers": {"Content-Type": "application/octet-stream"}},
                "/page?id=2": {"body": "second"},
                "/gone.html": {"status": 404, "body": "gone"},
                "/broken.html": {"status": 500, "body": "broken"},
                "/moved.html": {"status": 301, "redirect": "http://www.other.example/"},
                "/found.html": {"redirect": "/"}
            }},
            "www.other.example": {"pages": {"*": {"body": "any page"}}}
        }
    })"));
    const struct {
        QString url;
        int status;
        QByteArray body;
        QByteArray header;
        QByteArray value;
    } cases[] = {
        {u"http://www.partner.example/"_s, 200,
         "<a href=\"mailto:me@partner.example\">caf\xc3\xa9</a>", "Content-Type",
         "text/html; charset=utf-8"},
        {u"http://www.partner.example/latin1.html"_s, 200, "caf\xe9", "Content-Type",
         "text/html; charset=iso-8859-1"},
        {u"http://www.partner.example/latin1.html"_s, 200, "caf\xe9", "X-Served-By", "partner"},
        {u"http://www.partner.example/raw.bin"_s, 200, QByteArray("\x00\x01\x02\xff", 4),
         "Content-Length", "4"},
        {u"http://www.partner.example/page?id=2"_s, 200, "second", {}, {}},
        {u"http://www.partner.example/gone.html"_s, 404, "gone", {}, {}},
        {u"http://www.partner.example/broken.html"_s, 500, "broken", {}, {}},
        {u"http://www.partner.example/moved.html"_s, 301, "", "Location",
         "http://www.other.example/"},
        {u"http://www.partner.example/found.html"_s, 302, "", "Location", "/"},
        {u"http://www.partner.example/missing.html"_s,
         404,
         "<html><body>Not Found</body></html>",
         {},
         {}},
        {u"http://www.other.example/any/path?x=1"_s, 200, "any page", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const Transfer page = get(c.url);
        EXPECT_TRUE(page.finished);
        EXPECT_EQ(page.status, c.status);
        EXPECT_EQ(page.body, c.body);
        if (!c.header.isEmpty()) {
            EXPECT_EQ(page.header(c.header), c.value);
        }
    }
}

TEST_F(SimWebTest, UnknownHostIsABadGateway) {
    start(parseScenario(ranksAndLinks));
    const Transfer page = get(u"http://www.nowhere.example/"_s);
    EXPECT_EQ(page.status, 502);
    EXPECT_TRUE(page.body.contains("www.nowhere.example"));
}

TEST_F(SimWebTest, RedirectIsFollowedToTheOtherSite) {
    start(parseScenario(R"({"sites": {
        "www.old.example": {"pages": {"/": {"redirect": "http://www.new.example/home"}}},
        "www.new.example": {"pages": {"/home": {"body": "new home"}}}
    }})"));
    FetchOptions follow;
    follow.followRedirects = true;
    const Transfer page = get(u"http://www.old.example/"_s, follow);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "new home");
}

// ---- Request log and delays -----------------------------------------------------------------

TEST_F(SimWebTest, RequestsAreRecordedInOrderWithTheirHeaders) {
    start(parseScenario(ranksAndLinks));
    const struct {
        QByteArray method;
        QString url;
        QByteArray userAgent;
    } sent[] = {
        {"GET", u"http://www.google.com/search?as_q=red+widgets&num=30"_s, "Crawler/1"},
        {"GET", u"http://toolbarqueries.google.com/tbr?q=info:http://www.ten.example/"_s, "Rank/2"},
        {"POST", u"http://www.ten.example/form"_s, "Poster/3"},
        {"GET", u"http://www.nowhere.example/x?y=z"_s, "Lost/4"},
    };
    for (const auto& s : sent) {
        FetchOptions options;
        options.method = s.method;
        options.userAgent = s.userAgent;
        if (s.method == "POST")
            options.body = "a=1";
        EXPECT_TRUE(get(s.url, options).finished);
    }

    const QList<QJsonObject> requests = web_->requests();
    ASSERT_EQ(requests.size(), qsizetype(std::size(sent)));
    double previousTime = 0;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const QJsonObject& r = requests[i];
        EXPECT_EQ(r["method"].toString(), QString::fromLatin1(sent[i].method));
        EXPECT_EQ(r["url"].toString(), sent[i].url);
        EXPECT_EQ(r["headers"]["User-Agent"].toString(), QString::fromLatin1(sent[i].userAgent));
        EXPECT_EQ(r["headers"]["Host"].toString(), QUrl(sent[i].url).host());
        EXPECT_GE(r["time"].toDouble(), previousTime);
        previousTime = r["time"].toDouble();
    }
}

TEST_F(SimWebTest, DelayHoldsTheAnswerBack) {
    start(parseScenario(R"({"delay_ms": 600, "sites": {
        "www.slow.example": {"pages": {"/": {"body": "slow"}}},
        "www.quick.example": {"delay_ms": 0, "pages": {"/": {"body": "quick"},
                                                       "/lazy": {"delay_ms": 300}}}
    }})"));
    const struct {
        QString url;
        qint64 atLeastMs;
        qint64 belowMs;
    } cases[] = {
        {u"http://www.slow.example/"_s, 600, 100000},
        {u"http://www.quick.example/"_s, 0, 500},
        {u"http://www.quick.example/lazy"_s, 300, 100000},
    };
    for (const auto& c : cases) {
        const Transfer page = get(c.url);
        EXPECT_TRUE(page.finished);
        EXPECT_GE(page.elapsedMs, c.atLeastMs) << c.url.toStdString();
        EXPECT_LT(page.elapsedMs, c.belowMs) << c.url.toStdString();
    }
}

// ---- Hostile behaviours ---------------------------------------------------------------------

const char* hostileSites = R"({"sites": {
    "www.google.com": {"hostile": "reset"},
    "www.hostile.example": {"pages": {
        "/trickle": {"body": "<html>trickling page</html>",
                     "hostile": {"kind": "trickle", "chunk": 2, "pause_ms": 100}},
        "/trickle-for-a-second": {"body": "0123456789012345678901234567890123456789",
                                  "hostile": {"kind": "trickle", "chunk": 1, "pause_ms": 100,
                                              "seconds": 1}},
        "/endless": {"body": "<html>", "hostile": "endless"},
        "/huge": {"body": "<html>", "hostile": {"kind": "huge", "size": 3000000}},
        "/huge-chunked": {"hostile": {"kind": "huge", "size": 3000000, "chunked": true}},
        "/huge-default": {"hostile": "huge"},
        "/loop": {"hostile": "redirect_loop"},
        "/reset": {"body": "never sent", "hostile": "reset"},
        "/silent": {"body": "never sent", "hostile": "silent"},
        "/bad-charset": {"body": "caf", "hostile": {"kind": "bad_charset", "charset": "utf-8"}}
    }},
    "www.resets.example": {"hostile": "reset", "pages": {"/": {"body": "never sent"}}}
}})";

struct HostileCase {
    const char* name;
    QString url;
    FetchOptions options;
    std::function<void(const Transfer&)> check;
};

FetchOptions waitFor(std::chrono::milliseconds wait, bool follow = false) {
    FetchOptions options;
    options.wait = wait;
    options.followRedirects = follow;
    options.maxRedirects = 5;
    return options;
}

void expectConnectionError(const Transfer& t) {
    EXPECT_TRUE(t.finished);
    EXPECT_NE(t.error, QNetworkReply::NoError);
    EXPECT_EQ(t.status, 0);
    EXPECT_TRUE(t.body.isEmpty());
}

const HostileCase hostileCases[] = {
    {"TrickleNeverFinishes", u"http://www.hostile.example/trickle"_s, waitFor(1500ms),
     [](const Transfer& t) {
         EXPECT_FALSE(t.finished);
         EXPECT_TRUE(t.body.startsWith("<h")) << t.body.data();
         EXPECT_LT(t.body.size(), 40);
     }},
    // 40 bytes at 10 a second would take 4 s; the rest comes at once after a second.
    {"TrickleForASecond", u"http://www.hostile.example/trickle-for-a-second"_s, waitFor(3000ms),
     [](const Transfer& t) {
         EXPECT_TRUE(t.finished);
         EXPECT_EQ(t.body, "0123456789012345678901234567890123456789");
         EXPECT_GE(t.elapsedMs, 900);
         EXPECT_LT(t.elapsedMs, 2500);
     }},
    {"EndlessKeepsStreaming", u"http://www.hostile.example/endless"_s, waitFor(1000ms),
     [](const Transfer& t) {
         EXPECT_FALSE(t.finished);
         EXPECT_TRUE(t.body.startsWith("<html>"));
         EXPECT_GT(t.body.size(), 200000);
     }},
    {"HugeDeclared", u"http://www.hostile.example/huge"_s, waitFor(4000ms),
     [](const Transfer& t) {
         EXPECT_TRUE(t.finished);
         EXPECT_EQ(t.header("Content-Length"), "3000000");
         EXPECT_EQ(t.body.size(), 3000000);
         EXPECT_TRUE(t.body.startsWith("<html>"));
     }},
    {"HugeChunked", u"http://www.hostile.example/huge-chunked"_s, waitFor(4000ms),
     [](const Transfer& t) {
         EXPECT_TRUE(t.finished);
         EXPECT_EQ(t.header("Transfer-Encoding"), "chunked");
         EXPECT_EQ(t.body.size(), 3000000);
     }},
    {"HugeIsFiftyMegabytesByDefault", u"http://www.hostile.example/huge-default"_s, waitFor(4000ms),
     [](const Transfer& t) { EXPECT_EQ(t.header("Content-Length"), "52428800"); }},
    {"RedirectLoopNeverEnds", u"http://www.hostile.example/loop"_s, waitFor(3000ms, true),
     [](const Transfer& t) {
         EXPECT_TRUE(t.finished);
         EXPECT_EQ(t.error, QNetworkReply::TooManyRedirectsError);
         EXPECT_EQ(t.status, 302);
         EXPECT_EQ(t.header("Location"), "http://www.hostile.example/loop");
     }},
    {"ResetIsAConnectionError", u"http://www.hostile.example/reset"_s, waitFor(3000ms),
     expectConnectionError},
    {"SiteWideReset", u"http://www.resets.example/"_s, waitFor(3000ms), expectConnectionError},
    {"SearchHostReset", u"http://www.google.com/search?as_q=widgets&num=10"_s, waitFor(3000ms),
     expectConnectionError},
    {"SilentNeverAnswers", u"http://www.hostile.example/silent"_s, waitFor(1000ms),
     [](const Transfer& t) {
         EXPECT_FALSE(t.finished);
         EXPECT_EQ(t.status, 0);
         EXPECT_TRUE(t.body.isEmpty());
     }},
    {"BadCharsetSendsInvalidBytes", u"http://www.hostile.example/bad-charset"_s, waitFor(3000ms),
     [](const Transfer& t) {
         EXPECT_TRUE(t.finished);
         EXPECT_EQ(t.header("Content-Type"), "text/html; charset=utf-8");
         EXPECT_TRUE(t.body.startsWith("caf"));
         QStringDecoder decoder(QStringDecoder::Utf8);
         const QString text = decoder.decode(t.body);
         EXPECT_TRUE(decoder.hasError());
     }},
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class SimWebHostileTest : public SimWebTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(SimWebHostileTest, ClientSeesTheMisbehaviour) {
    start(parseScenario(hostileSites));
    const HostileCase& c = GetParam();
    c.check(get(c.url, c.options));
    EXPECT_FALSE(web_->requests().isEmpty()) << "the request was not recorded";
}

INSTANTIATE_TEST_SUITE_P(Behaviours, SimWebHostileTest, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                             return param.param.name;
                         });

TEST_F(SimWebTest, RedirectLoopAsksForTheSameAddressAgain) {
    start(parseScenario(hostileSites));
    get(u"http://www.hostile.example/loop"_s, waitFor(3000ms, true));
    const QList<QJsonObject> requests = web_->requests();
    // The first request and five redirects at least: the client may have asked again
    // before it gave up.
    ASSERT_GE(requests.size(), 6);
    for (const QJsonObject& r : requests)
        EXPECT_EQ(r["url"].toString(), u"http://www.hostile.example/loop"_s);
}

// ---- Life of the process --------------------------------------------------------------------

bool acceptsConnections(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    return socket.waitForConnected(2000);
}

TEST_F(SimWebTest, ServerEndsWithTheObject) {
    start(parseScenario(ranksAndLinks));
    const quint16 port = web_->port();
    ASSERT_TRUE(acceptsConnections(port));
    web_.reset();
    EXPECT_FALSE(acceptsConnections(port));
}

// The parent's end of the pipe closing is all it takes, even with a connection held open.
TEST(SimWebProcess, ExitsWhenStdinCloses) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString scenarioPath = folder.filePath(u"scenario.json"_s);
    const QString logPath = folder.filePath(u"requests.jsonl"_s);
    QFile scenario(scenarioPath);
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"sites": {"www.quiet.example": {"hostile": "silent"}}})");
    scenario.close();

    QProcess process;
    process.start(u"/usr/bin/python3"_s,
                  {SimWeb::scriptPath(), u"--scenario"_s, scenarioPath, u"--log"_s, logPath});
    ASSERT_TRUE(process.waitForReadyRead(10000)) << process.readAllStandardError().data();
    const QByteArray line = process.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("simweb listening on ")) << line.data();
    const auto port = line.mid(line.lastIndexOf(' ') + 1).toUShort();

    QTcpSocket held;
    held.connectToHost(u"127.0.0.1"_s, port);
    ASSERT_TRUE(held.waitForConnected(2000));
    held.write("GET http://www.quiet.example/ HTTP/1.1\r\nHost: www.quiet.example\r\n\r\n");
    ASSERT_TRUE(held.waitForBytesWritten(2000));
    QElapsedTimer recorded;
    recorded.start();
    while (!QFile(logPath).size() && recorded.elapsed() < 2000)
        QThread::msleep(20);
    ASSERT_GT(QFile(logPath).size(), 0) << "the held request was not read";

    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(3000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(acceptsConnections(port));
}

TEST(SimWebProcess, BadScenarioFailsWithTheScriptsMessage) {
    try {
        SimWeb web(QJsonObject{{"sites", QJsonArray{1, 2}}});
        FAIL() << "started with a bad scenario";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("\"sites\" must be an object"), std::string::npos)
            << error.what();
    }
}

// CONNECT opens a TLS tunnel only with TLS on and to a host that answers https; inside,
// requests are answered and logged by their https address, the port kept.
TEST(SimWebProcess, ConnectOpensATlsTunnelOnlyWhereTheScenarioAllows) {
    const QJsonObject scenario = parseScenario(R"({"sites": {
        "www.partner.example": {"pages": {"/": {"body": "secret"}}},
        "www.plain.example": {"https": false}}})");
    const struct {
        SimWeb::Tls tls;
        const char* target;
        QByteArray statusLine;
    } cases[] = {
        {SimWeb::Tls::Off, "www.partner.example:443", "HTTP/1.1 501 "},
        {SimWeb::Tls::On, "www.plain.example:443", "HTTP/1.1 502 "},
        {SimWeb::Tls::On, "www.partner.example:8443", "HTTP/1.1 200 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        SimWeb web(scenario, c.tls);
        QSslSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, web.port());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write("CONNECT " + QByteArray(c.target) + " HTTP/1.1\r\nHost: " + c.target +
                     "\r\n\r\n");
        QByteArray head;
        while (!head.contains("\r\n\r\n") && socket.waitForReadyRead(4000))
            head += socket.readAll();
        EXPECT_TRUE(head.startsWith(c.statusLine)) << head.toStdString();
        if (c.statusLine != "HTTP/1.1 200 ")
            continue;
        QSslConfiguration trusting = socket.sslConfiguration();
        trusting.setCaCertificates(QSslCertificate::fromPath(web.authorityFile()));
        socket.setSslConfiguration(trusting);
        socket.setPeerVerifyName(u"www.partner.example"_s);
        socket.startClientEncryption();
        ASSERT_TRUE(socket.waitForEncrypted(4000)) << socket.errorString().toStdString();
        EXPECT_EQ(socket.peerCertificate().subjectAlternativeNames().value(QSsl::DnsEntry),
                  u"www.partner.example"_s);
        socket.write("GET / HTTP/1.1\r\nHost: www.partner.example:8443\r\n\r\n");
        QByteArray answer;
        while (!answer.endsWith("secret") && socket.waitForReadyRead(4000))
            answer += socket.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.toStdString();
        ASSERT_EQ(web.requests().size(), 1);
        EXPECT_EQ(web.requests()[0]["url"].toString(), u"https://www.partner.example:8443/"_s);
    }
}

TEST(SimWebProcess, SystemProxySendsTrafficThroughIt) {
    const QByteArray before = qgetenv("http_proxy");
    qputenv("no_proxy", "*");
    qputenv("https_proxy", "http://127.0.0.1:1");
    qputenv("CORVANE_EXTRA_CA_CERTS", "/nowhere.pem");
    {
        SimWeb web(parseScenario(R"({"sites": {"www.partner.example": {"pages": {
            "/": {"body": "through the proxy"}}}}})"),
                   SimWeb::Tls::On);
        web.useAsSystemProxy();
        EXPECT_EQ(qgetenv("http_proxy"), web.proxyUrl().toUtf8());
        EXPECT_EQ(qgetenv("https_proxy"), web.proxyUrl().toUtf8());
        EXPECT_EQ(qgetenv("CORVANE_EXTRA_CA_CERTS"), web.authorityFile().toUtf8());
        EXPECT_FALSE(qEnvironmentVariableIsSet("no_proxy"));

        QNetworkProxyFactory::setUseSystemConfiguration(true);
        QNetworkAccessManager manager;
        const Transfer page = fetch(manager, u"http://www.partner.example/"_s);
        // The test authority, trusted here by hand, signed the tunnel's certificate.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        trusting.setCaCertificates(QSslCertificate::fromPath(web.authorityFile()));
        QSslConfiguration::setDefaultConfiguration(trusting);
        const Transfer securePage = fetch(manager, u"https://www.partner.example/"_s);
        QSslConfiguration::setDefaultConfiguration(original);
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(page.body, "through the proxy");
        EXPECT_EQ(securePage.status, 200) << int(securePage.error);
        EXPECT_EQ(securePage.body, "through the proxy");
        QStringList urls;
        for (const QJsonObject& request : web.requests())
            urls << request["url"].toString();
        EXPECT_EQ(urls, (QStringList{u"http://www.partner.example/"_s,
                                     u"https://www.partner.example/"_s}));
    }
    EXPECT_EQ(qgetenv("http_proxy"), before);
    EXPECT_EQ(qgetenv("no_proxy"), "*");
    EXPECT_EQ(qgetenv("https_proxy"), "http://127.0.0.1:1");
    EXPECT_EQ(qgetenv("CORVANE_EXTRA_CA_CERTS"), "/nowhere.pem");
    qunsetenv("no_proxy");
    qunsetenv("https_proxy");
    qunsetenv("CORVANE_EXTRA_CA_CERTS");
}

} // namespace
