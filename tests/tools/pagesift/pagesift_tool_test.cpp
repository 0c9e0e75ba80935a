// The pagesift program run on the fixture pages: the JSON it prints, its exit status and
// its one-line errors.

#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// What one run of the program left behind: its exit status and everything it wrote to standard
// output and standard error.
struct ToolRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Runs the program at the build-defined PAGESIFT_PROGRAM path; each test gets its own temporary
// folder to pass as the failure-log folder.
class PagesiftToolTest : public testing::Test {
protected:
    // ASSERT in SetUp stops the test when the log folder could not be made.
    void SetUp() override { ASSERT_TRUE(logs_.isValid()); }

    // The arguments are taken by value, so the "{fixtures}" placeholder in each one can be
    // replaced with the build-defined PAGE_FIXTURES path before the start.
    ToolRun run(QStringList args, const QByteArray& input = {}) {
        for (QString& arg : args)
            arg.replace(u"{fixtures}"_s, QStringLiteral(PAGE_FIXTURES));
        QProcess process;
        process.start(QStringLiteral(PAGESIFT_PROGRAM), args);
        // The input is written and the write channel closed, so a program reading "-" meets end of
        // file; with no input it meets end of file at once.
        process.write(input);
        process.closeWriteChannel();
        // A run longer than 30 s fails the test, but whatever was read by then is still returned.
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QString logFolder() const { return logs_.path(); }

private:
    QTemporaryDir logs_;
};

// On a parse error the expectation fails and prints the raw text, and the returned object is
// empty, so later comparisons fail too.
QJsonObject json(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document.object();
}

// The msn fixture fills PageAds, AdWords and Results; entities such as "&#39;" and the
// "</li>\n<li>" tail appear as the parser leaves them, not decoded.
TEST_F(PagesiftToolTest, PrintsAPageWithEveryListFilled) {
    const ToolRun result =
        run({u"msn"_s, u"{fixtures}/msn/full.html"_s, u"--log-folder"_s, logFolder()});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The object is printed as one line, and main appends a newline after it.
    EXPECT_TRUE(result.out.endsWith("}\n"));
    const QJsonObject expected = json(R"json({
        "ok": true, "SearchTerm": "blue widgets", "TotalResults": 12345, "StartingResult": 1,
        "PageAds": [
            {"Title": "Blue Widget Depot", "Text": "Every shade in blue & more",
             "URLLine": "www.bluedepot.com", "DestinationURL": "http://www.bluedepot.com/", "Position": 1},
            {"Title": "Widget Barn", "Text": "Widgets from the farm", "URLLine": "www.widgetbarn.com",
             "DestinationURL": "http://www.widgetbarn.com/", "Position": 2}],
        "AdWords": [
            {"Title": "Acme Widgets", "TextLine1": "Quality widgets since 1950", "TextLine2": "",
             "URLLine": "www.acmewidgets.com", "DestinationURL": "http://www.acmewidgets.com/",
             "LocalInfo": "Springfield, IL</li>\n<li>", "Position": 1},
            {"Title": "No Title", "TextLine1": "Broken widget?", "TextLine2": "",
             "URLLine": "www.fixmywidget.com", "DestinationURL": "http://www.fixmywidget.com/",
             "LocalInfo": "", "Position": 2}],
        "Results": [
            {"Title": "The Blue Widget Society", "Text": "Everything about blue widgets.",
             "URL": "http://www.bluewidgets.org/", "UpdatedDate": "2005-05-12", "Position": 1},
            {"Title": "Widget News", "Text": "This month&#39;s widgets.",
             "URL": "http://www.widgetnews.com/blue.html", "UpdatedDate": null, "Position": 2},
            {"Title": "Widget Forum", "Text": "(No Description)", "URL": "http://www.widgetforum.net/",
             "UpdatedDate": "2004-02-29", "Position": 3
}],
        "DataDate": null, "ParseErrorDetails": ""
})json");
    // QJsonObject comparison ignores member order, so the order is checked on the raw text below.
    EXPECT_EQ(json(result.out), expected);
    // In the order of the class's interface.
    EXPECT_TRUE(result.out.startsWith(
        R"json({"ok":true,"SearchTerm":"blue widgets","TotalResults":12345,)json"));
}

// A page on standard input with a title but no result count: the parse returns false, the exit
// status is 1, an object with empty lists is still printed, and a failure log is written.
TEST_F(PagesiftToolTest, AFailingPageExitsWithOne) {
    const ToolRun result = run({u"yahoo"_s, u"-"_s, u"--log-folder"_s, logFolder()},
                               "<html><title>widgets - Yahoo! Search Results</title></html>");

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(json(result.out),
              json(R"json({"ok": false, "SearchTerm": "widgets", "TotalResults": 0,
        "StartingResult": 0, "PageAds": [], "AdWords": [], "Results": [], "DataDate": null,
        "ParseErrorDetails": "Unable to Parse Total Results Count!"})json"));
    // The log lands in the folder given by --log-folder, not beside the library.
    EXPECT_TRUE(QFile::exists(logFolder() + u"/yahooparse.log"_s));
}

// Several files go through one page object, so each expected object is the state left after the
// last file.
TEST_F(PagesiftToolTest, CarriesStateFromFileToFile) {
    const struct {
        QStringList args;
        const char* expected;
    } cases[] = {
        // The found term and the date of the first page carry to the second.
        {{u"overture"_s, u"{fixtures}/overture/full.html"_s,
          u"{fixtures}/overture/no_date_line.html"_s, u"--host"_s, u"dc1.example"_s},
         R"json({"ok": true, "OriginalSearchTerm": "blue widgets",
             "SuggestedTerms": [{"SearchCount": 70, "Keyword": "blue widget kits",
                                 "DataCenter": "dc1.example", "DataDate": "2005-01-01"}],
             "OriginalTermFound": true, "OriginalTermSearches": 12345, "DataCenter": "",
             "DataDate": "January 2005", "ParseErrorDetails": ""})json"},
        // The keywords of the earlier page stay; the later page stops at an open tag.
        {{u"meta"_s, u"{fixtures}/meta/unclosed.html"_s, u"{fixtures}/meta/full.html"_s,
          u"{fixtures}/meta/unclosed.html"_s},
         R"json({"ok": false, "MetaKeyword": ["widgets", "gadgets", "Widgets", "blue widgets", "gizmos",
             "Keywords: all about widgets", "and more", "widget shop"], "MetaKeywordCount": 8})json"},
        // AltaVista numbers its results from the caller's start.
        {{u"altavista"_s, u"{fixtures}/altavista/of_total.html"_s, u"--start"_s, u"21"_s},
         R"json({"ok": true, "SearchTerm": "purple widgets", "TotalResults": 1, "StartingResult": 21,
             "PageAds": [], "Results": [{"Title": "The Purple Widget", "Text": "Rare and purple.",
             "URL": "http://www.purplewidget.com/", "UpdatedDate": null, "Position": 21}],
             "DataDate": null, "ParseErrorDetails": ""})json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // Every case adds --log-folder, so any failure log lands in this test's temporary folder.
        const ToolRun result = run(c.args + QStringList{u"--log-folder"_s, logFolder()});
        const QJsonObject expected = json(c.expected);
        // The expected status follows the expected "ok": true gives 0 and false gives 1, the same
        // mapping main applies to the last parse.
        EXPECT_EQ(result.exitCode, expected[u"ok"_s].toBool() ? 0 : 1);
        EXPECT_EQ(json(result.out), expected);
    }
}

// Rows from later cpc files add to those before them, ending at two items while the last parse
// fails; in the sandbox, the printed text is what the parse left.
TEST_F(PagesiftToolTest, CPCRowsAppendAndTheSandboxTextShrinks) {
    const ToolRun cpc =
        run({u"cpc"_s, u"{fixtures}/cpc/heading_only.html"_s, u"{fixtures}/cpc/short_row.html"_s,
             u"{fixtures}/cpc/short_row.html"_s});
    EXPECT_EQ(cpc.exitCode, 1);
    const QJsonObject rows = json(cpc.out);
    EXPECT_EQ(rows[u"Count"_s].toInt(), 2);
    EXPECT_EQ(rows[u"Items"_s].toArray().size(), 2);
    EXPECT_EQ(rows[u"ParseErrorDetails"_s].toString(), u"Subscript out of range"_s);

    const ToolRun sandbox = run({u"sandbox"_s, u"{fixtures}/sandbox/three_lists.html"_s});
    EXPECT_EQ(sandbox.exitCode, 0);
    const QJsonObject lists = json(sandbox.out);
    EXPECT_EQ(lists[u"SimilarKeywordCount"_s].toInt(), 2);
    // sHTML is the text after the parse, so an entry the parse removed from it no longer appears.
    EXPECT_FALSE(lists[u"sHTML"_s].toString().contains(u"<LI>widgets"_s));
    EXPECT_TRUE(lists[u"sHTML"_s].toString().contains(u"<LI>gadgets"_s));
}

// Each case must end with status 2, nothing on standard output and one standard-error line
// starting "pagesift: ".
TEST_F(PagesiftToolTest, UsageAndFileErrorsExitWithTwo) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "no ENGINE given"},
        {{u"google"_s}, "no FILE given"},
        {{u"lycos"_s, u"page.html"_s}, "unknown ENGINE lycos"},
        {{u"altavista"_s, u"{fixtures}/altavista/full.html"_s, u"--start"_s, u"x"_s},
         "--start needs a whole number"},
        {{u"google"_s, u"{fixtures}/altavista/full.html"_s, u"--host"_s}, "--host needs a value"},
        {{u"google"_s, u"{fixtures}/altavista/full.html"_s, u"--verbose"_s},
         "unknown option --verbose"},
        // Nothing is parsed when one of the files cannot be read.
        {{u"google"_s, u"{fixtures}/altavista/full.html"_s, u"{fixtures}/none.html"_s},
         "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun result = run(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.startsWith("pagesift: ")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        // The message and the "--help" hint share that single line.
        EXPECT_EQ(result.err.count('\n'), 1);
    }
}

} // namespace
