// The program from its start: the command line, the folders it prepares, and the way
// from the search window to the results window and back.
#include "corvane/app/modmain.h"
#include "corvane/program/corvaneprogram.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryFile>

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
    for (const QStringList& arguments : {QStringList{u"/nonexistent/report.hvk"_s},
                                         QStringList{u"\"/tmp\""_s}, QStringList{u"/tmp"_s}}) {
        ScriptedPrompts prompts;
        prompts.Expect(
            {u"Invalid command line, or file not found!"_s, u"Invalid Parameter"_s, Icon::Critical},
            Answer::Ok);
        CorvaneProgram program(arguments);
        program.Start();
        EXPECT_TRUE(program.SearchWindow()->isVisible()) << arguments.join(u' ').toStdString();
    }
}

TEST(CorvaneProgram, APathWithSpacesGivenInPiecesIsOneFile) {
    QTemporaryFile file(QDir::tempPath() + u"/a report XXXXXX.hvk"_s);
    ASSERT_TRUE(file.open());
    ScriptedPrompts prompts; // the file exists: no message
    CorvaneProgram program(file.fileName().split(u' '));
    program.Start();
    EXPECT_TRUE(program.SearchWindow()->isVisible());
}

TEST(CorvaneProgram, ASearchGoesToTheResultsWindowAndClosingItReturnsToTheSearch) {
    SimWeb web(QJsonDocument::fromJson(
                   R"({"search": {"red": {"results": [{"url": "http://www.a.example/"}]}},
        "sites": {"www.a.example": {"rank": 5, "links": 50}}})")
                   .object());
    web.useAsSystemProxy();
    ScriptedPrompts prompts;
    prompts.Expect({u"Data Collection Complete..."_s, u"Collection Complete!"_s, Icon::Information},
                   Answer::Ok);
    CorvaneProgram program({});
    program.SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
    program.Start();
    frmStart* search = program.SearchWindow();
    search->findChild<QPlainTextEdit*>(u"txtKeywords"_s)->setPlainText(u"red"_s);
    search->findChild<QPushButton*>(u"cmdStart"_s)->click();

    frmMain* results = program.ResultsWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(search->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !results->IsCollecting(); }));
    EXPECT_TRUE(results->close());
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(program.ResultsWindow(), nullptr);
}

} // namespace
