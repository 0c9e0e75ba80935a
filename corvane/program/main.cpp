// corvane: finds link partners for the user's web site.
#include "corvane/cli/exitstatus.h"
#include "corvane/cli/searchcommand.h"
#include "corvane/cli/validatecommand.h"
#include "corvane/program/commandline.h"
#include "corvane/program/corvaneprogram.h"

#include <cstdio>
#include <optional>
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace {

void NameTheProgram() {
    QCoreApplication::setApplicationName(u"Corvane"_s);
    QCoreApplication::setApplicationVersion(u"%1.%2.%3"_s.arg(CORVANE_VERSION_MAJOR)
                                                .arg(CORVANE_VERSION_MINOR)
                                                .arg(CORVANE_VERSION_PATCH));
}

// The exit status after printing what the command line asks for, or nothing when the
// program is to run.
std::optional<int> Answer(const CommandLine& line) {
    switch (line.action) {
    case CommandLine::Action::Run:
        return std::nullopt;
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        std::fputs(line.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::RefuseOption:
        std::fputs(line.text.toLocal8Bit().constData(), stderr);
        return kRefusedOptionExitCode;
    }
    return std::nullopt;
}

int RunCommand(const Subcommand& command) {
    switch (command.name) {
    case Subcommand::Name::Search:
        return RunSearchCommand(command.arguments);
    case Subcommand::Name::Validate:
        return RunValidateCommand(command.arguments);
    }
    return exitstatus::kUsage;
}

// Whether Qt will find no windowing system to open: no X or Wayland display, and no other
// platform asked for (such as offscreen, which needs none).
bool NoWindowingSystem(const QStringList& arguments) {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool displayPlatform =
        platform.isEmpty() || platform.startsWith(u"xcb"_s) || platform.startsWith(u"wayland"_s);
    return displayPlatform && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !arguments.contains(u"-platform"_s);
}

// The commands (search, validate) run here, under a plain QCoreApplication: they need
// no display and no session bus. --help and --version are answered before the windowing
// system is opened, so that they work without a display too. Anything else (a Qt option
// such as -platform among them) waits for the windowed application, which takes the Qt
// options out first; but an option refused where no windowing system can be opened is
// refused now, as Qt would end the program before it could say what was wrong.
std::optional<int> AnswerWithoutWindows(int& argc, char** argv) {
    const QCoreApplication app(argc, argv);
    NameTheProgram();
    const QStringList arguments = QCoreApplication::arguments();
    if (const std::optional<Subcommand> command = Subcommand::Find(arguments))
        return RunCommand(*command);
    const CommandLine line = CommandLine::Parse(arguments);
    if (line.action == CommandLine::Action::ShowHelp ||
        line.action == CommandLine::Action::ShowVersion ||
        (line.action == CommandLine::Action::RefuseOption && NoWindowingSystem(arguments)))
        return Answer(line);
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = AnswerWithoutWindows(argc, argv))
        return *status;

    QApplication app(argc, argv);
    NameTheProgram();
    const CommandLine line = CommandLine::Parse(QApplication::arguments());
    if (const std::optional<int> status = Answer(line))
        return *status;
    CorvaneProgram program(line.paths);
    program.Start();
    return QApplication::exec();
}
