// `corvane search` as a user runs it: the corvane program with no display and no session
// bus, real crawlers, the simulated web. The files it writes, its exit statuses, what it
// says on standard error, and Ctrl+C.
#include "corvane/report/reportfile.h"
#include "qtprinters.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// QJsonDocument::fromJson gives a null document when the text does not parse, and its object() is
// empty, so a malformed scenario becomes an empty web rather than failing here.
QJsonObject scenario(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// "red" finds three sites of page rank 5, 4 and 3; "blue" cannot be read.
const char* const kWeb = R"({"search": {
        "red": {"results": [{"url": "http://www.c.example/"}, {"url": "http://www.a.example/"},
                            {"url": "http://www.b.example/"}]},
        "blue": {"status": 500}},
    "sites": {"www.a.example": {"rank": 5, "links": 50,
                                "pages": {"*": {"body": "<html>No partners yet</html>"}}},
              "www.b.example": {"rank": 4, "links": 40},
              "www.c.example": {"rank": 3, "links": 30}}})";

// The exit code stays -1 both when the program ran past the time limit in Finish and when it ended
// by a signal or crash, so either case fails any check for a real status.
struct Outcome {
    int exitCode = -1;
    QString output;
    QString errors;
};

// The corvane program with no display, no Wayland and no session bus to reach, in a
// process group of its own, as a terminal's foreground job is.
class CorvaneProcess {
public:
    // The display, Wayland and session bus variables are removed so the program cannot reach them.
    // XDG_RUNTIME_DIR points at a fresh folder of its own. The modifier runs in the child before
    // exec, and setpgid(0, 0) makes the child lead a group whose id is its own pid; the Ctrl+C
    // test relies on that group.
    CorvaneProcess() {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
            variables.remove(QString::fromLatin1(name));
        variables.insert(u"XDG_RUNTIME_DIR"_s, runtime_.path());
        process_.setProcessEnvironment(variables);
        process_.setChildProcessModifier([] { ::setpgid(0, 0); });
    }

    // Closing the write channel gives the child end of file on standard input, so a program that
    // reads it cannot wait there. A failed ASSERT in this void helper only returns from Start.
    void Start(const QStringList& arguments,
               const QString& program = QStringLiteral(CORVANE_PROGRAM)) {
        process_.start(program, arguments);
        process_.closeWriteChannel();
        ASSERT_TRUE(process_.waitForStarted());
    }

    // Waits at most 60 s. On timeout the program is killed and a default Outcome is returned, so a
    // hung search fails its status check instead of stalling the suite. Output and errors are read
    // only once the process has ended.
    Outcome Finish() {
        if (!process_.waitForFinished(60000)) {
            process_.kill();
            process_.waitForFinished();
            return {};
        }
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                QString::fromLocal8Bit(process_.readAllStandardOutput()),
                QString::fromLocal8Bit(process_.readAllStandardError())};
    }

    // Start and Finish together, for the tests that need not act while the program runs; the
    // Ctrl+C test calls them apart.
    Outcome Run(const QStringList& arguments,
                const QString& program = QStringLiteral(CORVANE_PROGRAM)) {
        Start(arguments, program);
        return Finish();
    }

    // Because the child called setpgid(0, 0), this pid is also the id of its process group.
    qint64 Id() const { return process_.processId(); }

private:
    // Declared before process_, so the runtime folder exists when the constructor uses its path
    // and is removed only after the process object is gone.
    QTemporaryDir runtime_;
    QProcess process_;
};

// An unreadable or missing file yields an empty array, so the contains checks on it fail rather
// than the test stopping here.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a new temporary folder, removed when the test ends. outPath only joins a name to
// it, so it can name files and folders that do not exist yet.
class SearchCommand : public testing::Test {
protected:
    QString outPath(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

// In kWeb, a has rank 5, b has 4 and c has 3, so --min-pr 4 keeps a and b. a stands second in the
// results of "red", hence GoogleResult "2", yet it is listed first by its higher rank.
TEST_F(SearchCommand, WritesTheSitesKeptAsAReportTheOptionsOverridingTheSettings) {
    SimWeb web(scenario(kWeb));
    web.useAsSystemProxy();
    const QString path = outPath(u"red.hvk"_s);
    const Outcome outcome = CorvaneProcess().Run(
        {u"search"_s, u"--min-pr"_s, u"4"_s, u"--crawlers"_s, u"2"_s, u"red"_s, u"--out"_s, path});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();

    // The least page rank of the settings (3) would keep www.c.example too.
    const ReportContent report = reportfile::Load(path, {});
    ASSERT_EQ(report.Items.size(), 2u);
    EXPECT_EQ(report.Items[0].URL, u"http://www.a.example/"_s); // highest page rank first
    EXPECT_EQ(report.Items[0].PR, u"5"_s);
    EXPECT_EQ(report.Items[0].GoogleResult, u"2"_s);
    EXPECT_EQ(report.Items[0].Keyword, u"red"_s);
    EXPECT_EQ(report.Items[0].LinksIn, u"50"_s);
    EXPECT_EQ(report.Items[0].LinksOut, u"No Data"_s);
    EXPECT_EQ(report.Items[1].URL, u"http://www.b.example/"_s);
    EXPECT_TRUE(report.Title.startsWith(u"Results Displayed: 2  Data Collected at: "_s))
        << report.Title.toStdString();

    // Not a terminal: plain lines, the last with the whole search.
    EXPECT_FALSE(outcome.errors.contains(u'\r'));
    // One phrase gives one result page here, so the last progress line reads 1 of 1.
    EXPECT_TRUE(outcome.errors.contains(u"1 of 1 result pages searched, 2 sites kept\n"_s))
        << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(u"2 sites written to "_s + path));
    // Progress and the final line go to standard error only; standard output stays empty.
    EXPECT_TRUE(outcome.output.isEmpty());
}

// A page crowded with links to other sites is no partner worth asking: --max-outbound
// leaves out the sites with more, and counts the links of those it keeps.
TEST_F(SearchCommand, SitesWithMoreOutboundLinksThanTheMostAllowedAreNotKept) {
    // a links to two other hosts (x and y); b has one relative link and one to x. With
    // --max-outbound 1, a (2 > 1) is left out. b is kept with LinksOut "1", because its relative
    // /about.html link is not counted.
    const char* const web = R"({"search": {"red": {"results": [
            {"url": "http://www.a.example/"}, {"url": "http://www.b.example/"}]}},
        "sites": {"www.a.example": {"rank": 5, "links": 50, "pages": {"*": {"body":
                      "<p><a href=\"http://x.example/\">x</a><a href=\"http://y.example/\">y</a>"}}},
                  "www.b.example": {"rank": 4, "links": 40, "pages": {"*": {"body":
                      "<p><a href=\"/about.html\">about</a><a href=\"http://x.example/\">x</a>"}}}}})";
    SimWeb simulated(scenario(web));
    simulated.useAsSystemProxy();
    const QString path = outPath(u"few.hvk"_s);
    const Outcome outcome = CorvaneProcess().Run(
        {u"search"_s, u"red"_s, u"--max-outbound"_s, u"1"_s, u"--out"_s, path});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    const ReportContent report = reportfile::Load(path, {});
    ASSERT_EQ(report.Items.size(), 1u);
    EXPECT_EQ(report.Items[0].URL, u"http://www.b.example/"_s);
    EXPECT_EQ(report.Items[0].LinksOut, u"1"_s);
}

// The extension alone chooses the format, and "red.HTML" shows the match ignores case. Without
// --min-pr all three sites of kWeb are kept, hence "Results Displayed: 3".
TEST_F(SearchCommand, WritesCommaSeparatedTextOrAnHtmlPageByTheExtension) {
    SimWeb web(scenario(kWeb));
    web.useAsSystemProxy();
    const struct {
        QString name;
        QByteArray marks; // what only this format holds
    } cases[] = {
        {u"red.csv"_s, "Status, URL, Page Rank, Result #"},
        {u"red.htm"_s, "<table"},
        {u"red.HTML"_s, "<table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = outPath(c.name);
        // -o is taken like --out.
        const Outcome outcome = CorvaneProcess().Run({u"search"_s, u"red"_s, u"-o"_s, path});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        const QByteArray written = contentsOf(path);
        EXPECT_TRUE(written.contains(c.marks)) << written.left(300).toStdString();
        EXPECT_TRUE(written.contains("Results Displayed: 3  Data Collected at: "));
        for (const char* site : {"www.a.example", "www.b.example", "www.c.example"})
            EXPECT_TRUE(written.contains(site)) << site;
    }
}

// util-linux script runs the command on a pseudo-terminal. -q keeps its own messages out, -e makes
// its exit status the command's, -c gives the command, and /dev/null discards the typescript.
TEST_F(SearchCommand, OnATerminalTheProgressIsOneLineRedrawnWithABar) {
    const QString script = u"/usr/bin/script"_s; // util-linux: runs a command on a terminal
    if (!QFile::exists(script))
        GTEST_SKIP() << "no " << script.toStdString();
    SimWeb web(scenario(kWeb));
    web.useAsSystemProxy();
    const QString path = outPath(u"red.hvk"_s);
    const Outcome outcome = CorvaneProcess().Run(
        {u"-qec"_s, QStringLiteral(CORVANE_PROGRAM) + u" search red --min-pr 4 --out "_s + path,
         u"/dev/null"_s},
        script);
    // On the pseudo-terminal, standard error and output share one stream, which script passes to
    // its own standard output, so the checks read output.
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    // The terminal shows what the command wrote to standard error.
    EXPECT_TRUE(outcome.output.contains(
        u"\r\x1b[K[........................] 0 of 1 result pages searched, 1 site kept"_s))
        << outcome.output.toStdString();
    // "\r\x1b[K" returns to the start of the line and erases it before each redraw, and the bar
    // has 24 cells. The terminal turns the final "\n" into "\r\n". The earlier line shows sites
    // counted as they are kept, before the page is done.
    EXPECT_TRUE(outcome.output.contains(
        u"\r\x1b[K[########################] 1 of 1 result pages searched, 2 sites kept\r\n"
        u"2 sites written to "_s))
        << outcome.output.toStdString();
}

// The empty line of the file is not a phrase, leaving "red" and "blue". blue answers 500, so one
// of two result pages fails and the status is 3; the three sites of red are still written.
TEST_F(SearchCommand, APageThatCannotBeReadEndsWithStatusThreeAndTheReason) {
    SimWeb web(scenario(kWeb));
    web.useAsSystemProxy();
    const QString phrases = outPath(u"phrases.txt"_s);
    QFile file(phrases);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("red\n\nblue\n");
    file.close();
    const QString path = outPath(u"both.hvk"_s);
    const Outcome outcome =
        CorvaneProcess().Run({u"search"_s, u"--phrases"_s, phrases, u"--out"_s, path});
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_TRUE(outcome.errors.contains(
        u"Search incomplete: 1 of 2 result pages could not be read in full"_s))
        << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(u"The first reason: "_s));
    // What was found is written all the same.
    EXPECT_EQ(reportfile::Load(path, {}).Items.size(), 3u);
}

// One crawler searches red and then blue, and blue's answer is delayed 20 s, so the search is
// stopped while it still waits.
TEST_F(SearchCommand, CtrlCStopsTheSearchAndWritesWhatWasCollected) {
    // "red" is answered at once; "blue", searched next by the one crawler, never in time.
    SimWeb web(scenario(R"({"search": {
            "red": {"results": [{"url": "http://www.a.example/"}]},
            "blue": {"delay_ms": 20000, "results": [{"url": "http://www.b.example/"}]}},
        "sites": {"www.a.example": {"rank": 5, "links": 50,
                                "pages": {"*": {"body": "<html>No partners yet</html>"}}},
                  "www.b.example": {"rank": 5, "links": 50}}})"));
    web.useAsSystemProxy();
    const QString path = outPath(u"stopped.hvk"_s);
    CorvaneProcess corvane;
    corvane.Start({u"search"_s, u"--crawlers"_s, u"1"_s, u"red"_s, u"blue"_s, u"--out"_s, path});
    // The signal is sent only once the simulated web has seen the request for blue, so the stop
    // lands during that search and red's site is already collected.
    ASSERT_TRUE(WaitUntil([&] {
        for (const QJsonObject& request : web.requests())
            if (request.value("url"_L1).toString().contains(u"as_q=blue"_s))
                return true;
        return false;
    }));
    // Ctrl+C reaches the terminal's process group: the program, not its crawlers, which
    // have a group of their own and are stopped by the program.
    ASSERT_EQ(::kill(-pid_t(corvane.Id()), SIGINT), 0);
    const Outcome outcome = corvane.Finish();
    // 130 is 128 plus SIGINT (2), the status a shell reports for a command ended by Ctrl+C; the
    // command's help also names it.
    EXPECT_EQ(outcome.exitCode, 130) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(u"1 site written to "_s + path))
        << outcome.errors.toStdString();
    const ReportContent report = reportfile::Load(path, {});
    ASSERT_EQ(report.Items.size(), 1u);
    EXPECT_EQ(report.Items[0].URL, u"http://www.a.example/"_s);
}

// The copy stands at FOLDER/bin/corvane, and the expected crawler path is
// FOLDER/libexec/corvane/fernwick, one folder up from the program and then down into libexec.
TEST_F(SearchCommand, WithoutItsCrawlerProgramNoSearchStarts) {
    // The program finds its crawler beside itself: a copy elsewhere has none.
    const QString program = outPath(u"bin/corvane"_s);
    ASSERT_TRUE(QDir().mkpath(outPath(u"bin"_s)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_PROGRAM), program));
    const QString path = outPath(u"red.hvk"_s);
    const Outcome outcome =
        CorvaneProcess().Run({u"search"_s, u"red"_s, u"--out"_s, path}, program);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains(u"the crawler program cannot be found: "_s +
                                        outPath(u"libexec/corvane/fernwick"_s)))
        << outcome.errors.toStdString();
    // Status 1 and no report file: the missing crawler is found before any file is written.
    EXPECT_FALSE(QFile::exists(path));
}

// Every unusable command line ends with status 2, a message starting "corvane search: ", a hint to
// --help, and no output file. A phrase of only a space counts as none, 11 lies outside 1 to 10,
// and none.txt is never created, so it cannot be read.
TEST_F(SearchCommand, RefusesACommandLineItCannotUseWithStatusTwo) {
    const QString phrases = outPath(u"none.txt"_s);
    const QString out = outPath(u"out.hvk"_s);
    const struct {
        QStringList arguments;
        QString says;
    } cases[] = {
        {{u"--out"_s, out}, u"no phrase to search"_s},
        {{u" "_s, u"--out"_s, out}, u"no phrase to search"_s},
        {{u"red"_s}, u"--out FILE is required"_s},
        {{u"red"_s, u"--out"_s, outPath(u"out.txt"_s)}, u"cannot tell the format"_s},
        {{u"red"_s, u"--out"_s, out, u"--speed"_s}, u"Unknown option 'speed'"_s},
        {{u"red"_s, u"--out"_s, out, u"--crawlers"_s, u"11"_s},
         u"--crawlers takes a number between 1 and 10, not \"11\""_s},
        {{u"red"_s, u"--out"_s, out, u"--min-pr"_s, u"high"_s}, u"--min-pr takes a number"_s},
        {{u"red"_s, u"--out"_s, out, u"--results"_s, u"-1"_s}, u"--results takes a number"_s},
        {{u"red"_s, u"--out"_s, out, u"--max-position"_s}, u"Missing value after"_s},
        {{u"--phrases"_s, phrases, u"--out"_s, out}, u"cannot read the phrases file"_s},
        {{u"red"_s, u"--out"_s, out, u"--count-outbound"_s, u"--no-count-outbound"_s},
         u"exclude each other"_s},
        {{u"red"_s, u"--out"_s, out, u"--max-outbound"_s, u"many"_s},
         u"--max-outbound takes a number between 0 and 1000000, not \"many\""_s},
        {{u"red"_s, u"--out"_s, out, u"--max-outbound"_s, u"5"_s, u"--no-count-outbound"_s},
         u"excludes --no-count-outbound"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // A new process for each case, so no case sees the state of another.
        const Outcome outcome = CorvaneProcess().Run(QStringList{u"search"_s} + c.arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.errors.startsWith(u"corvane search: "_s))
            << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.errors.contains(c.says)) << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.errors.contains(u"Try 'corvane search --help'"_s));
        EXPECT_FALSE(QFile::exists(out));
    }
}

// The exact text of standard error shows nothing else is printed. An empty request list shows the
// folder is checked before any search is sent.
TEST_F(SearchCommand, AFolderThatIsNotThereFailsBeforeSearching) {
    SimWeb web(scenario(kWeb));
    web.useAsSystemProxy();
    const QString missing = outPath(u"missing"_s);
    const Outcome outcome =
        CorvaneProcess().Run({u"search"_s, u"red"_s, u"--out"_s, missing + u"/red.hvk"_s});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errors,
              u"corvane search: the folder of the results does not exist: "_s + missing + u'\n');
    EXPECT_TRUE(web.requests().isEmpty());
}

// The program's help names both commands. The command's help begins with its usage line and lists
// each option, and also the status 130 of a stop by Ctrl+C.
TEST_F(SearchCommand, HelpOfTheProgramAndOfTheCommand) {
    const Outcome program = CorvaneProcess().Run({u"--help"_s});
    EXPECT_EQ(program.exitCode, 0);
    for (const QString& part :
         {u"corvane search [options] PHRASE..."_s, u"corvane validate [options] REPORT"_s})
        EXPECT_TRUE(program.output.contains(part)) << program.output.toStdString();

    const Outcome command = CorvaneProcess().Run({u"search"_s, u"--help"_s});
    EXPECT_EQ(command.exitCode, 0);
    EXPECT_TRUE(command.output.startsWith(u"Usage: corvane search [options] PHRASE..."_s))
        << command.output.toStdString();
    for (const QString& option : {u"--out <FILE>"_s, u"--phrases <FILE>"_s, u"--max-position <N>"_s,
                                  u"--min-pr <N>"_s, u"--min-links <N>"_s, u"--results <N>"_s,
                                  u"--crawlers <N>"_s, u"--count-outbound"_s, u"130"_s})
        EXPECT_TRUE(command.output.contains(option)) << option.toStdString();
}

// What a search wrote, checked by the program's other command, as a nightly timer runs
// it: no display, no session bus, the report saved with each row's history.
TEST_F(SearchCommand, AReportTheSearchWroteIsCheckedByValidate) {
    SimWeb web(scenario(kWeb));
    web.useAsSystemProxy();
    const QString path = outPath(u"red.hvk"_s);
    ASSERT_EQ(CorvaneProcess().Run({u"search"_s, u"red"_s, u"--out"_s, path}).exitCode, 0);
    ReportContent report = reportfile::Load(path, {});
    ASSERT_EQ(report.Items.size(), 3u);
    report.Properties.LinkBackURL = u"www.mine.example"_s;
    report.Items[0].Status = u"Contacted"_s;
    reportfile::Save(path, report);

    const Outcome outcome = CorvaneProcess().Run({u"validate"_s, u"--json"_s, path});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(outcome.output.toUtf8()).object();
    EXPECT_EQ(summary[u"partners"_s].toInt(), 1) << outcome.output.toStdString();
    EXPECT_EQ(summary[u"checked"_s].toInt(), 1);
    EXPECT_EQ(summary[u"notLinked"_s].toInt(), 1);
    EXPECT_EQ(summary[u"lost"_s].toInt(), 0);
    // validate saves its finding into the row's history in the same file, so a new load shows it.
    const LinkHistory history = reportfile::Load(path, {}).Items[0].History;
    EXPECT_EQ(history.LastOutcome, LinkHistory::Outcome::NotLinked);
    EXPECT_EQ(history.LastChecked, QDate::currentDate());

    // --all and --linked together are refused with the usage status 2, as search refuses its own
    // bad command lines.
    const Outcome usage = CorvaneProcess().Run({u"validate"_s, u"--all"_s, u"--linked"_s, path});
    EXPECT_EQ(usage.exitCode, 2);
}

} // namespace
