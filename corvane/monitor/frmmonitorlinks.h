#pragma once

#include "corvane/monitor/linkmonitor.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ReportModel;

// File > Monitor Links...: checks the report's linked and contacted rows daily or weekly
// without the window open, through a systemd user timer; where the user has no systemd
// instance, the crontab line that does it instead. The report is checked from its file,
// so it must be saved first.
class frmMonitorLinks : public QDialog {
    Q_OBJECT
public:
    frmMonitorLinks(ReportModel& report, const linkmonitor::TimerInstaller& installer,
                    QWidget* parent = nullptr);

private:
    void startMonitoring();
    void stopMonitoring();
    // Whether the report is in its file as shown; offers to save it when not.
    bool haveSavedReport();
    // Whether the report has a file (it is saved or was loaded).
    bool inFile() const;
    linkmonitor::Frequency chosenFrequency() const;
    // The state, the buttons and the crontab line as the report and the timer are now.
    void showState();
    // Where there is no systemd: the line for the report and the frequency chosen.
    void showCrontabLine();

    ReportModel& report_;
    const linkmonitor::TimerInstaller& installer_;
    const bool systemd_;
    QRadioButton* optDaily_;
    QRadioButton* optWeekly_;
    QLabel* lblState_;
    QPlainTextEdit* txtCrontab_;
    QPushButton* cmdStart_;
    QPushButton* cmdStop_;
};
