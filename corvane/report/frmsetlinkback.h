#pragma once

#include <QDialog>

class frmMain;
class QLineEdit;

// Sets the address of the user's own site that partners of this report should link to.
class frmSetLinkBack : public QDialog {
    Q_OBJECT
public:
    explicit frmSetLinkBack(frmMain& owner);

private:
    void ok();

    frmMain& owner_;
    QLineEdit* txtLinkbackURL_;
};
