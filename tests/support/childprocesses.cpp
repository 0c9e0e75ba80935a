#include "childprocesses.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QList<pid_t> ChildProcesses(const QString& name) {
    const QByteArray command = '(' + name.toUtf8() + ')';
    QList<pid_t> found;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains(command) && fields.size() > 1 && fields[1].toInt() == getpid())
            found << pid_t(entry.toInt());
    }
    return found;
}
