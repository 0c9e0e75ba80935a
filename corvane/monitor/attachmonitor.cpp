#include "attachmonitor.h"

#include "corvane/monitor/frmmonitorlinks.h"
#include "corvane/monitor/linkmonitor.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/results/frmmain.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

void AttachMonitor(frmMain& results) {
    QObject::connect(&results, &frmMain::MonitorLinksRequested, &results, [&results] {
        const linkmonitor::TimerInstaller installer(QCoreApplication::applicationFilePath());
        frmMonitorLinks(results, installer, &results).exec();
    });
    // The timer checks the file the user goes on working in; the copy left under the old
    // name is no longer checked.
    QObject::connect(
        &results, &frmMain::ReportRenamed, &results, [&results](const QString& oldPath) {
            const linkmonitor::TimerInstaller installer(QCoreApplication::applicationFilePath());
            const std::optional<linkmonitor::Schedule> schedule = installer.Current(oldPath);
            if (!schedule)
                return;
            std::optional<QString> failure =
                installer.Start(results.ReportName, schedule->frequency);
            if (!failure)
                failure = installer.Stop(oldPath);
            if (failure)
                messageboxes::Show(&results, {u"The links of the report are still checked in its "
                                              u"old file %1, not in %2: %3"_s.arg(
                                                  oldPath, results.ReportName, *failure),
                                              u"Monitor Links"_s, messageboxes::Icon::Exclamation});
        });
}
