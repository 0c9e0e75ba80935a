#pragma once

#include <QDialog>

class ReportModel;

// The report at a glance: its file, the keywords it covers, when its data was collected
// and how many sites were contacted, link back or refused, and a chart of the partners
// linked over time when links were checked.
class frmSummary : public QDialog {
    Q_OBJECT
public:
    explicit frmSummary(const ReportModel& report, QWidget* parent = nullptr);
};
