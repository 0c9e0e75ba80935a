#include "corvane/monitor/attachmonitor.h"
#include "corvane/monitor/frmmonitorlinks.h"
#include "corvane/monitor/linkmonitor.h"
#include "corvane/results/frmmain.h"
#include "corvane/results/reportcommands.h"
#include "fakesystemctl.h"
#include "scopedvariable.h"
#include "support/reportprompts.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

const messageboxes::Message kSaveFirst{
    u"The links are checked from the report's file, so the report must be saved first. "
    u"Save it now?"_s,
    u"Monitor Links"_s, Icon::Question, Buttons::YesNo, Answer::Yes};

template <class Control> Control& control(QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr)
        throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

class MonitorLinksTest : public testing::Test {
protected:
    // A results window with a report in a file of the scratch home.
    MonitorLinksTest() {
        results_.AddResult(u"http://www.partner.com/"_s, 4, 1, u"garden tools"_s, 20, 5);
        results_.ReportName = home_.filePath(u"links.hvk"_s);
        reportcommands::Save(&results_, results_);
    }
    QString timerFile() const {
        return home_.path() + u"/.config/systemd/user/"_s +
               linkmonitor::TimerName(results_.ReportName);
    }

    QTemporaryDir home_;
    ScopedVariable homeVariable_{"HOME", QFile::encodeName(home_.path())};
    ScopedVariable config_{"XDG_CONFIG_HOME", QFile::encodeName(home_.path() + u"/.config"_s)};
    frmMain results_;
};

TEST_F(MonitorLinksTest, StartsChangesAndStopsTheSchedule) {
    const FakeSystemctl systemctl(u"running"_s);
    const linkmonitor::TimerInstaller installer(u"/usr/bin/corvane"_s, systemctl.Program());
    frmMonitorLinks dialog(results_, installer);
    QLabel& state = control<QLabel>(dialog, "lblState");
    QPushButton& stop = control<QPushButton>(dialog, "cmdStop");
    EXPECT_EQ(state.text(), u"Not monitored."_s);
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_TRUE(control<QPlainTextEdit>(dialog, "txtCrontab").isHidden());

    control<QPushButton>(dialog, "cmdStart").click();
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    EXPECT_EQ(state.text(), u"Monitored daily since "_s + today + u'.');
    EXPECT_TRUE(stop.isEnabled());

    control<QRadioButton>(dialog, "optWeekly").click();
    control<QPushButton>(dialog, "cmdStart").click();
    EXPECT_EQ(state.text(), u"Monitored weekly since "_s + today + u'.');
    {
        // A dialog opened later finds the schedule.
        frmMonitorLinks again(results_, installer);
        EXPECT_TRUE(control<QRadioButton>(again, "optWeekly").isChecked());
        EXPECT_EQ(control<QLabel>(again, "lblState").text(), state.text());
    }

    stop.click();
    EXPECT_EQ(state.text(), u"Not monitored."_s);
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_FALSE(QFile::exists(timerFile()));
}

TEST_F(MonitorLinksTest, AReportNotInItsFileIsSavedFirst) {
    const FakeSystemctl systemctl(u"running"_s);
    const linkmonitor::TimerInstaller installer(u"/usr/bin/corvane"_s, systemctl.Program());
    results_.AddResult(u"http://www.newcomer.com/"_s, 2, 3, u"garden tools"_s, 8, 1);
    results_.MarkChanged();
    frmMonitorLinks dialog(results_, installer);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kSaveFirst, Answer::No);
        control<QPushButton>(dialog, "cmdStart").click();
    }
    EXPECT_FALSE(QFile::exists(timerFile()));
    EXPECT_TRUE(results_.Changed);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kSaveFirst, Answer::Yes);
        control<QPushButton>(dialog, "cmdStart").click();
    }
    EXPECT_FALSE(results_.Changed);
    QFile saved(results_.ReportName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("www.newcomer.com"));
    EXPECT_TRUE(QFile::exists(timerFile()));
}

TEST_F(MonitorLinksTest, AFailureIsToldWithSystemctlsWords) {
    const FakeSystemctl systemctl(u"running"_s, u"enable"_s);
    const linkmonitor::TimerInstaller installer(u"/usr/bin/corvane"_s, systemctl.Program());
    frmMonitorLinks dialog(results_, installer);
    ScriptedPrompts prompts;
    prompts.Expect({u"Monitoring could not be started.\n\nsystemctl --user enable --now "_s +
                        linkmonitor::TimerName(results_.ReportName) +
                        u" failed (exit status 1): Failed to enable unit: Access denied"_s,
                    u"Monitor Links"_s, Icon::Critical},
                   Answer::Ok);
    control<QPushButton>(dialog, "cmdStart").click();
    EXPECT_EQ(control<QLabel>(dialog, "lblState").text(), u"Not monitored."_s);
}

TEST_F(MonitorLinksTest, SaveAsMovesTheScheduleToTheNewFile) {
    const FakeSystemctl systemctl(u"running"_s);
    const ScopedVariable path{"PATH",
                              QFile::encodeName(systemctl.Folder()) + ':' + qgetenv("PATH")};
    const linkmonitor::TimerInstaller installer(u"/usr/bin/corvane"_s, systemctl.Program());
    const QString oldPath = results_.ReportName;
    ASSERT_EQ(installer.Start(oldPath, linkmonitor::Frequency::Weekly), std::nullopt);
    AttachMonitor(results_);
    const QString newPath = home_.filePath(u"renamed.hvk"_s);
    {
        ScriptedPrompts prompts;
        prompts.ExpectFile(SaveReportAsRequest(), newPath);
        results_.findChild<QAction*>(u"mnuSaveAs"_s)->trigger();
    }
    EXPECT_EQ(installer.Current(oldPath), std::nullopt);
    const std::optional<linkmonitor::Schedule> moved = installer.Current(newPath);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->frequency, linkmonitor::Frequency::Weekly);
    QFile unit(home_.path() + u"/.config/systemd/user/"_s + linkmonitor::ServiceName(newPath));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    EXPECT_TRUE(unit.readAll().contains(QFile::encodeName(newPath)));
}

TEST_F(MonitorLinksTest, WithoutSystemdTheCrontabLineIsShown) {
    const FakeSystemctl systemctl(u"offline"_s);
    const linkmonitor::TimerInstaller installer(u"/usr/bin/corvane"_s, systemctl.Program());
    frmMonitorLinks dialog(results_, installer);
    QPlainTextEdit& line = control<QPlainTextEdit>(dialog, "txtCrontab");
    EXPECT_FALSE(line.isHidden());
    EXPECT_TRUE(line.isReadOnly());
    EXPECT_TRUE(control<QPushButton>(dialog, "cmdStart").isHidden());
    EXPECT_TRUE(control<QPushButton>(dialog, "cmdStop").isHidden());
    EXPECT_FALSE(control<QLabel>(dialog, "lblNoSystemd").isHidden());
    EXPECT_EQ(line.toPlainText(),
              installer.CrontabLine(results_.ReportName, linkmonitor::Frequency::Daily));
    control<QRadioButton>(dialog, "optWeekly").click();
    EXPECT_EQ(line.toPlainText(),
              installer.CrontabLine(results_.ReportName, linkmonitor::Frequency::Weekly));
}

// The menu command opens the dialog for the program's own executable, with the systemctl
// found on PATH.
TEST_F(MonitorLinksTest, TheFileMenuOpensIt) {
    const FakeSystemctl systemctl(u"running"_s);
    const ScopedVariable path("PATH",
                              QFile::encodeName(systemctl.Folder()) + ':' + qgetenv("PATH"));
    AttachMonitor(results_);
    const WhenModal<frmMonitorLinks> start([](frmMonitorLinks& dialog) {
        control<QPushButton>(dialog, "cmdStart").click();
        dialog.reject();
    });
    control<QAction>(results_, "mnuMonitorLinks").trigger();
    QFile service(home_.path() + u"/.config/systemd/user/"_s +
                  linkmonitor::ServiceName(results_.ReportName));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    EXPECT_TRUE(service.readAll().contains(
        linkmonitor::SystemdQuoted(QCoreApplication::applicationFilePath(),
                                   linkmonitor::ExecWord::Program)
            .toUtf8()));
}

} // namespace
