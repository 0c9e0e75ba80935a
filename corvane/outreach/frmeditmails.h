#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The message template editor: writes a template's subject and body, inserts the
// variables the send window fills in, and opens and saves template files. It starts with
// an empty, new template every time.
class frmEditMails : public QDialog {
    Q_OBJECT
public:
    explicit frmEditMails(QWidget* parent = nullptr);

    // The full path of the template being edited; empty for a new one.
    QString TemplateFile;
    // The subject or body changed since the last new, open or save.
    bool bChanged = false;
    // Where a chosen variable goes: the subject (true) or the body (false).
    bool bSubjectTarget = true;

    bool ValidateTemplate();

public slots:
    // Every way of closing comes here: with unsaved changes, asks first.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MarkTemplateChanged();
    void AskSaveTemplate();
    // False when the file could not be written (the user was told).
    bool WriteTemplate();
    void newTemplate();
    void saveMessage();
    void saveMessageAs();
    void openMessage();
    void saveChanges();
    void variableChosen(int index);

    QLineEdit* txtSubject_;
    QComboBox* cmbVariables_;
    QPlainTextEdit* rtbEmail_;
};
