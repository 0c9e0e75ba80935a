#pragma once

#include "donotcontact.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class frmMain;

// The do-not-contact list: its entries, one typed in and added, the selected ones
// removed, a text file imported into it or the list exported as one. Every change is
// written to the program's file at once, so a campaign running meanwhile heeds it.
class frmDoNotContact : public QDialog {
    Q_OBJECT
public:
    // path: the file the list is kept in.
    explicit frmDoNotContact(QWidget* parent = nullptr,
                             const QString& path = DoNotContactList::FilePath());

private:
    void addEntry();
    void removeSelected();
    void importFile();
    void exportFile();
    // Writes the list to its file and shows it, with these entries selected.
    void keep(const QStringList& selected);
    void showEntries(const QStringList& selected);

    QString path_;
    DoNotContactList list_;
    QLineEdit* txtEntry_;
    QListWidget* lstEntries_;
    QPushButton* cmdAdd_;
    QPushButton* cmdRemove_;
    QPushButton* cmdImport_;
};

// Carries out the results window's "Do Not Contact..." command in its dialog.
void AttachDoNotContact(frmMain& results);
