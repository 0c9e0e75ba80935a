#pragma once

#include <QDialog>

class frmMain;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Edits one row of the results: its status and the page of the site that links back.
class frmEditItem : public QDialog {
    Q_OBJECT
public:
    explicit frmEditItem(frmMain& owner);

    // Shows the row in the dialog.
    void DoEdit(int EIndex);
    int EditIndex = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveChanges();

    frmMain& owner_;
    QLineEdit* txtURL_;
    QComboBox* cmbStatus_;
    QPlainTextEdit* txtLinkedOn_;
};
