// The command line of the corvane program: the options it answers itself, and the words
// that name a report.
#include "corvane/program/commandline.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// These defaults, exit code -1 and empty texts, are what RunCorvane returns when the program does
// not finish in time.
struct Outcome {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs the corvane the build made; environment changes: name to value, an empty value
// removes the variable.
Outcome RunCorvane(const QStringList& arguments,
                   const QList<std::pair<QString, QString>>& environment = {}) {
    // Starts from the test's own environment, so only the listed names differ.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Without one, Qt warns on standard error.
    const QTemporaryDir runtime;
    // A fresh folder per run, removed when runtime goes out of scope after the process has ended.
    variables.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    for (const auto& [name, value] : environment) {
        if (value.isEmpty())
            variables.remove(name);
        else
            variables.insert(name, value);
    }
    QProcess process;
    process.setProcessEnvironment(variables);
    // CORVANE_PROGRAM is the program's path as defined by the build.
    process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
    // Closing the input at once means the program reads end of input rather than waiting on
    // standard input.
    process.closeWriteChannel();
    // After 60 seconds the process is killed and reaped, so none outlives the test; the default
    // Outcome's -1 then fails every exit-code check.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash gives -1 instead of whatever exit code the process left behind.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Built from the three build-defined numbers, for example 1, 2 and 3 give "1.2.3".
const QString kVersion =
    u"%1.%2.%3"_s.arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR).arg(CORVANE_VERSION_PATCH);

TEST(CommandLineTest, TheProgramAnswersItsOwnOptions) {
    // A refused option exits with 2, prints its message and the usage on standard error, and
    // prints nothing on standard output.
    const struct {
        QStringList arguments;
        int exitCode;
        QString output; // the start of standard output
        QString errors; // the start of standard error
    } cases[] = {
        {{u"--help"_s}, 0, u"Usage: "_s, {}},
        {{u"-h"_s}, 0, u"Usage: "_s, {}},
        {{u"--version"_s}, 0, u"Corvane "_s + kVersion + u"\n"_s, {}},
        {{u"--bogus"_s}, 2, {}, u"corvane: Unknown option 'bogus'.\n\nUsage: "_s},
        {{u"--bogus"_s, u"report.hvk"_s}, 2, {}, u"corvane: Unknown option 'bogus'.\n\nUsage: "_s},
        // Qt's own options are taken out before the program's.
        {{u"-platform"_s, u"offscreen"_s, u"--version"_s}, 0, u"Corvane "_s + kVersion, {}},
    };
    for (const auto& c : cases) {
        const std::string label = c.arguments.join(u' ').toStdString();
        const Outcome outcome = RunCorvane(c.arguments, {{u"QT_QPA_PLATFORM"_s, u"offscreen"_s}});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << label;
        EXPECT_TRUE(outcome.output.startsWith(c.output))
            << label << ": " << outcome.output.toStdString();
        EXPECT_TRUE(outcome.errors.startsWith(c.errors))
            << label << ": " << outcome.errors.toStdString();
        // startsWith an empty string always holds, so an empty expected start instead requires the
        // stream to be entirely empty.
        if (c.output.isEmpty()) {
            EXPECT_EQ(outcome.output, QString()) << label;
        }
        if (c.errors.isEmpty()) {
            EXPECT_EQ(outcome.errors, QString()) << label;
        }
    }
}

TEST(CommandLineTest, HelpListsTheOptionsAndTheReport) {
    // The help must show the usage line, both forms of each option, and the report argument.
    const QString help = RunCorvane({u"--help"_s}, {{u"QT_QPA_PLATFORM"_s, u"offscreen"_s}}).output;
    for (const QString& part :
         {u"[options] [--] [report]"_s, u"-h, --help"_s, u"-v, --version"_s, u"report "_s})
        EXPECT_TRUE(help.contains(part)) << part.toStdString() << " in " << help.toStdString();
}

TEST(CommandLineTest, OptionsAreAnsweredWithoutADisplay) {
    const struct {
        QString option;
        int exitCode;
        bool printsUsage; // on standard output; a refused option on standard error
    } cases[] = {
        {u"--help"_s, 0, true},
        {u"--version"_s, 0, false},
        {u"--bogus"_s, 2, false},
    };
    // Both the xcb platform with neither display variable set and a removed QT_QPA_PLATFORM leave
    // no display to open, yet each option must still get its exit code and text.
    for (const QString& platform : {u"xcb"_s, QString()}) {
        for (const auto& c : cases) {
            const std::string label = c.option.toStdString() + " on " + platform.toStdString();
            const Outcome outcome = RunCorvane(
                {c.option},
                {{u"QT_QPA_PLATFORM"_s, platform}, {u"DISPLAY"_s, {}}, {u"WAYLAND_DISPLAY"_s, {}}});
            EXPECT_EQ(outcome.exitCode, c.exitCode)
                << label << ": " << outcome.errors.toStdString();
            // Success writes to standard output and refusal to standard error. For --version, exit
            // 0 selects output and printsUsage is false, so the output must not contain "Usage: ".
            const QString& said = c.exitCode == 0 ? outcome.output : outcome.errors;
            EXPECT_FALSE(said.isEmpty()) << label;
            EXPECT_EQ(said.contains(u"Usage: "_s), c.printsUsage || c.exitCode != 0) << label;
        }
    }
}

TEST(CommandLineTest, WordsThatAreNoOptionsFormThePath) {
    const struct {
        QStringList arguments;
        QStringList paths;
    } cases[] = {
        {{}, {}},
        {{u"/tmp/report.hvk"_s}, {u"/tmp/report.hvk"_s}},
        {{u"/tmp/my"_s, u"report.hvk"_s}, {u"/tmp/my"_s, u"report.hvk"_s}},
        {{u"--"_s, u"-report.hvk"_s}, {u"-report.hvk"_s}},
        {{u"--"_s, u"--help"_s}, {u"--help"_s}},
        {{u"\"/tmp/quoted.hvk\""_s}, {u"\"/tmp/quoted.hvk\""_s}},
    };
    for (const auto& c : cases) {
        // Parse takes the whole argument list with the program name first.
        const CommandLine line = CommandLine::Parse(QStringList{u"corvane"_s} + c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Run) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.paths, c.paths) << c.arguments.join(u' ').toStdString();
    }
    // Without "--", a word that starts with a dash is read as an option and refused, not taken as
    // a path.
    EXPECT_EQ(CommandLine::Parse({u"corvane"_s, u"-report.hvk"_s}).action,
              CommandLine::Action::RefuseOption);
}

} // namespace
