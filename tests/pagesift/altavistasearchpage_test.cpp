/*
 * Checks the AltaVista results-page parser against fixture pages. Each case pairs a fixture with
 * an optional starting result, and the parse call uses the one-argument ParseFromHTML when there
 * is none and the two-argument form otherwise. Every case goes through CheckSearchPage with the
 * Google log name, because failures here land in googleparse.log and carry the Google error
 * prefix. A separate test alternates failures of the two parsers to show that one log file holds
 * whichever page failed last.
 */
#include "pagesift/altavistasearchpage.h"
#include "pagesift/googlesearchpage.h"
#include "qtprinters.h"
#include "searchpagecase.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace pagefixtures;

namespace {

// The Google parser's log name, which CheckSearchPage is told to inspect. The AltaVista parser has
// no log of its own in these cases.
const QString kLog = u"/googleparse.log"_s;

struct AltavistaCase {
    SearchPageCase page;
    std::optional<pagesift::Long> start; // the caller's starting result, none for the default
};

// Lets gtest print a case as its fixture and start, for example "full.html from 21", instead of
// raw bytes.
void PrintTo(const AltavistaCase& c, std::ostream* os) {
    *os << c.page.fixture << " from " << (c.start ? std::to_string(*c.start) : "default");
}

class AltavistaPageTest : public LogFolderTest,
                          public testing::WithParamInterface<AltavistaCase> {};

// Builds the three organic results of full.html, numbered from first. For example, fullResults(21)
// numbers them 21, 22 and 23. The Wikipedia address keeps its "%3A" undecoded.
QStringList fullResults(qint64 first) {
    return {
        u"The Blue Widget Society | Everything about blue widgets. | http://www.bluewidgets.org/ "
        u"| undated | %1"_s.arg(first),
        u"Widget - Wikipedia | (No Description) | http%3A//en.wikipedia.org/wiki/Widget | "
        u"undated | %1"_s.arg(first + 1),
        u"Widget Forum | Member reports. | http://www.widgetforum.net/ | undated | %1"_s.arg(first +
                                                                                             2)};
}

// Two ads that full.html yields whatever start is given. The first ad's text keeps its "&".
const QStringList kFullAds = {
    u"Blue Widget Depot | Every shade of blue & more | www.bluedepot.com | "
    u"http://www.bluedepot.com/ "
    u"| 1"_s,
    u"Widget Barn | Widgets from the farm | www.widgetbarn.com | http://www.widgetbarn.com/ | 2"_s};

// Traces of the starting result through full.html: no start gives results numbered from 1 with
// start 1. A start of 21 numbers them from 21. A start of 0 is reported as 0, but the results
// still count from 1. For no_match.html, a start of 5 comes back as 0. In the last case, the first
// result takes 2147483647 and the next number would pass the largest Long, so one result and both
// ads stay.
const std::vector<AltavistaCase> kCases = {
    // Ads of either letter case; "%3A" stays, "%3a" does not.
    {{"full.html", true, u""_s, u"blue widgets"_s, 1234, 1, fullResults(1), kFullAds, {}},
     std::nullopt},
    {{"full.html", true, u""_s, u"blue widgets"_s, 1234, 21, fullResults(21), kFullAds, {}}, 21},
    {{"full.html", true, u""_s, u"blue widgets"_s, 1234, 0, fullResults(1), kFullAds, {}}, 0},
    {{"of_total.html",
      true,
      u""_s,
      u"purple widgets"_s,
      1,
      1,
      {u"The Purple Widget | Rare and purple. | http://www.purplewidget.com/ | undated | 1"_s},
      {},
      {}},
     std::nullopt},
    {{"no_match.html", true, u""_s, u"zzqxw widgets"_s, 0, 0, {}, {}, {}}, 5},
    // Ads alone are not a results page; the failure goes to the Google log.
    {{"ads_only.html",
      false,
      u"Unable to find regular google search results block..."_s,
      u"widget ends"_s,
      12,
      1,
      {},
      {u"End Widgets | The last widget you need | www.endwidgets.com | http://www.endwidgets.com/ "
       u"| 1"_s},
      {}},
     std::nullopt},
    {{"fail_total.html",
      false,
      u"Unable to Parse Total Results Count!"_s,
      u"widget counts"_s,
      0,
      0,
      {},
      {},
      {}},
     std::nullopt},
    {{"fail_ad_title.html",
      false,
      u"Unable to parse page Ad Title!"_s,
      u"widget ads"_s,
      300,
      1,
      {},
      {},
      {}},
     std::nullopt},
    // Numbering past the largest Long is a fault, reported with the Google prefix.
    {{"full.html",
      false,
      u"ParseGooglePage() Error -> Overflow -> {log}"_s,
      u"blue widgets"_s,
      1234,
      2147483647,
      fullResults(2147483647).mid(0, 1),
      kFullAds,
      {}},
     2147483647},
};

TEST_P(AltavistaPageTest, ParsesFixture) {
    const AltavistaCase& c = GetParam();
    CheckSearchPage<pagesift::AltavistaSearchpage>(
        c.page, u"altavista"_s, kLog, folder(),
        [&](pagesift::AltavistaSearchpage& page, const QString& html) {
            // Passing nothing when the case has no start exercises the parser's own default rather
            // than an explicit 1.
            return c.start ? page.ParseFromHTML(html, *c.start) : page.ParseFromHTML(html);
        });
}

// The name is the fixture up to its first dot plus the case index, for example "full_2". The index
// keeps the name unique because full.html appears four times.
INSTANTIATE_TEST_SUITE_P(Pages, AltavistaPageTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AltavistaCase>& param) {
                             std::string name = param.param.page.fixture;
                             name.erase(name.find('.'));
                             return name + "_" + std::to_string(param.index);
                         });

// The two parsers share one log: it holds the page of whichever failed last.
TEST_F(AltavistaPageTest, SharesTheGoogleLog) {
    const QString altavista = Fixture(u"altavista"_s, u"fail_total.html"_s);
    const QString google = u"<html><title></title></html>"_s;
    pagesift::AltavistaSearchpage altavistaPage;
    pagesift::GoogleSearchPage googlePage;

    EXPECT_FALSE(googlePage.ParseFromHTML(google));
    EXPECT_FALSE(altavistaPage.ParseFromHTML(altavista));
    // The AltaVista page, followed by CRLF, has replaced the Google page that failed just before
    // it.
    EXPECT_EQ(logBytes(u"googleparse.log"_s), altavista.toUtf8() + "\r\n");

    EXPECT_FALSE(googlePage.ParseFromHTML(google));
    // A second Google failure overwrites the log again instead of appending to it.
    EXPECT_EQ(logBytes(u"googleparse.log"_s), google.toUtf8() + "\r\n");
    // Only one log file exists in the folder, shared by both parsers.
    EXPECT_EQ(logFiles(), QStringList{u"googleparse.log"_s});
}

} // namespace
