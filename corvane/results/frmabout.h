#pragma once

#include <QDialog>

class QPushButton;

// The program's name, version and rights notice, and a way to the system's details.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // What "System Info..." shows: the operating system, the machine, the screen and the
    // libraries this program runs on.
    static QString SystemInfo();

private:
    void showSystemInfo();

    QPushButton* ok_;
};
