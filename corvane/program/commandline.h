#pragma once

#include <optional>
#include <QString>
#include <QStringList>

// The program's command line, by the conventions of QCommandLineParser: --help and
// --version, and the path of a report to open (also one that begins with "-", after "--").
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, RefuseOption };

    Action action = Action::Run;
    // What to run with: the words that are not options (they form one path).
    QStringList paths;
    // What is printed: the help, the version line, or the error line followed by the help.
    QString text;

    // arguments: the whole command line, the program name first.
    static CommandLine Parse(const QStringList& arguments);
};

// The exit status of a refused option.
constexpr int kRefusedOptionExitCode = 2;

// A command that runs without any window, named by the first argument ("corvane search
// ..."); what follows the command's name is its own command line.
struct Subcommand {
    enum class Name { Search, Validate };

    Name name;
    QStringList arguments;

    // arguments: the whole command line, the program name first. Nothing when it names no
    // command (the program then opens its windows).
    static std::optional<Subcommand> Find(const QStringList& arguments);
};
