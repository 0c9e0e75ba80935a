/*
 * Tests the report exporter. Write and WriteRows turn a title and rows into a CSV or HTML file,
 * LinkTarget decides which addresses become links, and FormatForName picks a format from a file
 * name. Most tests write into a fresh temporary folder and either compare the result byte for byte
 * with reference files or search it for fragments. The failure tests check three things:
 * ExportError names the file, nothing is left beside it, and an earlier file survives a write that
 * is cut short.
 */
#include "corvane/report/reportexport.h"
#include "corvane/report/reportmodel.h"
#include "qtprinters.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;
using reportexport::Format;

namespace {

// Returns a text naming the path instead of empty bytes when the file cannot be opened, so a
// missing output shows up by name in the EXPECT_EQ message instead of looking like an empty
// export.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot read " + path.toUtf8() + ")";
    return file.readAll();
}

// Reads a reference file from the folder named by the REPORT_EXPECTED_DIR macro; a missing
// reference yields the readBytes marker text.
QByteArray expected(const char* name) {
    return readBytes(QDir(QStringLiteral(REPORT_EXPECTED_DIR)).filePath(QString::fromLatin1(name)));
}

// The count in each title matches its rows: 0 for the empty cases, 3 for kRows.
const QString kEmptyTitle = u"Results Displayed: 0  Data Collected at: 12/13/26 1:05 AM"_s;
const QString kRowsTitle = u"Results Displayed: 3  Data Collected at: 12/13/26 1:05 AM"_s;

// White, grey, white; one without a Linked On URL and with Links Out not counted.
const std::vector<ReportItem> kRows = {
    {u"Linked"_s, u"http://www.garden-tools.example/"_s, u"4"_s, u"1"_s, u"Links to: spades"_s,
     u"12"_s, u"30"_s, u"87"_s, u"http://www.garden-tools.example/links.html"_s},
    {u"Not Linked"_s, u"http://www.müller-gärten.example/über"_s, u"3"_s, u"7"_s,
     u"Links to: Gärten"_s, u"5"_s, u"No Data"_s, u"42"_s, QString()},
    {u"Linked"_s, u"http://www.seeds.example/"_s, u"0"_s, u"12"_s, u"Links to: seeds"_s, u"0"_s,
     u"3"_s, u"10"_s, u"http://www.seeds.example/partners.htm"_s},
};

// Each test gets its own QTemporaryDir, removed with the fixture; path() joins a file name onto
// it.
class ReportExportTest : public testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QTemporaryDir folder_;
};

// Every case is written twice to the same file, once from a plain vector and once through
// ReportModel's ItemSource, and both results must equal the same reference bytes.
TEST_F(ReportExportTest, WritesEachFormatByteForByte) {
    struct Case {
        const char* expectedFile;
        Format format;
        const QString& title;
        std::vector<ReportItem> items;
    };
    const Case cases[] = {
        {"empty.csv", Format::CommaSeparated, kEmptyTitle, {}},
        {"empty.htm", Format::Html, kEmptyTitle, {}},
        {"rows.csv", Format::CommaSeparated, kRowsTitle, kRows},
        {"rows.htm", Format::Html, kRowsTitle, kRows},
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromLatin1(c.expectedFile));
        reportexport::Write(file, c.format, c.title, c.items);
        EXPECT_EQ(readBytes(file), expected(c.expectedFile)) << c.expectedFile;

        // The same rows read one at a time out of a report's grid.
        ReportModel report;
        report.Load({c.title, {}, c.items}, path(u"report.hvk"_s));
        // WriteRows overwrites the file written just above, so this check also relies on the
        // earlier content being replaced completely.
        reportexport::WriteRows(file, c.format, c.title, report.ItemSource());
        EXPECT_EQ(readBytes(file), expected(c.expectedFile)) << "from a report: " << c.expectedFile;
    }
}

// The HTML export of three rows is longer than the empty CSV that follows, so any leftover tail
// would fail the comparison; the format comes from the argument, not from the .csv name.
TEST_F(ReportExportTest, ReplacesALongerFileOfTheSameName) {
    const QString file = path(u"report.csv"_s);
    reportexport::Write(file, Format::Html, kRowsTitle, kRows);
    reportexport::Write(file, Format::CommaSeparated, kEmptyTitle, {});
    EXPECT_EQ(readBytes(file), expected("empty.csv"));
}

// Each value goes in as the title and as every column of one row, so a column that is
// left out of the encoding shows too.
TEST_F(ReportExportTest, CommaSeparatedValuesAreQuotedAndKeptFromRunningAsFormulas) {
    // Each pair maps an input to the field expected in the file. A comma, quote, CR or LF forces
    // quoting, with inner quotes doubled. A leading =, +, -, @, tab or CR gets an apostrophe,
    // placed inside the quotes when both apply, as the HYPERLINK case shows. Plain numbers such as
    // -5 or -1.5 are left alone, while -5. and -5-3 get the apostrophe; an = further in, as in
    // a=b, changes nothing.
    const std::pair<QString, QByteArray> cases[] = {
        {u"plain text"_s, "plain text"},
        {QString(), ""},
        {u"Müller"_s, "M\xC3\xBCller"},
        {u"a=b"_s, "a=b"},
        {u"a,b"_s, "\"a,b\""},
        {u"say \"hi\""_s, "\"say \"\"hi\"\"\""},
        {u"one\r\ntwo"_s, "\"one\r\ntwo\""},
        {u"one\ntwo"_s, "\"one\ntwo\""},
        {u"=cmd|' /C calc'!A0"_s, "'=cmd|' /C calc'!A0"},
        {u"=HYPERLINK(\"http://x.example\",\"x\")"_s,
         "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"x\"\")\""},
        {u"+1"_s, "'+1"},
        {u"-x"_s, "'-x"},
        {u"-"_s, "'-"},
        {u"-5-3"_s, "'-5-3"},
        {u"-5."_s, "'-5."},
        {u"@SUM(A1)"_s, "'@SUM(A1)"},
        {u"\tx"_s, "'\tx"},
        {u"\rx"_s, "\"'\rx\""},
        {u"-5"_s, "-5"},
        {u"-1.5"_s, "-1.5"},
        {u"12"_s, "12"},
        {u"No Data"_s, "No Data"},
    };
    const QString file = path(u"report.csv"_s);
    for (const auto& [value, field] : cases) {
        // All nine columns hold the value, so any column written without the encoding breaks the
        // expected line.
        const ReportItem row{value, value, value, value, value, value, value, value, value};
        reportexport::Write(file, Format::CommaSeparated, value, {row});
        // The title line is the field alone; the fixed header uses comma-space separators, data
        // fields are joined by bare commas, and every line ends in CRLF.
        const QByteArray fields = QList<QByteArray>(9, field).join(',');
        EXPECT_EQ(readBytes(file),
                  field +
                      "\r\nStatus, URL, Page Rank, Result #, Keyword, Links In, Links Out, "
                      "Score, Note\r\n" +
                      fields + "\r\n")
            << value.toStdString();
    }
}

// Markup, quotes and ampersands sit in the title and in several columns; the whole page is
// compared with hostile.htm, which pins down each escape.
TEST_F(ReportExportTest, HtmlEscapesMarkupInEveryValue) {
    const ReportItem hostile{u"<b>Linked</b>"_s,
                             u"http://a.example/\"><script>alert(1)</script>"_s,
                             u"1"_s,
                             u"2"_s,
                             u"Links to: fish & chips"_s,
                             u"3"_s,
                             u"4"_s,
                             u"5"_s,
                             u"http://b.example/?a=1&b=\"2\""_s};
    const QString file = path(u"report.htm"_s);
    reportexport::Write(file, Format::Html, u"Results <i>Displayed</i>: 1 & more"_s, {hostile});
    EXPECT_EQ(readBytes(file), expected("hostile.htm"));
}

TEST(ReportExportLinkTest, OnlyWebAndMailAddressesBecomeLinks) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"http://www.a.example/"_s, u"http://www.a.example/"_s},
        {u"HTTPS://www.a.example/x"_s, u"HTTPS://www.a.example/x"_s},
        {u"mailto:me@a.example"_s, u"mailto:me@a.example"_s},
        {u"www.mygarden.example"_s, u"http://www.mygarden.example"_s},
        {u"www.a.example:8080/x"_s, u"http://www.a.example:8080/x"_s},
        // A browser drops tab, CR and LF and leading controls, and decodes references.
        {u"java\tscript:alert(1)"_s, std::nullopt},
        {u"java\nscript:alert(1)"_s, std::nullopt},
        {u"java\rscript:alert(1)"_s, std::nullopt},
        {u"\x01javascript:alert(1)"_s, std::nullopt},
        {u"java&#9;script:alert(1)"_s, std::nullopt},
        {u"javascript&colon;alert(1)"_s, std::nullopt},
        {u" \x01http://www.a.example/"_s, u" \x01http://www.a.example/"_s},
        {u"javascript:alert(1)"_s, std::nullopt},
        {u"JavaScript:alert(1)"_s, std::nullopt},
        {u"data:text/html,<script>alert(1)</script>"_s, std::nullopt},
        {u"file:///etc/passwd"_s, std::nullopt},
        {u"ftp://files.example/"_s, std::nullopt},
    };
    for (const auto& [url, target] : cases)
        EXPECT_EQ(reportexport::LinkTarget(url), target) << url.toStdString();
}

TEST_F(ReportExportTest, HtmlLinksOnlySafeAddressesAndDeclaresUtf8) {
    ReportItem script = kRows[0];
    script.URL = u"javascript:alert('x')"_s;
    ReportItem bare = kRows[0];
    bare.URL = u"www.mygarden.example"_s;
    bare.LinkedOn.clear();
    const QString file = path(u"report.htm"_s);
    reportexport::Write(file, Format::Html, kRowsTitle, {script, bare});
    const QByteArray html = readBytes(file);
    EXPECT_TRUE(html.contains(
        "<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"));
    // The script address appears as plain text, followed by &nbsp;, the LinkedOn address and <br>,
    // in the same cell.
    EXPECT_TRUE(html.contains("<font face=\"Arial\">javascript:alert('x')&nbsp;"
                              "http://www.garden-tools.example/links.html<br></font></td>"));
    EXPECT_FALSE(html.contains("href=\"javascript"));
    EXPECT_TRUE(html.contains("<a href=\"http://www.mygarden.example\">www.mygarden.example</a>"
                              "&nbsp;</font></td>"));
}

// Html only when the name ends in htm, ignoring case and with no dot required; .html, no extension
// and an empty name give CommaSeparated.
TEST(ReportExportFormatTest, OnlyANameEndingInHtmIsHtml) {
    const std::pair<QString, Format> cases[] = {
        {u"/home/a/report.htm"_s, Format::Html},
        {u"REPORT.HTM"_s, Format::Html},
        {u"foohtm"_s, Format::Html},
        {u"report.html"_s, Format::CommaSeparated},
        {u"report.csv"_s, Format::CommaSeparated},
        {u"report"_s, Format::CommaSeparated},
        {u"htm.csv"_s, Format::CommaSeparated},
        {QString(), Format::CommaSeparated},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(reportexport::FormatForName(name), format) << name.toStdString();
}

// One name lies under a folder that does not exist, the other is the temporary folder itself; both
// formats must throw.
TEST_F(ReportExportTest, AFileThatCannotBeWrittenFailsNamingIt) {
    const QString names[] = {path(u"missing folder/report.csv"_s), folder_.path()};
    for (const QString& name : names) {
        for (const Format format : {Format::CommaSeparated, Format::Html}) {
            try {
                reportexport::Write(name, format, kRowsTitle, kRows);
                ADD_FAILURE() << name.toStdString() << " written";
            } catch (const ExportError& error) {
                EXPECT_TRUE(error.Description().contains(name))
                    << error.Description().toStdString();
                // Longer than the name plus two characters, so a quoted name with no reason fails.
                EXPECT_GT(error.Description().size(), name.size() + 2)
                    << "no reason given: " << error.Description().toStdString();
            }
        }
    }
    EXPECT_FALSE(QFile::exists(path(u"missing folder"_s)));
}

// A write that fails partway (here: the file-size limit, as on a full disk) leaves the
// earlier export whole.
TEST_F(ReportExportTest, AFailedExportLeavesTheEarlierFileAsItWas) {
    const QString file = path(u"report.csv"_s);
    reportexport::Write(file, Format::CommaSeparated, kRowsTitle, kRows);
    const QByteArray earlier = readBytes(file);
    // At about 114 bytes per CSV row, 2000 rows come to over 200,000 bytes, far past the 4096-byte
    // limit set below.
    std::vector<ReportItem> many(2000, kRows[0]);

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // With SIGXFSZ ignored, passing the limit makes the write call fail instead of the signal
    // ending the test process.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (const Format format : {Format::CommaSeparated, Format::Html}) {
        EXPECT_THROW(reportexport::Write(file, format, kRowsTitle, many), ExportError);
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);

    // The earlier export is intact and is the folder's only file, hidden ones included, so the
    // failed writes left no partial or temporary file.
    EXPECT_EQ(readBytes(file), earlier);
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"report.csv"_s});
}

// Writes to /dev/full fail for lack of space; the test is skipped where the device does not exist.
TEST_F(ReportExportTest, AFullDiskFailsTheExportNamingTheFile) {
    const QString full = u"/dev/full"_s;
    if (!QFile::exists(full))
        GTEST_SKIP() << "no /dev/full here";
    try {
        reportexport::Write(full, Format::CommaSeparated, kRowsTitle, kRows);
        ADD_FAILURE() << "written to a full device";
    } catch (const ExportError& error) {
        EXPECT_TRUE(error.Description().contains(full)) << error.Description().toStdString();
    }
}

} // namespace
