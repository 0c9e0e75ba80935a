#include "corvane/monitor/linkmonitor.h"
#include "fakesystemctl.h"
#include "qtprinters.h"
#include "scopedvariable.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using linkmonitor::Frequency;
using linkmonitor::TimerInstaller;

namespace {

// A folder name with everything systemd, /bin/sh and cron would take for their own.
const QString kAwkward = uR"(my 100% "links" $HOME it's \n)"_s;

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A program that writes the arguments it was given, one a line, into args beside it.
QString argumentRecorder(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = folder + u"/corvane"_s;
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

// A scratch home: HOME and XDG_CONFIG_HOME in a temporary folder.
class MonitorTest : public testing::Test {
protected:
    QTemporaryDir home_;
    ScopedVariable homeVariable_{"HOME", QFile::encodeName(home_.path())};
    ScopedVariable config_{"XDG_CONFIG_HOME", QFile::encodeName(home_.path() + u"/.config"_s)};
    QString report_ = home_.path() + u"/Reports/"_s + kAwkward + u"/links.hvk"_s;
    QString program_ = argumentRecorder(home_.path() + u"/bin/"_s + kAwkward);
    QString units_ = home_.path() + u"/.config/systemd/user"_s;
};

TEST_F(MonitorTest, StartWritesBothUnitsAndStopRemovesThem) {
    for (const Frequency frequency : {Frequency::Daily, Frequency::Weekly}) {
        SCOPED_TRACE(frequency == Frequency::Daily ? "daily" : "weekly");
        const FakeSystemctl systemctl(u"running"_s);
        const TimerInstaller installer(program_, systemctl.Program());
        const QString timer = linkmonitor::TimerName(report_);
        EXPECT_FALSE(installer.Current(report_));

        EXPECT_EQ(installer.Start(report_, frequency), std::nullopt);
        const QString service = readFile(units_ + u'/' + linkmonitor::ServiceName(report_));
        EXPECT_TRUE(service.contains(u"\nType=oneshot\n"_s)) << service.toStdString();
        const QString timerText = readFile(units_ + u'/' + timer);
        EXPECT_TRUE(timerText.contains(u"\nOnCalendar="_s +
                                       (frequency == Frequency::Daily ? u"daily"_s : u"weekly"_s) +
                                       u'\n'))
            << timerText.toStdString();
        EXPECT_TRUE(timerText.contains(u"\nPersistent=true\n"_s));
        const std::optional<linkmonitor::Schedule> schedule = installer.Current(report_);
        ASSERT_TRUE(schedule);
        EXPECT_EQ(schedule->frequency, frequency);
        EXPECT_EQ(schedule->since.date(), QDate::currentDate());

        EXPECT_EQ(installer.Stop(report_), std::nullopt);
        EXPECT_EQ(systemctl.Calls(),
                  (QStringList{u"--user daemon-reload"_s, u"--user enable --now "_s + timer,
                               u"--user disable --now "_s + timer, u"--user daemon-reload"_s}));
        EXPECT_EQ(QDir(units_).entryList(QDir::Files), QStringList());
        EXPECT_FALSE(installer.Current(report_));
    }
}

TEST_F(MonitorTest, AFailingSystemctlIsToldWithItsMessage) {
    const struct {
        const char* failing;
        bool unitsRemain; // after the failure
    } cases[] = {{"enable", false}, {"disable", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        const FakeSystemctl systemctl(u"running"_s, QString::fromLatin1(c.failing));
        const TimerInstaller installer(program_, systemctl.Program());
        std::optional<QString> failure = installer.Start(report_, Frequency::Daily);
        if (!failure)
            failure = installer.Stop(report_);
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->contains(u"Failed to "_s + QString::fromLatin1(c.failing) +
                                      u" unit: Access denied"_s))
            << failure->toStdString();
        EXPECT_EQ(installer.Current(report_).has_value(), c.unitsRemain);
        QFile::remove(units_ + u'/' + linkmonitor::ServiceName(report_));
        QFile::remove(units_ + u'/' + linkmonitor::TimerName(report_));
    }
}

TEST(SystemdAvailability, FollowsTheUserManagersAnswer) {
    const struct {
        const char* state;
        bool available;
    } cases[] = {{"running", true}, {"degraded", true}, {"offline", false}, {"unknown", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const FakeSystemctl systemctl(QString::fromLatin1(c.state));
        EXPECT_EQ(TimerInstaller(u"/usr/bin/corvane"_s, systemctl.Program()).SystemdAvailable(),
                  c.available);
    }
    const QTemporaryDir empty;
    EXPECT_FALSE(
        TimerInstaller(u"/usr/bin/corvane"_s, empty.filePath(u"systemctl"_s)).SystemdAvailable());
}

TEST(UnitId, IsTheSameForOneReportHoweverItsPathIsWritten) {
    const QString id = linkmonitor::UnitId(u"/home/me/Reports/links.hvk"_s);
    EXPECT_EQ(id.size(), 12);
    EXPECT_EQ(linkmonitor::UnitId(u"/home/me/Reports/../Reports//./links.hvk"_s), id);
    EXPECT_NE(linkmonitor::UnitId(u"/home/me/Reports/links2.hvk"_s), id);
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(linkmonitor::UnitId(u"links.hvk"_s), linkmonitor::UnitId(cwd + u"/links.hvk"_s));
}

// The units pass systemd's own check, and it finds the service's program under a path
// with the characters its quoting deals with: those systemd takes in a program's name
// (started directly) and those it refuses there (started through env).
TEST_F(MonitorTest, SystemdAcceptsTheUnits) {
    const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    const struct {
        QString program;
        QString execStart;
    } cases[] = {
        {argumentRecorder(home_.path() + u"/my 100% $HOME"_s), u"ExecStart=\""_s},
        {program_, u"ExecStart=/usr/bin/env \""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        const FakeSystemctl systemctl(u"running"_s);
        ASSERT_EQ(TimerInstaller(c.program, systemctl.Program()).Start(report_, Frequency::Weekly),
                  std::nullopt);
        const QString service = units_ + u'/' + linkmonitor::ServiceName(report_);
        EXPECT_TRUE(readFile(service).contains(c.execStart)) << readFile(service).toStdString();
        QTemporaryDir runtime; // its user mode wants a runtime folder
        QProcess verify;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        verify.setProcessEnvironment(environment);
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {u"--user"_s, u"verify"_s,
                               units_ + u'/' + linkmonitor::TimerName(report_), service});
        ASSERT_TRUE(verify.waitForFinished(30000));
        EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();
    }
}

// What cron does to a command before /bin/sh runs it (crontab(5)): a % not escaped by a
// backslash ends the command, and a backslash before % or another backslash is dropped.
QString cronCommand(const QString& command) {
    QString result;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (c == u'\\' && i + 1 < command.size() &&
            (command[i + 1] == u'%' || command[i + 1] == u'\\')) {
            result += command[++i];
            continue;
        }
        if (c == u'%')
            break;
        result += c;
    }
    return result;
}

TEST_F(MonitorTest, TheCrontabLineRunsTheCheckOnTheReport) {
    const struct {
        Frequency frequency;
        QString days;
    } cases[] = {{Frequency::Daily, u"*"_s}, {Frequency::Weekly, u"0"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days.toStdString());
        const QString line = linkmonitor::CrontabLine(program_, report_, c.frequency);
        const QStringList fields = line.split(u' ');
        ASSERT_GE(fields.size(), 6);
        const int minute = fields[0].toInt();
        const int hour = fields[1].toInt();
        EXPECT_TRUE(minute >= 0 && minute < 60 && hour >= 0 && hour < 24) << line.toStdString();
        EXPECT_EQ(fields.mid(2, 3), (QStringList{u"*"_s, u"*"_s, c.days}));

        const QString command = line.section(u' ', 5);
        QFile::remove(QFileInfo(program_).dir().filePath(u"args"_s));
        QProcess shell;
        shell.start(u"/bin/sh"_s, {u"-c"_s, cronCommand(command)});
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        EXPECT_EQ(readFile(QFileInfo(program_).dir().filePath(u"args"_s)),
                  u"validate\n"_s + report_ + u'\n');
    }
    EXPECT_EQ(linkmonitor::CrontabLine(program_, report_, Frequency::Daily).section(u' ', 0, 1),
              linkmonitor::CrontabLine(program_, report_, Frequency::Weekly).section(u' ', 0, 1));
}

} // namespace
