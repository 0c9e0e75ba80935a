// The program from its start: the command line, the folders it prepares, and the way
// from the search window to the results window and back.
#include "corvane/app/modmain.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/program/corvaneprogram.h"
#include "corvane/report/reportfile.h"
#include "qtprinters.h"
#include "support/savedreport.h"
#include "support/scriptedprompts.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Icon;

namespace {

TEST(CorvaneProgram, StartsWithTheSearchWindowAndItsFolders) {
    ScriptedPrompts prompts; // no message
    CorvaneProgram program({});
    program.Start();
    ASSERT_NE(program.SearchWindow(), nullptr);
    EXPECT_TRUE(program.SearchWindow()->isVisible());
    EXPECT_EQ(program.ResultsWindow(), nullptr);
    EXPECT_TRUE(QDir(AppFolder() + u"Reports"_s).exists());
    EXPECT_TRUE(QDir(AppFolder() + u"Emails"_s).exists());
}

TEST(CorvaneProgram, ACommandLineNamingNoFileIsReportedBeforeTheSearchWindow) {
    // A missing file, a quoted folder and a plain folder all name no report file.
    for (const QStringList& arguments : {QStringList{u"/nonexistent/report.hvk"_s},
                                         QStringList{u"\"/tmp\""_s}, QStringList{u"/tmp"_s}}) {
        // Prompts and program are made fresh for each case, so one case's expected message cannot
        // satisfy another.
        ScriptedPrompts prompts;
        prompts.Expect(
            {u"Invalid command line, or file not found!"_s, u"Invalid Parameter"_s, Icon::Critical},
            Answer::Ok);
        CorvaneProgram program(arguments);
        program.Start();
        EXPECT_TRUE(program.SearchWindow()->isVisible()) << arguments.join(u' ').toStdString();
    }
}

TEST(CorvaneProgram, AReportOnTheCommandLineOpensWithoutTheSearchWindow) {
    // A path with spaces given without quotes arrives in pieces.
    SavedReport saved(u"a report of mine.hvk"_s);
    // With no expectations set, opening the report must show no message at all.
    ScriptedPrompts prompts;
    // Splitting at spaces gives the program the path in four pieces, which it must put back
    // together to find the file.
    CorvaneProgram program(saved.path().split(u' '));
    program.Start();
    EXPECT_EQ(program.SearchWindow(), nullptr);
    // frmStart was never created, not merely hidden.
    EXPECT_FALSE(IsFormLoaded(u"frmStart"_s));
    frmMain* results = program.ResultsWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    // The title is a fixed prefix plus the file name without its folder.
    EXPECT_EQ(results->windowTitle(), u"Corvane Search Results - a report of mine.hvk"_s);
    EXPECT_EQ(results->grdResults()->CellText(0, frmMain::ColURL), u"http://www.a.example/"_s);

    // Back to the search window, which did not exist yet.
    results->findChild<QAction*>(u"mnuReturn"_s)->trigger();
    ASSERT_NE(program.SearchWindow(), nullptr);
    EXPECT_TRUE(program.SearchWindow()->isVisible());
    EXPECT_EQ(program.ResultsWindow(), nullptr);
}

TEST(CorvaneProgram, TheResultsWindowCarriesOutTheLinkValidationCommands) {
    SavedReport saved(u"linked.hvk"_s);
    ScriptedPrompts prompts;
    CorvaneProgram program({saved.path()});
    program.Start();
    frmMain* results = program.ResultsWindow();
    ASSERT_NE(results, nullptr);
    // Its one row is linked, but on no known page.
    results->LinkBackURL = u"http://www.mine.example/"_s;
    prompts.Expect({u"None of your items marked as linked have Linked On URLs defined for "
                    u"verification.  If you created these links manually please edit each item "
                    u"to include the valid link URL."_s,
                    u"Link URL Not Defined"_s, Icon::Critical},
                   Answer::Ok);
    results->findChild<QAction*>(u"mnuRevalidateKnown"_s)->trigger();
}

TEST(CorvaneProgram, LoadSavedResultsOpensAReportAndExitEndsBothWindows) {
    SavedReport saved(u"saved.hvk"_s);
    ScriptedPrompts prompts;
    // The open dialog must start in the Reports folder with the .HVK filter; answering it with the
    // saved path chooses the report.
    prompts.ExpectFile({filedialogs::Kind::Open,
                        u"Select Report to Load"_s,
                        AppFolder() + u"Reports"_s,
                        {},
                        u"Corvane Report File (*.HVK)"_s,
                        {}},
                       saved.path());
    CorvaneProgram program({});
    program.Start();
    QPointer<frmStart> search = program.SearchWindow();
    search->findChild<QPushButton*>(u"cmdLoadResults"_s)->click();
    QPointer<frmMain> results = program.ResultsWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(search->isVisible());
    EXPECT_EQ(results->ReportName, saved.path());

    results->findChild<QAction*>(u"mnuExit"_s)->trigger();
    EXPECT_FALSE(IsFormLoaded(u"frmStart"_s));
    EXPECT_FALSE(results->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(search, nullptr);
    EXPECT_EQ(results, nullptr);
}

filedialogs::Request selectReport() {
    return {filedialogs::Kind::Open,          u"Select Report to Load"_s,
            AppFolder() + u"Reports"_s,       {},
            u"Corvane Report File (*.HVK)"_s, {}};
}

TEST(CorvaneProgram, LoadSavedResultsThatLoadsNothingStaysInTheSearchWindow) {
    const QTemporaryDir folder;
    const QString missing = folder.filePath(u"gone.hvk"_s);
    // An empty choice stands for a cancelled dialog, which shows no message; a file that no longer
    // exists shows the load error. Either way the search window stays and no results window
    // exists.
    for (const QString& chosen : {QString(), missing}) {
        SCOPED_TRACE(chosen.isEmpty() ? "cancelled" : "missing file");
        ScriptedPrompts prompts;
        prompts.ExpectFile(selectReport(), chosen);
        if (!chosen.isEmpty())
            prompts.Expect({u"There was an error loading the selected file!  "_s,
                            u"Error During Load!"_s, Icon::Critical},
                           Answer::Ok);
        CorvaneProgram program({});
        program.Start();
        QPointer<frmStart> search = program.SearchWindow();
        search->findChild<QPushButton*>(u"cmdLoadResults"_s)->click();
        // Pending deletions are delivered first, so a window queued for deletion would already be
        // gone when it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(search->isVisible());
        EXPECT_EQ(program.ResultsWindow(), nullptr);
    }
}

TEST(CorvaneProgram, CancelAtSaveChangesKeepsTheReportOnReturnAndExit) {
    SavedReport saved(u"saved.hvk"_s);
    ScriptedPrompts prompts;
    prompts.ExpectFile(selectReport(), saved.path());
    CorvaneProgram program({});
    program.Start();
    QPointer<frmStart> search = program.SearchWindow();
    search->findChild<QPushButton*>(u"cmdLoadResults"_s)->click();
    QPointer<frmMain> results = program.ResultsWindow();
    ASSERT_NE(results, nullptr);
    // Marking the first row refused sets Changed, which makes Return and Exit ask to save.
    results->grdResults()->SetItemSelected(0, true);
    results->findChild<QAction*>(u"mnuMarkRefused"_s)->trigger();

    // Yes is the message's default answer; the test answers Cancel each time.
    const messageboxes::Message saveChanges{
        u"Would you like to save your changes to this report?"_s, u"Save Changes?"_s,
        Icon::Question, messageboxes::Buttons::YesNoCancel, Answer::Yes};
    // For both commands, Cancel must keep the results window open and changed, with the row still
    // Refused, and keep the search window loaded but hidden.
    for (const char* command : {"mnuReturn", "mnuExit"}) {
        SCOPED_TRACE(command);
        prompts.Expect(saveChanges, Answer::Cancel);
        results->findChild<QAction*>(QString::fromLatin1(command))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NE(results, nullptr);
        EXPECT_TRUE(results->isVisible());
        EXPECT_TRUE(results->Changed);
        EXPECT_EQ(results->grdResults()->CellText(0, frmMain::ColStatus), u"Refused"_s);
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(IsFormLoaded(u"frmStart"_s));
        EXPECT_FALSE(search->isVisible());
    }
    // The report on disk was not touched.
    EXPECT_EQ(reportfile::Load(saved.path(), {}).Items[0].Status, u"Linked"_s);
}

TEST(CorvaneProgram, ASearchGoesToTheResultsWindowAndClosingItReturnsToTheSearch) {
    // The simulated web returns one result for the keyword "red" and site data for that host; as
    // system proxy it receives the program's web traffic.
    SimWeb web(QJsonDocument::fromJson(
                   R"({"search": {"red": {"results": [{"url": "http://www.a.example/"}]}},
        "sites": {"www.a.example": {"rank": 5, "links": 50}}})")
                   .object());
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect({u"Data Collection Complete..."_s, u"Collection Complete!"_s, Icon::Information},
                   Answer::Ok);
    CorvaneProgram program({});
    // FERNWICK_PROGRAM is the crawler's path as defined by the build.
    program.SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
    program.Start();
    frmStart* search = program.SearchWindow();
    search->findChild<QPlainTextEdit*>(u"txtKeywords"_s)->setPlainText(u"red"_s);
    // The results window opens at once while collection goes on; the wait below lasts until
    // collection ends and the completion message expected above has been answered.
    search->findChild<QPushButton*>(u"cmdStart"_s)->click();

    frmMain* results = program.ResultsWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(search->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !results->IsCollecting(); }));
    // Answering No closes without saving, so close() succeeds, the search window returns, and the
    // results window is gone.
    prompts.Expect({u"Would you like to save your changes to this report?"_s, u"Save Changes?"_s,
                    Icon::Question, messageboxes::Buttons::YesNoCancel, Answer::Yes},
                   Answer::No);
    EXPECT_TRUE(results->close());
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(program.ResultsWindow(), nullptr);
}

} // namespace
