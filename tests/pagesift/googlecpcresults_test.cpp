#include "pagefixtures.h"
#include "pagesift/collections.h"
#include "qtprinters.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;
using namespace pagefixtures;

namespace {

QStringList describeRows(const pagesift::GoogleCPCResults& results) {
    QStringList rows;
    for (pagesift::Long i = 1; i <= results.Count(); ++i) {
        const auto item = results.Items(i);
        rows << u"%1 | %2 | %3"_s.arg(item->Keyword).arg(item->Clicks).arg(item->CPC);
    }
    return rows;
}

class GoogleCPCResultsTest : public LogFolderTest {};

TEST_F(GoogleCPCResultsTest, ReadsEveryRowAfterTheHeading) {
    const struct {
        const char* fixture;
        bool parsed;
        QString details;
        QStringList rows; // Keyword | Clicks | CPC
    } cases[] = {
        // Clicks shown as "&lt; 0.1" and 0.15 count as 0.1, 0.2 stays; a dollar sign and
        // thousands separators are read; the keyword is trimmed.
        {"full.html",
         true,
         u""_s,
         {u"blue widgets | 0.1 | 0.05"_s, u"cheap blue widgets | 0.1 | 0.1"_s,
          u"widget repair | 0.2 | 0.25"_s, u"widgets | 1234.5 | 1005.5"_s}},
        {"heading_only.html", true, u""_s, {}},
        // The rows before a fault stay; the fault is its description alone.
        {"short_row.html", false, u"Subscript out of range"_s, {u"widget polish | 3 | 0.4"_s}},
        {"bad_cpc.html", false, u"Type mismatch"_s, {u"widget polish | 3 | 0.4"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        QString html = Fixture(u"cpc"_s, QString::fromLatin1(c.fixture));
        const QString original = html;
        pagesift::GoogleCPCResults results;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        EXPECT_EQ(results.ParseFromHTML(html), c.parsed);

        EXPECT_EQ(results.ParseErrorDetails(), c.details);
        EXPECT_EQ(describeRows(results), c.rows);
        for (pagesift::Long i = 1; i <= results.Count(); ++i) {
            const QDateTime dated = results.Items(i)->DataDate.ToDateTime();
            EXPECT_GE(dated, before);
            EXPECT_LE(dated, QDateTime::currentDateTime().addSecs(1));
        }
        EXPECT_EQ(html, original);
        EXPECT_TRUE(logFiles().isEmpty()); // no log, failure or not
    }
}

TEST_F(GoogleCPCResultsTest, EachParseAppends) {
    QString html = Fixture(u"cpc"_s, u"full.html"_s);
    pagesift::GoogleCPCResults results;
    ASSERT_TRUE(results.ParseFromHTML(html));
    ASSERT_TRUE(results.ParseFromHTML(html));

    EXPECT_EQ(results.Count(), 8);
    EXPECT_EQ(describeRows(results).mid(4), describeRows(results).mid(0, 4));
    // Dated at parse time, so the latest is an item of the second parse.
    const auto latest = results.MostRecentItem();
    EXPECT_NE(latest->Keyword, u"N/A"_s);
    EXPECT_GE(latest->DataDate, results.Items(5)->DataDate);

    // A failed parse after a good one keeps the good rows and its own first row.
    QString failing = Fixture(u"cpc"_s, u"bad_cpc.html"_s);
    EXPECT_FALSE(results.ParseFromHTML(failing));
    EXPECT_EQ(results.Count(), 9);
    EXPECT_TRUE(results.ParseFromHTML(html));
    EXPECT_EQ(results.ParseErrorDetails(), u""_s);
}

} // namespace
