#include "pagesift/msnsearchpage.h"
#include "qtprinters.h"
#include "searchpagecase.h"

using namespace Qt::Literals::StringLiterals;
using namespace pagefixtures;

namespace {

const QString kLog = u"/MSNparse.log"_s;

class MSNPageTest : public LogFolderTest, public testing::WithParamInterface<SearchPageCase> {};

const std::vector<SearchPageCase> kCases = {
    // The first page (its start is 1 whatever "first=" says); two top ads, two sponsored
    // sites, the first with a local line that runs to the end of its piece; dates after
    // an address with slashes, an impossible date passed over, none at all.
    {"full.html",
     true,
     u""_s,
     u"blue widgets"_s,
     12345,
     1,
     {u"The Blue Widget Society | Everything about blue widgets. | http://www.bluewidgets.org/ | "
      u"2005-05-12 | 1"_s,
      u"Widget News | This month&#39;s widgets. | http://www.widgetnews.com/blue.html | undated | 2"_s,
      u"Widget Forum | (No Description) | http://www.widgetforum.net/ | 2004-02-29 | 3"_s},
     {u"Blue Widget Depot | Every shade in blue & more | www.bluedepot.com | "
      u"http://www.bluedepot.com/ | 1"_s,
      u"Widget Barn | Widgets from the farm | www.widgetbarn.com | http://www.widgetbarn.com/ | 2"_s},
     {u"Acme Widgets | Quality widgets since 1950 |  | www.acmewidgets.com | "
      u"http://www.acmewidgets.com/ | Springfield, IL</li>\n<li> | 1"_s,
      u"No Title | Broken widget? |  | www.fixmywidget.com | http://www.fixmywidget.com/ |  | 2"_s}},
    // A later page: the start from the first "first=", the results from the other block.
    {"page2.html",
     true,
     u""_s,
     u"widget polish"_s,
     1230,
     11,
     {u"Shiny Widgets | Polish for every widget. | http://www.shinywidgets.com/ | 2004-04-02 | 11"_s,
      u"Widget Wax | Wax, not polish. | http://www.widgetwax.com/ | undated | 12"_s},
     {},
     {}},
    // Dates with list tags around and inside: an item end inside the date is taken out,
    // spaces around are trimmed, a list end made by taking an item end out goes too, and
    // tags in capitals are not list tags.
    {"dates.html",
     true,
     u""_s,
     u"dated widgets"_s,
     40,
     1,
     {u"Split Date | A date cut by a closing tag. | http://www.split.com/ | 2005-05-12 | 1"_s,
      u"Spaced Date | Spaces around. | http://www.spaced.com/ | 2004-06-07 | 2"_s,
      u"Joined Tag | A list end made by taking an item end out. | http://www.joined.com/ | "
      u"2009-09-09 | 3"_s,
      u"Upper Case | Tags in capitals stay. | http://www.upper.com/ | undated | 4"_s},
     {},
     {}},
    {"no_match.html", true, u""_s, u"zzqxw widgets"_s, 0, 0, {}, {}, {}},
    {"fail_start.html",
     false,
     u"Unable to parse starting result number!"_s,
     u"widget starts"_s,
     2000,
     0,
     {},
     {},
     {}},
    {"fail_adword_url_line.html",
     false,
     u"Unable to parse AdWord URL Line!"_s,
     u"widget links"_s,
     700,
     1,
     {},
     {},
     {u"Link Widgets | Widgets that link |  | www.linkwidgets.com | http://www.linkwidgets.com/ "
      u"|  | 1"_s}},
    {"fail_no_results_block.html",
     false,
     u"Unable to find regular MSN search results block..."_s,
     u"widget ends"_s,
     1,
     1,
     {},
     {},
     {}},
    {"huge_start.html",
     false,
     u"ParseMSNPage() Error -> Overflow -> {log}"_s,
     u"endless widgets"_s,
     100000000000.0,
     99999999999.0,
     {},
     {},
     {}},
};

TEST_P(MSNPageTest, ParsesFixture) {
    CheckSearchPage<pagesift::MSNSearchPage>(
        GetParam(), u"msn"_s, kLog, folder(),
        [](pagesift::MSNSearchPage& page, const QString& html) {
            return page.ParseFromHTML(html);
        });
}

INSTANTIATE_TEST_SUITE_P(Pages, MSNPageTest, testing::ValuesIn(kCases), CaseName);

} // namespace
