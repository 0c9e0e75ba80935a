#pragma once

#include <QDialog>

class ReportModel;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

// Edits one row of a report: its status and the page of the site that links back. Shows
// what the link checks and outreach learnt of the row, read-only, below them.
class frmEditItem : public QDialog {
    Q_OBJECT
public:
    frmEditItem(ReportModel& report, QWidget* parent = nullptr);

    // Shows the row in the dialog.
    void DoEdit(int EIndex);
    int EditIndex = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveChanges();
    void showHistory();

    ReportModel& report_;
    QLineEdit* txtURL_;
    QComboBox* cmbStatus_;
    QPlainTextEdit* txtLinkedOn_;
    QFormLayout* form_;
    int editedRows_ = 0; // the form's rows above the history
};
