// corvane: finds link partners for the user's web site.
#include "corvane/program/corvaneprogram.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    CorvaneProgram program(arguments);
    program.Start();
    return QApplication::exec();
}
