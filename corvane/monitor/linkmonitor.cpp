#include "linkmonitor.h"

#include "corvane/platform/savefile.h"

#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace linkmonitor {

namespace {

QString absoluteReport(const QString& reportPath) {
    return QDir::cleanPath(QFileInfo(reportPath).absoluteFilePath());
}

quint64 reportHash(const QString& reportPath) {
    const QByteArray digest =
        QCryptographicHash::hash(absoluteReport(reportPath).toUtf8(), QCryptographicHash::Sha256);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(digest[i]);
    return value;
}

QString calendarWord(Frequency frequency) {
    return frequency == Frequency::Daily ? u"daily"_s : u"weekly"_s;
}

// A unit's Description: systemd expands % there, and a line break would end the setting.
QString unitDescription(const QString& reportPath) {
    QString name = QFileInfo(reportPath).fileName();
    name.replace(u'%', u"%%"_s);
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return u"Corvane: check the links of "_s + name;
}

QString servicePath(const QString& reportPath) {
    return UnitFolder() + u'/' + ServiceName(reportPath);
}

QString timerPath(const QString& reportPath) {
    return UnitFolder() + u'/' + TimerName(reportPath);
}

// The states systemctl --user is-system-running names for a user manager that answers;
// "offline" and "unknown" mean there is none to talk to.
bool isRunningState(const QString& state) {
    static const QStringList states = {u"initializing"_s, u"starting"_s,    u"running"_s,
                                       u"degraded"_s,     u"maintenance"_s, u"stopping"_s};
    return states.contains(state);
}

// systemd refuses quotes and backslashes in the name of the program it starts, however
// quoted; such a program is started through env, which takes its path as an argument.
QString execProgram(const QString& programPath) {
    static const QString refused = u"\"'\\"_s;
    const bool plain = std::none_of(programPath.begin(), programPath.end(), [](QChar c) {
        return refused.contains(c) || c.category() == QChar::Other_Control;
    });
    return plain ? SystemdQuoted(programPath, ExecWord::Program)
                 : u"/usr/bin/env "_s + SystemdQuoted(programPath, ExecWord::Argument);
}

} // namespace

QString UnitId(const QString& reportPath) {
    return QString::number(reportHash(reportPath), 16).rightJustified(16, u'0').left(12);
}

QString ServiceName(const QString& reportPath) {
    return u"corvane-monitor-"_s + UnitId(reportPath) + u".service"_s;
}

QString TimerName(const QString& reportPath) {
    return u"corvane-monitor-"_s + UnitId(reportPath) + u".timer"_s;
}

QString SystemdQuoted(const QString& word, ExecWord kind) {
    QString quoted = u"\""_s;
    for (const QChar c : word) {
        switch (c.unicode()) {
        case '\\':
            quoted += u"\\\\"_s;
            break;
        case '"':
            quoted += u"\\\""_s;
            break;
        case '\n':
            quoted += u"\\n"_s;
            break;
        case '\t':
            quoted += u"\\t"_s;
            break;
        case '%':
            quoted += u"%%"_s;
            break;
        case '$':
            quoted += kind == ExecWord::Argument ? u"$$"_s : u"$"_s;
            break;
        default:
            quoted += c;
        }
    }
    return quoted + u'"';
}

QString ShellQuoted(const QString& word) {
    QString inner = word;
    inner.replace(u'\'', u"'\\''"_s);
    return u'\'' + inner + u'\'';
}

QByteArray ServiceUnit(const QString& programPath, const QString& reportPath) {
    const QString report = absoluteReport(reportPath);
    // A lost link (4) or a site that could not be read (3) is an outcome of the check, told
    // in the summary and the notification, not a failure of the service.
    return (u"[Unit]\nDescription="_s + unitDescription(report) +
            u"\n\n[Service]\nType=oneshot\nExecStart="_s + execProgram(programPath) +
            u" validate "_s + SystemdQuoted(report, ExecWord::Argument) +
            u"\nSuccessExitStatus=3 4\n"_s)
        .toUtf8();
}

QByteArray TimerUnit(const QString& reportPath, Frequency frequency) {
    // Persistent: a check missed while the computer was off runs when it is next on.
    return (u"[Unit]\nDescription="_s + unitDescription(absoluteReport(reportPath)) +
            u"\n\n[Timer]\nOnCalendar="_s + calendarWord(frequency) +
            u"\nPersistent=true\nRandomizedDelaySec=5min\n\n[Install]\nWantedBy=timers.target\n"_s)
        .toUtf8();
}

QString CrontabLine(const QString& programPath, const QString& reportPath, Frequency frequency) {
    const quint64 hash = reportHash(reportPath);
    // Within the working day, when a desktop computer is likely to be on: cron does not
    // run a check it missed.
    const int minute = int(hash % 60);
    const int hour = 9 + int((hash / 60) % 9);
    QString command =
        ShellQuoted(programPath) + u" validate "_s + ShellQuoted(absoluteReport(reportPath));
    // cron itself takes a % for a line break and a backslash as escaping the next one.
    command.replace(u'\\', u"\\\\"_s);
    command.replace(u'%', u"\\%"_s);
    return u"%1 %2 * * %3 %4"_s.arg(minute).arg(hour).arg(
        frequency == Frequency::Daily ? u"*"_s : u"0"_s, command);
}

QString UnitFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/systemd/user"_s;
}

TimerInstaller::TimerInstaller(QString program, QString systemctl,
                               std::chrono::milliseconds timeout)
    : program_(std::move(program)), systemctl_(std::move(systemctl)), timeout_(timeout) {}

// Asks the user's manager itself rather than looking for its socket: a socket left behind
// by a manager that has ended would say yes, and the answer comes over the same way the
// later commands go.
bool TimerInstaller::SystemdAvailable() const {
    QString output;
    systemctl({u"is-system-running"_s}, &output); // "degraded" exits with 1, yet answers
    return isRunningState(output.trimmed());
}

std::optional<Schedule> TimerInstaller::Current(const QString& reportPath) const {
    QFile timer(timerPath(reportPath));
    if (!timer.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(timer.readAll()).split(u'\n');
    for (const QString& line : lines) {
        if (!line.startsWith(u"OnCalendar="_s))
            continue;
        const QString calendar = line.mid(11).trimmed();
        for (Frequency frequency : {Frequency::Daily, Frequency::Weekly}) {
            if (calendar == calendarWord(frequency))
                return Schedule{frequency, QFileInfo(timer).lastModified()};
        }
    }
    return std::nullopt;
}

std::optional<QString> TimerInstaller::Start(const QString& reportPath, Frequency frequency) const {
    if (!QDir().mkpath(UnitFolder()))
        return u"The folder %1 could not be created."_s.arg(UnitFolder());
    savefile::FileSet units;
    units.Add(servicePath(reportPath), ServiceUnit(program_, reportPath));
    units.Add(timerPath(reportPath), TimerUnit(reportPath, frequency));
    if (const std::optional<savefile::Failure> failure = units.Commit())
        return u"%1 could not be written: %2"_s.arg(failure->path, failure->reason);

    std::optional<QString> failure = systemctl({u"daemon-reload"_s});
    if (!failure)
        failure = systemctl({u"enable"_s, u"--now"_s, TimerName(reportPath)});
    if (failure) {
        // No unit file stays behind to make the report look monitored.
        QFile::remove(servicePath(reportPath));
        QFile::remove(timerPath(reportPath));
        systemctl({u"daemon-reload"_s});
    }
    return failure;
}

std::optional<QString> TimerInstaller::Stop(const QString& reportPath) const {
    if (std::optional<QString> failure =
            systemctl({u"disable"_s, u"--now"_s, TimerName(reportPath)}))
        return failure;
    for (const QString& path : {servicePath(reportPath), timerPath(reportPath)}) {
        QFile unit(path);
        if (unit.exists() && !unit.remove())
            return u"%1 could not be removed: %2"_s.arg(path, unit.errorString());
    }
    return systemctl({u"daemon-reload"_s});
}

std::optional<QString> TimerInstaller::systemctl(const QStringList& arguments,
                                                 QString* output) const {
    QProcess process;
    const QStringList all = QStringList{u"--user"_s} + arguments;
    const QString shown = u"systemctl "_s + all.join(u' ');
    process.start(systemctl_, all);
    if (!process.waitForStarted(int(timeout_.count())))
        return u"%1 could not be run: %2"_s.arg(shown, process.errorString());
    if (!process.waitForFinished(int(timeout_.count()))) {
        process.kill();
        process.waitForFinished();
        return u"%1 did not finish within %2 seconds."_s.arg(shown).arg(timeout_.count() / 1000);
    }
    if (output != nullptr)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return u"%1 failed (exit status %2): %3"_s.arg(shown).arg(process.exitCode()).arg(errors);
    }
    return std::nullopt;
}

} // namespace linkmonitor
