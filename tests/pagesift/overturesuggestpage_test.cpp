#include "pagefixtures.h"
#include "pagesift/overturesuggestpage.h"
#include "qtprinters.h"

using namespace Qt::Literals::StringLiterals;
using namespace pagefixtures;

namespace {

const QString kIncomplete = u"Incomplete Overture data!"_s;
const QString kNoMarker = u"Page data does not appear to be contain overture suggestion data! - "
                          u"/d/searchinventory not found in HTML"_s;

QString fault(const QString& description) {
    return u"OvertureSuggestion ParseFromHTML Error -> "_s + description;
}

// What a fresh page object holds after parsing one fixture from host "dc1.example".
struct OvertureCase {
    const char* fixture;
    bool parsed;
    QString details;
    QString originalSearchTerm;
    QString dataDate;
    bool originalTermFound;
    pagesift::Long originalTermSearches;
    QStringList terms; // SearchCount | Keyword | DataCenter | DataDate
};

void PrintTo(const OvertureCase& c, std::ostream* os) {
    *os << c.fixture;
}

class OvertureTest : public LogFolderTest, public testing::WithParamInterface<OvertureCase> {
protected:
    QByteArray log() const { return logBytes(u"overtureparse.log"_s); }
};

const std::vector<OvertureCase> kCases = {
    // The asked term's own shaded row comes first and gives its count; the plain rows
    // after it do not change that count.
    {"full.html",
     true,
     u""_s,
     u"blue widgets"_s,
     u"January 2005"_s,
     true,
     12345,
     {u"12345 | blue widgets | dc1.example | 2005-01-01"_s,
      u"8765 | blue widgets for sale | dc1.example | 2005-01-01"_s,
      u"4321 | widgets | dc1.example | 2005-01-01"_s,
      u"120 | cheap blue widgets | dc1.example | 2005-01-01"_s}},
    // Without a shaded row the first term of at least as many words gives the count, and
    // a later term of fewer words overwrites it.
    {"no_shaded.html",
     true,
     u""_s,
     u"blue widgets"_s,
     u"March 2005"_s,
     true,
     300,
     {u"500 | widgets | dc1.example | 2005-03-01"_s,
      u"800 | blue widgets for sale | dc1.example | 2005-03-01"_s,
      u"300 | widget | dc1.example | 2005-03-01"_s,
      u"200 | big blue widgets | dc1.example | 2005-03-01"_s}},
    {"empty_table.html", true, u""_s, u"zzqxw"_s, u"January 2005"_s, false, 0, {}},
    {"no_marker.html", false, kNoMarker, u""_s, u""_s, false, 0, {}},
    {"trailing_shaded.html",
     false,
     kIncomplete,
     u"blue widgets"_s,
     u"January 2005"_s,
     true,
     12345,
     {u"12345 | blue widgets | dc1.example | 2005-01-01"_s}},
    {"bad_count.html",
     false,
     fault(u"Type mismatch"_s),
     u"blue widgets"_s,
     u"January 2005"_s,
     true,
     8765,
     {u"8765 | blue widgets for sale | dc1.example | 2005-01-01"_s}},
    // A term cell shorter than the four characters cut from its end.
    {"short_term.html",
     false,
     fault(u"Invalid procedure call or argument"_s),
     u"ab"_s,
     u"January 2005"_s,
     false,
     0,
     {}},
    // No date line: the empty date does not convert for the first item.
    {"no_date_line.html", false, fault(u"Type mismatch"_s), u"blue widgets"_s, u""_s, false, 0, {}},
};

TEST_P(OvertureTest, ParsesFixture) {
    const OvertureCase& expected = GetParam();
    const QByteArray bytes = FixtureBytes(u"overture"_s, QString::fromLatin1(expected.fixture));
    pagesift::OvertureSuggestPage page;

    EXPECT_EQ(page.ParseFromHTML(QString::fromUtf8(bytes), u"dc1.example"_s), expected.parsed);

    EXPECT_EQ(page.ParseErrorDetails(), expected.details);
    EXPECT_EQ(page.OriginalSearchTerm, expected.originalSearchTerm);
    EXPECT_EQ(page.DataDate, expected.dataDate);
    EXPECT_EQ(page.OriginalTermFound, expected.originalTermFound);
    EXPECT_EQ(page.OriginalTermSearches, expected.originalTermSearches);
    EXPECT_EQ(DescribeAll(*page.SuggestedTerms()), expected.terms);
    EXPECT_EQ(page.DataCenter, u""_s);
    // Every failure writes the page, complete or not.
    EXPECT_EQ(log(), expected.parsed ? QByteArray("(no log)") : bytes + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Pages, OvertureTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OvertureCase>& param) {
                             std::string name = param.param.fixture;
                             return name.erase(name.find('.'));
                         });

TEST_F(OvertureTest, FoundTermAndDateCarryToTheNextParse) {
    pagesift::OvertureSuggestPage page;
    ASSERT_TRUE(page.ParseFromHTML(Fixture(u"overture"_s, u"full.html"_s)));
    const auto firstTerms = page.SuggestedTerms();

    // A page without a date line dates its items with the earlier page's date, and its
    // terms no longer set the asked term's count, already recorded.
    EXPECT_TRUE(page.ParseFromHTML(Fixture(u"overture"_s, u"no_date_line.html"_s)));
    EXPECT_EQ(page.DataDate, u"January 2005"_s);
    EXPECT_TRUE(page.OriginalTermFound);
    EXPECT_EQ(page.OriginalTermSearches, 12345);
    EXPECT_EQ(DescribeAll(*page.SuggestedTerms()),
              QStringList{u"70 | blue widget kits | inventory.overture.com | 2005-01-01"_s});

    // Each parse makes a new list: the one taken before keeps its items.
    EXPECT_NE(page.SuggestedTerms(), firstTerms);
    EXPECT_EQ(firstTerms->Count(), 4);

    // A failure keeps what it found before; the list of the failing parse is new.
    EXPECT_FALSE(page.ParseFromHTML(Fixture(u"overture"_s, u"no_marker.html"_s)));
    EXPECT_EQ(page.SuggestedTerms()->Count(), 0);
    EXPECT_EQ(page.OriginalSearchTerm, u"blue widgets"_s);
    EXPECT_TRUE(page.OriginalTermFound);
}

TEST_F(OvertureTest, MostRecentTermIsTheFirstUnlessDatedAtTheSentinel) {
    const struct {
        const char* fixture;
        QString keyword;
    } cases[] = {{"full.html", u"blue widgets"_s}, {"dated_1990.html", u"N/A"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        pagesift::OvertureSuggestPage page;
        ASSERT_TRUE(page.ParseFromHTML(Fixture(u"overture"_s, QString::fromLatin1(c.fixture))));
        EXPECT_GT(page.SuggestedTerms()->Count(), 1);
        EXPECT_EQ(page.SuggestedTerms()->MostRecentItem()->Keyword, c.keyword);
    }
}

TEST_F(OvertureTest, LogThatCannotBeWrittenReachesTheCaller) {
    QFile blocker(QDir(folder()).filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    pagesift::SetAppPath(blocker.fileName());

    pagesift::OvertureSuggestPage page;
    EXPECT_THROW(page.ParseFromHTML(Fixture(u"overture"_s, u"no_marker.html"_s)),
                 pagesift::LogWriteError);
}

} // namespace
