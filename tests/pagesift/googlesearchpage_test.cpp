/*
 * Tests GoogleSearchPage::ParseFromHTML against fixture pages from GOOGLE_FIXTURES. It checks the
 * search term, the total and starting result counts, the Results, PageAds and AdWords lists,
 * ParseErrorDetails and googleparse.log. Each PageCase runs on a fresh page object, and expected
 * items are compared as one " | "-joined line per item, so a mismatch shows the whole item.
 * Further tests cover what one object keeps between parses, lists the caller has nulled, and the
 * log. The log is written only for failed pages that end in "</html>", it is overwritten each
 * time, and it is thrown as LogWriteError when it can't be written.
 */
#include "pagefixtures.h"
#include "pagesift/failurelog.h"
#include "pagesift/googlesearchpage.h"
#include "qtprinters.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

using namespace Qt::Literals::StringLiterals;

using pagesift::Date;
using pagesift::GoogleAdWordItem;
using pagesift::GooglePageAdItem;
using pagesift::GoogleResultItem;
using pagesift::GoogleSearchPage;
using pagesift::Long;

namespace {

// ---- Fixture pages ----------------------------------------------------------------------

QByteArray fixtureBytes(const QString& name) {
    QFile file(QStringLiteral(GOOGLE_FIXTURES) + u'/' + name);
    // ADD_FAILURE rather than an ASSERT lets the helper still return a value. The empty page it
    // returns then fails the later checks.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read fixture " << name.toStdString();
        return {};
    }
    return file.readAll();
}

QString fixture(const QString& name) {
    // Fixtures are decoded as UTF-8, so pages with "é" compare correctly.
    return QString::fromUtf8(fixtureBytes(name));
}

// ---- Expected items ---------------------------------------------------------------------

Date on(int year, int month, int day) {
    return Date::FromDate(QDate(year, month, day));
}

// A default Date means undated, and describe prints it as "undated".
GoogleResultItem result(Long position, const QString& url, const QString& title,
                        const QString& text, Date updated = {}) {
    GoogleResultItem item;
    item.Position = position;
    item.URL = url;
    item.Title = title;
    item.Text = text;
    item.UpdatedDate = updated;
    return item;
}

GoogleResultItem weatherReport() {
    // The weather box always takes position 1, with "N/A" as its address and its title repeated as
    // its text.
    return result(1, u"N/A"_s, u"Local Weather Report"_s, u"Local Weather Report"_s);
}

GooglePageAdItem pageAd(Long position, const QString& destination, const QString& title,
                        const QString& urlLine, const QString& text) {
    GooglePageAdItem item;
    item.Position = position;
    item.DestinationURL = destination;
    item.Title = title;
    item.URLLine = urlLine;
    item.Text = text;
    return item;
}

GoogleAdWordItem adWord(Long position, const QString& destination, const QString& title,
                        const QString& line1, const QString& line2, const QString& urlLine,
                        const QString& localInfo = {}) {
    GoogleAdWordItem item;
    item.Position = position;
    item.DestinationURL = destination;
    item.Title = title;
    item.TextLine1 = line1;
    item.TextLine2 = line2;
    item.URLLine = urlLine;
    item.LocalInfo = localInfo;
    return item;
}

// Every field of an item on one line, so that a mismatch shows the whole item.
QString dateText(Date date) {
    // A default Date is the marker for no date.
    if (date == Date{})
        return u"undated"_s;
    // Prints the day count and its ISO date together, for example "37991 (2004-01-05)", so an
    // off-by-one day is easy to read.
    return QString::number(date.value) + u" ("_s + date.ToDateTime().date().toString(Qt::ISODate) +
           u')';
}

QString describe(const GoogleResultItem& item) {
    return QStringList{QString::number(item.Position), item.URL, item.Title, item.Text,
                       dateText(item.UpdatedDate)}
        .join(u" | ");
}

QString describe(const GooglePageAdItem& item) {
    return QStringList{QString::number(item.Position), item.DestinationURL, item.Title,
                       item.URLLine, item.Text}
        .join(u" | ");
}

QString describe(const GoogleAdWordItem& item) {
    return QStringList{QString::number(item.Position),
                       item.DestinationURL,
                       item.Title,
                       item.TextLine1,
                       item.TextLine2,
                       item.URLLine,
                       item.LocalInfo}
        .join(u" | ");
}

template <typename Item> QStringList describeAll(const std::vector<Item>& items) {
    QStringList lines;
    for (const Item& item : items)
        lines << describe(item);
    return lines;
}

// Reads a pagesift list from 1 to Count. It prints a null entry as "(no item)" instead of
// dereferencing it.
template <typename List> QStringList describeAll(const List& list) {
    QStringList lines;
    for (Long i = 1; i <= list.Count(); ++i) {
        const auto item = list.Items(i);
        lines << (item ? describe(*item) : u"(no item)"_s);
    }
    return lines;
}

// ---- Test fixture -----------------------------------------------------------------------

// Every test writes its parse log into a temporary folder of its own.
class GoogleSearchPageTest : public pagefixtures::LogFolderTest {
protected:
    // The log path as ParseErrorDetails names it after a run-time fault.
    static QString reportedLogPath() {
        // The log path as the parser spells it inside its fault message; the "{log}" placeholders
        // are replaced with it.
        return LogFolderTest::reportedLogPath(u"/googleparse.log"_s);
    }

    bool logExists() const { return logFiles().contains(u"googleparse.log"_s); }

    // The log's bytes exactly as written, with the CRLF the parser adds.
    QByteArray logBytes() const { return LogFolderTest::logBytes(u"googleparse.log"_s); }
};

// ---- One page, one parse ----------------------------------------------------------------

// What a fresh page object holds after parsing one fixture. In `details`, "{log}" stands
// for the log path of the test's folder.
struct PageCase {
    const char* fixture;
    bool parsed;
    QString details;
    QString searchTerm;
    // Kept as double so it compares directly with the page's TotalResults; huge_start needs a
    // value past 32 bits.
    double totalResults;
    double startingResult;
    std::vector<GoogleResultItem> results;
    std::vector<GooglePageAdItem> pageAds;
    std::vector<GoogleAdWordItem> adWords;
};

void PrintTo(const PageCase& pageCase, std::ostream* os) {
    *os << pageCase.fixture;
}

// Faults raised while parsing read as the prefix, the fault description and the log path.
const QString kSubscriptFault = u"ParseGooglePage() Error -> Subscript out of range -> {log}"_s;
const QString kOverflowFault = u"ParseGooglePage() Error -> Overflow -> {log}"_s;

// Traces: start0.html reports start 0, yet its results count from 1. huge_start.html gives
// 99999999999 as its start, beyond Long, so an Overflow fault follows and no result is kept. A
// failing parse keeps whatever came before the failure; for example, third_result_fails keeps two
// results, one ad and one sponsored link. incomplete.html is reported as "Incomplete HTML" in
// place of its own failure.
const std::vector<PageCase> kPageCases = {
    // A whole page: two ads on top, three sponsored links, four results.
    {"full.html",
     true,
     u""_s,
     u"blue widgets"_s,
     1234567,
     1,
     {result(1, u"http://www.bluewidgets.org/"_s, u"The Blue Widget Society"_s,
             u"Everything about blue widgets, from weather-proof coatings to collecting."_s,
             on(2004, 1, 5)),
      result(2, u"http://en.wikipedia.org/wiki/Widget"_s, u"Widget - Wikipedia"_s,
             u"A widget is a small gadget or mechanical device."_s, on(2004, 3, 28)),
      result(3, u"http://www.widgetnews.com/blue.html"_s, u"Widget News: the blue issue"_s,
             u"This month&#39;s widgets are all blue."_s),
      result(4, u"http://www.widgetcraft.co.uk/"_s, u"Widget Craft"_s,
             u"Hand-painted blue widgets."_s, on(2003, 9, 14))},
     {pageAd(1, u"http://www.bluewidgetdepot.com/"_s, u"Blue Widgets Depot"_s,
             u"www.bluewidgetdepot.com"_s, u"Every shade of blue, in stock & ready to ship"_s),
      pageAd(2, u"http://www.widgetbarn.com/blue.html"_s, u"Widget Barn"_s, u"www.widgetbarn.com"_s,
             u"Widgets from the farm to your door"_s)},
     {adWord(1, u"http://www.acmewidgets.com/%3Fsrc%3Dgg"_s, u"Acme Widgets"_s,
             u"Quality widgets since 1950"_s, u"Bulk orders & custom colours"_s,
             u"www.acmewidgets.com"_s),
      adWord(2, u"http://www.bobswidgets.com/"_s, u"Bob's Widget Shop"_s,
             u"Hand-made blue widgets"_s, u"Open Monday to Saturday"_s, u"www.bobswidgets.com"_s,
             u"Springfield, IL"_s),
      adWord(3, u"http://www.widgetwarehouse.net/"_s, u"Widget Warehouse"_s,
             u"Blue widgets at trade prices"_s, u"Next-day delivery"_s,
             u"www.widgetwarehouse.net"_s, u"Serving the Midwest"_s)}},
    // The weather box takes place 1; the results after it keep counting from 2.
    {"weather.html",
     true,
     u""_s,
     u"weather springfield"_s,
     2140000,
     1,
     {weatherReport(),
      result(2, u"http://www.springfieldweather.com/"_s, u"Springfield Weather Centre"_s,
             u"Local forecasts, radar and storm warnings."_s, on(2004, 2, 2)),
      result(3, u"http://www.nws.example.gov/spi/"_s, u"National Weather Service: Springfield"_s,
             u"Current conditions and the seven-day forecast."_s)},
     {},
     {}},
    // A redirect link, an untitled PDF, no description, an indented result, a title after
    // a spaced quote.
    {"organic_links.html",
     true,
     u""_s,
     u"widget reports"_s,
     5210,
     1,
     {result(1, u"http://www.widgetlab.com/report.pdf"_s, u"Widget Lab Annual Report"_s,
             u"Sales of widgets rose again."_s),
      result(2, u"http://www.widgetlab.com/datasheet.pdf"_s, u"[PDF File]"_s,
             u"Blue widget data sheet."_s),
      result(3, u"http://www.widgetforum.net/"_s, u"Widget Forum"_s, u"(No Description)"_s),
      result(4, u"http://www.widgetforum.net/reports/"_s, u"Widget report threads"_s,
             u"Member reports about widgets."_s),
      result(5, u"http://www.widgetguild.org/"_s, u"Widget Guild"_s,
             u"Members directory &amp; reports."_s)},
     {},
     {}},
    // Only the first part of the green line with a comma is read as a date: a plain date;
    // a comma inside the address; a month that does not exist; a date behind a span.
    {"organic_dates.html",
     true,
     u""_s,
     u"widget history"_s,
     880,
     1,
     {result(1, u"http://www.widgetmuseum.org/"_s, u"Widget Museum"_s,
             u"The oldest widgets in the world."_s, on(2003, 12, 31)),
      result(2, u"http://www.widgets.co.uk/a,b.html"_s, u"Widget timeline"_s,
             u"From 1850 to today."_s),
      result(3, u"http://www.widgetz.com/"_s, u"Widgetz history"_s, u"Our story."_s),
      result(4, u"http://www.widgetspan.com/"_s, u"Widget archive"_s, u"Back issues."_s,
             on(2004, 3, 3))},
     {},
     {}},
    // Results numbered from the page's starting result.
    {"start11.html",
     true,
     u""_s,
     u"widget polish"_s,
     1230,
     11,
     {result(11, u"http://www.shinywidgets.com/"_s, u"Shiny Widgets"_s,
             u"Polish for every widget."_s, on(2004, 4, 2)),
      result(12, u"http://www.widgetwax.com/"_s, u"Widget Wax"_s, u"Wax, not polish."_s),
      result(13, u"http://www.polishyourwidget.com/"_s, u"Polish Your Widget"_s, u"A guide."_s)},
     {},
     // The sponsored column ends at the tracking image instead of the advertising link.
     {adWord(1, u"http://www.polishpros.com/"_s, u"Polish Pros"_s, u"Widget polish by the litre"_s,
             u"Trade accounts welcome"_s, u"www.polishpros.com"_s)}},
    {"start0.html",
     true,
     u""_s,
     u"widget zero"_s,
     2,
     0,
     {result(1, u"http://www.zerowidgets.com/"_s, u"Zero Widgets"_s, u"Nothing to see."_s),
      result(2, u"http://www.widgetzero.com/"_s, u"Widget Zero"_s, u"Still nothing."_s)},
     {},
     {}},
    {"total_dots.html",
     true,
     u""_s,
     u"widgets"_s,
     1234567,
     1,
     {result(1, u"http://www.widgets.de/"_s, u"Widgets Deutschland"_s, u"Widgets in Germany."_s)},
     {},
     {}},
    {"total_of_only.html",
     true,
     u""_s,
     u"purple widgets"_s,
     2,
     1,
     {result(1, u"http://www.purplewidget.com/"_s, u"The Purple Widget"_s, u"Rare and purple."_s),
      result(2, u"http://www.widgetcolours.com/purple.html"_s, u"Purple - Widget Colours"_s,
             u"Shades of purple."_s)},
     {},
     {}},
    // Understood although the download stopped before "</html>".
    {"no_match.html", true, u""_s, u"zzqxw widgets"_s, 0, 0, {}, {}, {}},
    // Sponsored links marked "an" and ending at the tracking image; an untitled link.
    {"sponsored_an.html",
     true,
     u""_s,
     u"widget repair"_s,
     45600,
     1,
     {result(1, u"http://www.widgetrepair.org/"_s, u"Widget Repair Guide"_s,
             u"Fix it yourself."_s)},
     {},
     {adWord(1, u"http://www.fixmywidget.com/"_s, u"No Title"_s, u"Broken widget?"_s,
             u"We fix it while you wait"_s, u"www.fixmywidget.com"_s)}},

    // Each detected failure, in the order the parse meets them.
    {"fail_title.html",
     false,
     u"Unable to Parse <title> tag for search term!"_s,
     u""_s,
     0,
     0,
     {},
     {},
     {}},
    {"fail_total.html",
     false,
     u"Unable to Parse Total Results Count!"_s,
     u"café widgets"_s,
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
    {"fail_page_ad_url.html",
     false,
     u"Unable to parse page ad url!"_s,
     u"widget ads"_s,
     300,
     1,
     {},
     {pageAd(1, u"http://www.adwidgets.com/"_s, u"Ad Widgets"_s, u"www.adwidgets.com"_s,
             u"Widgets that advertise"_s)},
     {}},
    {"fail_page_ad_title.html",
     false,
     u"Unable to parse page Ad Title!"_s,
     u"widget ads"_s,
     300,
     1,
     {},
     {},
     {}},
    {"fail_page_ad_display_url.html",
     false,
     u"Unable to parse page Ad Display URL!"_s,
     u"widget ads"_s,
     300,
     1,
     {},
     {},
     {}},
    {"fail_page_ad_text.html",
     false,
     u"Unable to parse page Ad Display Text!"_s,
     u"widget ads"_s,
     300,
     1,
     {},
     {},
     {}},
    {"fail_adword_url.html",
     false,
     u"Unable to parse AdWord Destination URL"_s,
     u"widget links"_s,
     700,
     1,
     {},
     {},
     {adWord(1, u"http://www.linkwidgets.com/"_s, u"Link Widgets"_s, u"Widgets that link"_s,
             u"Chains sold separately"_s, u"www.linkwidgets.com"_s)}},
    {"fail_adword_title.html",
     false,
     u"Unable to parse AdWord Title!"_s,
     u"widget links"_s,
     700,
     1,
     {},
     {},
     {adWord(1, u"http://www.linkwidgets.com/"_s, u"Link Widgets"_s, u"Widgets that link"_s,
             u"Chains sold separately"_s, u"www.linkwidgets.com"_s)}},
    {"fail_adword_line1.html",
     false,
     u"Unable to parse AdWord Line 1!"_s,
     u"widget links"_s,
     700,
     1,
     {},
     {},
     {adWord(1, u"http://www.linkwidgets.com/"_s, u"Link Widgets"_s, u"Widgets that link"_s,
             u"Chains sold separately"_s, u"www.linkwidgets.com"_s)}},
    {"fail_adword_line2.html",
     false,
     u"Unable to parse AdWord Line 2!"_s,
     u"widget links"_s,
     700,
     1,
     {},
     {},
     {adWord(1, u"http://www.linkwidgets.com/"_s, u"Link Widgets"_s, u"Widgets that link"_s,
             u"Chains sold separately"_s, u"www.linkwidgets.com"_s)}},
    {"fail_adword_url_line.html",
     false,
     u"Unable to parse AdWord URL Line!"_s,
     u"widget links"_s,
     700,
     1,
     {},
     {},
     {adWord(1, u"http://www.linkwidgets.com/"_s, u"Link Widgets"_s, u"Widgets that link"_s,
             u"Chains sold separately"_s, u"www.linkwidgets.com"_s)}},
    {"fail_no_results_block.html",
     false,
     u"Unable to find regular google search results block..."_s,
     u"widget ends"_s,
     1,
     1,
     {},
     {pageAd(1, u"http://www.endwidgets.com/"_s, u"End Widgets"_s, u"www.endwidgets.com"_s,
             u"The last widget you need"_s)},
     {}},
    // The third result has no address: the first two and every ad stay.
    {"third_result_fails.html",
     false,
     u"Unable to Parse Regular Results URL!"_s,
     u"widget kits"_s,
     9900,
     1,
     {result(1, u"http://www.widgetkits.com/"_s, u"Widget Kits"_s, u"Kits and parts."_s,
             on(2004, 1, 20)),
      result(2, u"http://www.makeawidget.com/"_s, u"Make a Widget"_s, u"Step by step."_s)},
     {pageAd(1, u"http://www.kitwidgets.com/"_s, u"Kit Widgets"_s, u"www.kitwidgets.com"_s,
             u"Build your own widget"_s)},
     {adWord(1, u"http://www.widgetkitco.com/"_s, u"Widget Kit Co"_s, u"Kits for all ages"_s,
             u"Free instructions"_s, u"www.widgetkitco.com"_s)}},
    {"fail_result_title.html",
     false,
     u"Unable to parse regular results Title!"_s,
     u"widget titles"_s,
     40,
     1,
     {},
     {},
     {}},

    // A download cut short: its own failure is reported as the missing end of the page.
    {"incomplete.html",
     false,
     u"Incomplete HTML"_s,
     u"widget downloads"_s,
     4500,
     21,
     {},
     {pageAd(1, u"http://www.getwidgets.com/"_s, u"Get Widgets"_s, u"www.getwidgets.com"_s,
             u"Download a widget today"_s)},
     {}},

    // Run-time faults.
    {"weather_only.html",
     false,
     kSubscriptFault,
     u"weather smalltown"_s,
     1,
     1,
     {weatherReport()},
     {},
     {}},
    {"huge_start.html",
     false,
     kOverflowFault,
     u"endless widgets"_s,
     100000000000.0,
     99999999999.0,
     {},
     {},
     {}},
};

class GooglePageCaseTest : public GoogleSearchPageTest,
                           public testing::WithParamInterface<PageCase> {};

TEST_P(GooglePageCaseTest, ParsesFixture) {
    const PageCase& expected = GetParam();
    // The raw bytes are kept so the log can be compared byte for byte with the page as sent.
    const QByteArray bytes = fixtureBytes(QString::fromLatin1(expected.fixture));
    GoogleSearchPage page;

    EXPECT_EQ(page.ParseFromHTML(QString::fromUtf8(bytes)), expected.parsed);

    QString details = expected.details;
    // Only the expected text gets the real path; the branch below still tests the raw details.
    details.replace(u"{log}"_s, reportedLogPath());
    EXPECT_EQ(page.ParseErrorDetails(), details);
    EXPECT_EQ(page.SearchTerm, expected.searchTerm);
    EXPECT_EQ(page.TotalResults, expected.totalResults);
    EXPECT_EQ(page.StartingResult, expected.startingResult);
    EXPECT_EQ(describeAll(*page.Results), describeAll(expected.results));
    EXPECT_EQ(describeAll(*page.PageAds), describeAll(expected.pageAds));
    EXPECT_EQ(describeAll(*page.AdWords), describeAll(expected.adWords));

    // Every failure of a complete page leaves that page, as sent, in the log.
    if (!expected.parsed && expected.details != u"Incomplete HTML")
        EXPECT_EQ(logBytes(), bytes + "\r\n");
    else
        EXPECT_FALSE(logExists());
}

// Each test is named after its fixture without the extension, so the fixture names must stay
// unique within kPageCases.
INSTANTIATE_TEST_SUITE_P(Pages, GooglePageCaseTest, testing::ValuesIn(kPageCases),
                         [](const testing::TestParamInfo<PageCase>& param) {
                             std::string name = param.param.fixture;
                             name.erase(name.find('.'));
                             return name;
                         });

// ---- Tiny pages and the end of the page --------------------------------------------------

TEST_F(GoogleSearchPageTest, PageEndCountsFromTheSecondCharacter) {
    // The end tag is found case-insensitively, and only from the second character on. So "</html>"
    // alone is incomplete, while " </HTML>" is complete and fails at the title instead.
    const struct {
        QString html;
        QString details;
        bool logged;
    } cases[] = {
        {u""_s, u"Incomplete HTML"_s, false},
        {u"</html>"_s, u"Incomplete HTML"_s, false},
        {u" </HTML>"_s, u"Unable to Parse <title> tag for search term!"_s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        // Each case starts without a log, so a log left by the previous case can't pass for this
        // one's.
        QFile::remove(QDir(folder()).filePath(u"googleparse.log"_s));
        GoogleSearchPage page;
        EXPECT_FALSE(page.ParseFromHTML(c.html));
        EXPECT_EQ(page.ParseErrorDetails(), c.details);
        // "(no log)" is what logBytes gives when the file is missing.
        EXPECT_EQ(logBytes(), c.logged ? c.html.toUtf8() + "\r\n" : QByteArray("(no log)"));
    }
}

TEST_F(GoogleSearchPageTest, FaultOnAnIncompletePageStillNamesTheLog) {
    QString html = fixture(u"weather_only.html"_s);
    ASSERT_TRUE(html.contains(u"</html>"_s));
    // Removing the end tag turns the page incomplete, so its fault is not logged but still names
    // the log.
    html.remove(u"</html>"_s);

    GoogleSearchPage page;
    EXPECT_FALSE(page.ParseFromHTML(html));

    EXPECT_EQ(page.ParseErrorDetails(),
              u"ParseGooglePage() Error -> Subscript out of range -> "_s + reportedLogPath());
    EXPECT_FALSE(logExists());
}

// ---- What one page object carries from parse to parse -------------------------------------

TEST_F(GoogleSearchPageTest, FailedParseKeepsOlderValuesUntilOverwritten) {
    GoogleSearchPage page;
    // DataDate is set by the caller; no parse below changes it, as the last check shows.
    page.DataDate = on(2004, 6, 1);
    ASSERT_TRUE(page.ParseFromHTML(fixture(u"start11.html"_s)));

    // Fails at the count: the term is new, both counts are the earlier page's.
    EXPECT_FALSE(page.ParseFromHTML(fixture(u"fail_total.html"_s)));
    EXPECT_EQ(page.SearchTerm, u"café widgets"_s);
    EXPECT_EQ(page.TotalResults, 1230);
    EXPECT_EQ(page.StartingResult, 11);
    // Results is emptied when the parse begins, even though this parse fails before reaching any
    // result.
    EXPECT_EQ(page.Results->Count(), 0);

    // Fails at the start: the count is new, the start still the first page's.
    EXPECT_FALSE(page.ParseFromHTML(fixture(u"fail_start.html"_s)));
    EXPECT_EQ(page.ParseErrorDetails(), u"Unable to parse starting result number!"_s);
    EXPECT_EQ(page.SearchTerm, u"widget starts"_s);
    EXPECT_EQ(page.TotalResults, 2000);
    EXPECT_EQ(page.StartingResult, 11);

    // Fails at the title: nothing of this page is taken.
    EXPECT_FALSE(page.ParseFromHTML(fixture(u"fail_title.html"_s)));
    EXPECT_EQ(page.SearchTerm, u"widget starts"_s);
    EXPECT_EQ(page.TotalResults, 2000);

    // A page without matches clears the error and sets the count; the start stays.
    EXPECT_TRUE(page.ParseFromHTML(fixture(u"no_match.html"_s)));
    EXPECT_EQ(page.ParseErrorDetails(), u""_s);
    EXPECT_EQ(page.SearchTerm, u"zzqxw widgets"_s);
    EXPECT_EQ(page.TotalResults, 0);
    EXPECT_EQ(page.StartingResult, 11);

    EXPECT_EQ(page.DataDate, on(2004, 6, 1));
}

TEST_F(GoogleSearchPageTest, EveryParseStartsWithEmptyLists) {
    GoogleSearchPage page;
    ASSERT_TRUE(page.ParseFromHTML(fixture(u"full.html"_s)));
    const auto results = page.Results;

    EXPECT_FALSE(page.ParseFromHTML(fixture(u"fail_page_ad_url.html"_s)));

    // The same list object is kept and emptied, not replaced by a new one.
    EXPECT_EQ(page.Results, results);
    EXPECT_EQ(results->Count(), 0);
    EXPECT_EQ(page.AdWords->Count(), 0);
    // Only the ad parsed before the failing address remains.
    EXPECT_EQ(describeAll(*page.PageAds),
              QStringList{u"1 | http://www.adwidgets.com/ | Ad Widgets | www.adwidgets.com | "
                          u"Widgets that advertise"_s});
}

TEST_F(GoogleSearchPageTest, TopAdsAreSeparateItems) {
    GoogleSearchPage page;
    ASSERT_TRUE(page.ParseFromHTML(fixture(u"full.html"_s)));
    ASSERT_EQ(page.PageAds->Count(), 2);

    // Changing one ad leaves the other untouched, so each ad is an object of its own, with its own
    // position.
    page.PageAds->Items(1)->Title = u"Changed"_s;

    EXPECT_EQ(page.PageAds->Items(1)->Title, u"Changed"_s);
    EXPECT_EQ(page.PageAds->Items(2)->Title, u"Widget Barn"_s);
    EXPECT_EQ(page.PageAds->Items(2)->Position, 2);
}

// The lists are emptied in the order sponsored links, top ads, results; a list the caller
// took away stops the parse there with a fault instead of a crash.
TEST_F(GoogleSearchPageTest, MissingListIsReportedAsAFault) {
    const struct {
        const char* list;
        std::function<void(GoogleSearchPage&)> takeAway;
        Long adWords, pageAds, results; // left from the earlier parse; -1 when taken away
    } cases[] = {
        {"AdWords", [](GoogleSearchPage& p) { p.AdWords = nullptr; }, -1, 2, 4},
        {"PageAds", [](GoogleSearchPage& p) { p.PageAds = nullptr; }, 0, -1, 4},
        {"Results", [](GoogleSearchPage& p) { p.Results = nullptr; }, 0, 0, -1},
    };
    const QString html = fixture(u"full.html"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        GoogleSearchPage page;
        ASSERT_TRUE(page.ParseFromHTML(html));
        c.takeAway(page);

        EXPECT_FALSE(page.ParseFromHTML(html));

        EXPECT_EQ(
            page.ParseErrorDetails(),
            u"ParseGooglePage() Error -> Object variable or With block variable not set -> "_s +
                reportedLogPath());
        // -1 stands for a list that is no longer there.
        const auto count = [](const auto& list) { return list ? list->Count() : Long(-1); };
        EXPECT_EQ(count(page.AdWords), c.adWords);
        EXPECT_EQ(count(page.PageAds), c.pageAds);
        EXPECT_EQ(count(page.Results), c.results);
        // full.html is complete, so the fault logs it.
        EXPECT_EQ(logBytes(), html.toUtf8() + "\r\n");
    }
}

// ---- The log file ------------------------------------------------------------------------

TEST_F(GoogleSearchPageTest, LogHoldsTheLatestFailedCompletePage) {
    GoogleSearchPage page;
    const QByteArray longer = fixtureBytes(u"fail_total.html"_s);
    const QByteArray shorter = fixtureBytes(u"fail_title.html"_s);
    // Writing the longer page first proves that the shorter one replaces the whole file instead of
    // leaving its tail.
    ASSERT_GT(longer.size(), shorter.size());

    EXPECT_FALSE(page.ParseFromHTML(QString::fromUtf8(longer)));
    EXPECT_EQ(logBytes(), longer + "\r\n"); // UTF-8, the "é" as two bytes

    EXPECT_FALSE(page.ParseFromHTML(QString::fromUtf8(shorter)));
    EXPECT_EQ(logBytes(), shorter + "\r\n");

    // Neither an incomplete page nor a success touches it.
    EXPECT_FALSE(page.ParseFromHTML(fixture(u"incomplete.html"_s)));
    EXPECT_TRUE(page.ParseFromHTML(fixture(u"full.html"_s)));
    EXPECT_TRUE(page.ParseFromHTML(fixture(u"no_match.html"_s)));
    EXPECT_EQ(logBytes(), shorter + "\r\n");
}

TEST_F(GoogleSearchPageTest, LogThatCannotBeWrittenReachesTheCaller) {
    GoogleSearchPage page;
    EXPECT_FALSE(page.ParseFromHTML(fixture(u"fail_title.html"_s)));
    const QString earlier = page.ParseErrorDetails();
    ASSERT_EQ(earlier, u"Unable to Parse <title> tag for search term!"_s);

    QFile blocker(QDir(folder()).filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder is placed under a plain file, so the log's folder cannot exist.
    pagesift::SetAppPath(blocker.fileName() + u"/logs"_s);

    EXPECT_THROW(page.ParseFromHTML(fixture(u"fail_total.html"_s)), pagesift::LogWriteError);
    // The throw leaves the previous error details in place.
    EXPECT_EQ(page.ParseErrorDetails(), earlier);
    // The term read before the throw stays on the page.
    EXPECT_EQ(page.SearchTerm, u"café widgets"_s);

    // Failures that write no log still return normally.
    EXPECT_FALSE(page.ParseFromHTML(fixture(u"incomplete.html"_s)));
    EXPECT_EQ(page.ParseErrorDetails(), u"Incomplete HTML"_s);
    QString weatherOnly = fixture(u"weather_only.html"_s);
    weatherOnly.remove(u"</html>"_s);
    EXPECT_FALSE(page.ParseFromHTML(weatherOnly));
    // The fault message still names the log path under the blocked folder, with its doubled slash.
    EXPECT_EQ(page.ParseErrorDetails(), u"ParseGooglePage() Error -> Subscript out of range -> "_s +
                                            blocker.fileName() + u"/logs//googleparse.log"_s);
}

} // namespace
