#include "attachmonitor.h"

#include "corvane/monitor/frmmonitorlinks.h"
#include "corvane/monitor/linkmonitor.h"
#include "corvane/results/frmmain.h"

#include <QCoreApplication>

void AttachMonitor(frmMain& results) {
    QObject::connect(&results, &frmMain::MonitorLinksRequested, &results, [&results] {
        const linkmonitor::TimerInstaller installer(QCoreApplication::applicationFilePath());
        frmMonitorLinks(results, installer, &results).exec();
    });
}
