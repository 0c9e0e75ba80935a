#pragma once

#include <QDialog>

class ReportModel;
class QLineEdit;

// Sets the address of the user's own site that partners of this report should link to.
class frmSetLinkBack : public QDialog {
    Q_OBJECT
public:
    explicit frmSetLinkBack(ReportModel& report, QWidget* parent = nullptr);

private:
    void ok();

    ReportModel& report_;
    QLineEdit* txtLinkbackURL_;
};
