#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

CommandLine CommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Finds link partners for your web site and keeps track of them.\n\n"
        u"Without a command, opens the search window, or the report given. The commands run\n"
        u"without any window or display:\n"
        u"  corvane search [options] PHRASE...   search and write the results to a file\n"
        u"  corvane validate [options] REPORT    check that the report's partners link back\n"
        u"'corvane COMMAND --help' describes a command; 'man corvane' all of them."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        u"report"_s,
        u"A report (.hvk) to open; the words of a path with spaces may be given unquoted."_s,
        u"[--] [report]"_s);

    CommandLine line;
    if (!parser.parse(arguments)) {
        const QString program =
            arguments.isEmpty() ? u"corvane"_s : QFileInfo(arguments.first()).fileName();
        line.action = Action::RefuseOption;
        line.text = program + u": "_s + parser.errorText() + u"\n\n"_s + parser.helpText();
    } else if (parser.isSet(help)) {
        line.action = Action::ShowHelp;
        line.text = parser.helpText();
    } else if (parser.isSet(version)) {
        line.action = Action::ShowVersion;
        line.text = QCoreApplication::applicationName() + u' ' +
                    QCoreApplication::applicationVersion() + u'\n';
    } else {
        line.paths = parser.positionalArguments();
    }
    return line;
}

std::optional<Subcommand> Subcommand::Find(const QStringList& arguments) {
    if (arguments.size() < 2)
        return std::nullopt;
    const QStringList rest = arguments.mid(2);
    if (arguments[1] == u"search"_s)
        return Subcommand{Name::Search, rest};
    if (arguments[1] == u"validate"_s)
        return Subcommand{Name::Validate, rest};
    return std::nullopt;
}
