#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

CommandLine CommandLine::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Finds link partners for your web site and keeps track of "
                                     u"them."_s);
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
