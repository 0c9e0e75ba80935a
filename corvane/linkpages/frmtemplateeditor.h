#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// A small plain-text editor for the link page template: inserts the template's markers
// from its menu (function keys), shows unsaved changes in its caption with a final "*",
// saves the file in place and offers to save on closing.
class frmTemplateEditor : public QDialog {
    Q_OBJECT
public:
    explicit frmTemplateEditor(QWidget* parent = nullptr);

    // The template file being edited.
    QString FileName;
    // Whether there are unsaved changes.
    bool bDirty = false;

    // Shows the file's text; the caption "Template Editor" and no changes.
    void Load(const QString& fileName);
    // Writes the text to FileName, replacing the file whole; false after a message when it
    // could not be written.
    bool Save();

protected:
    void reject() override;

private:
    void textChanged();
    void insertMarker(const QString& marker);
    // Asks to save unsaved changes; false when the changes could not be saved (the window
    // stays, nothing is lost).
    bool mayClose();

    QPlainTextEdit* rtbTemplate_;
    bool loading_ = false;
};
