#include "pagesift/yahoosearchpage.h"
#include "qtprinters.h"
#include "searchpagecase.h"

using namespace Qt::Literals::StringLiterals;
using namespace pagefixtures;

namespace {

const QString kLog = u"/yahooparse.log"_s;

class YahooPageTest : public LogFolderTest, public testing::WithParamInterface<SearchPageCase> {};

const std::vector<SearchPageCase> kCases = {
    // Two top ads, two sponsored links (one untitled, its address taken from after its
    // text line), and results with "%3a" and "%3A", a "(PDF)" without link text, a
    // redirect link and no description.
    {"full.html",
     true,
     u""_s,
     u"blue widgets"_s,
     1234567,
     1,
     {u"The Blue Widget Society | Everything about blue widgets, from coatings to collecting. | "
      u"http://www.bluewidgets.org/ | 1"_s,
      u"Widget - Wikipedia | A widget is a small gadget. | http://en.wikipedia.org/wiki/Widget | 2"_s,
      u"[PDF File] | Blue widget data sheet. | http://www.widgetlab.com/sheet.pdf | 3"_s,
      u"Widget Forum | (No Description) | http://www.widgetforum.net/ | 4"_s},
     {u"Blue Widget Depot | Every shade of blue & more | www.bluedepot.com | "
      u"http://www.bluedepot.com/landing | 1"_s,
      u"Widget Barn | Widgets from the farm to your door | www.widgetbarn.com | "
      u"http://www.widgetbarn.com/ | 2"_s},
     {u"Acme Widgets | Quality widgets since 1950 |  | www.acmewidgets.com | www.acmewidgets.com/ |  | 1"_s,
      u"No Title | Bob's hand-made widgets |  | bobswidgets.com | www.bobswidgets.com "
      u"<em>bobswidgets.com</em> |  | 2"_s}},
    // The other results block; the weather box takes place 1, the next result counts from
    // the page's start.
    {"weather_start11.html",
     true,
     u""_s,
     u"weather springfield"_s,
     2140000,
     11,
     {u"Local Weather Report | Local Weather Report | N/A | 1"_s,
      u"Springfield Weather Centre | Local forecasts and radar. | "
      u"http://www.springfieldweather.com/ | 12"_s,
      u"National Weather Service | (No Description) | http://www.nws.example.gov/spi/ | 13"_s},
     {},
     {}},
    // Understood without "</html>".
    {"no_match.html", true, u""_s, u"zzqxw widgets"_s, 0, 0, {}, {}, {}},
    // Google's form of the count is not Yahoo's.
    {"google_total.html",
     false,
     u"Unable to Parse Total Results Count!"_s,
     u"purple widgets"_s,
     0,
     0,
     {},
     {},
     {}},
    {"fail_start.html",
     false,
     u"Unable to parse starting result number!"_s,
     u"widget starts"_s,
     2000,
     0,
     {},
     {},
     {}},
    {"fail_adword_line1.html",
     false,
     u"Unable to parse yahoo AdWord Line 1!"_s,
     u"widget links"_s,
     700,
     1,
     {},
     {},
     {u"Link Widgets | Widgets that link |  | www.linkwidgets.com | www.linkwidgets.com/ |  | 1"_s}},
    {"fail_no_results_block.html",
     false,
     u"Unable to find regular yahoo search results block..."_s,
     u"widget ends"_s,
     1,
     1,
     {},
     {u"End Widgets | The last widget you need | www.endwidgets.com | http://www.endwidgets.com/ | 1"_s},
     {}},
    // "[PDF]" is Google's marker, not Yahoo's: the untitled second result fails.
    {"pdf_bracket.html",
     false,
     u"Unable to parse regular results Title!"_s,
     u"widget reports"_s,
     5210,
     1,
     {u"Widget Lab Annual Report | Sales rose. | http://www.widgetlab.com/report.html | 1"_s},
     {},
     {}},
    {"weather_only.html",
     false,
     u"ParseyahooPage() Error -> Subscript out of range -> {log}"_s,
     u"weather smalltown"_s,
     1,
     1,
     {u"Local Weather Report | Local Weather Report | N/A | 1"_s},
     {},
     {}},
};

TEST_P(YahooPageTest, ParsesFixture) {
    CheckSearchPage<pagesift::YahooSearchpage>(
        GetParam(), u"yahoo"_s, kLog, folder(),
        [](pagesift::YahooSearchpage& page, const QString& html) {
            return page.ParseFromHTML(html);
        });
}

INSTANTIATE_TEST_SUITE_P(Pages, YahooPageTest, testing::ValuesIn(kCases), CaseName);

TEST_F(YahooPageTest, IncompletePageReportsItsEndNotItsFailure) {
    QString html = Fixture(u"yahoo"_s, u"google_total.html"_s);
    html.remove(u"</html>"_s);
    pagesift::YahooSearchpage page;

    EXPECT_FALSE(page.ParseFromHTML(html));

    EXPECT_EQ(page.ParseErrorDetails(), u"Incomplete HTML"_s);
    EXPECT_TRUE(logFiles().isEmpty());
}

} // namespace
