#pragma once

#include "corvane/outreach/contactfinder.h"

#include <memory>
#include <QDialog>
#include <QString>

class frmMain;
class ReportModel;
class LynxGrid;
class PoliteTransfer;
class RobotsCache;
class QLabel;
class QPushButton;
class QTimer;

// Reads one prospect's site page by page, breadth first, and lists the e-mail addresses
// and contact pages it finds as they come. The collection ends by itself once no page is
// left or more than ten contact methods are listed; Stop, Esc or a close request end it
// sooner. Double-clicking a row writes to the address or opens the page. The report's row
// keeps the first address found as its contact address, unless it has one already; an
// address double-clicked becomes its contact address.
class frmContactLocator : public QDialog {
    Q_OBJECT
public:
    // row: the report's row of the site, whose status a message sent from here may set.
    frmContactLocator(ReportModel& report, int row = -1, QWidget* parent = nullptr);
    ~frmContactLocator() override;

    // The site to search; set before the window is shown.
    QString StartURL;

    // Counts a page and starts its fetch.
    void ScanNextPage();
    // The pages of the site found so far, the start address first.
    QStringList Queue() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startCollecting();
    void nextPageTick();
    // url: the address the page finally came from, after any redirect (to https, say).
    void pageArrived(const QString& document, const QString& url);
    void pageSkipped(int status, const QString& reason);
    void pageDone();
    void finishStopped();
    void stopCollecting();
    void list(const std::vector<ContactMethod>& found);
    void showDots();
    void contactDoubleClicked();
    // Makes the address the one the report's row is written to.
    void storeAddress(const QString& address);

    ReportModel& report_;
    int row_;
    QLabel* Label1_;
    QLabel* lblDots_;
    LynxGrid* lstContact_;
    QPushButton* cmdStop_;
    QLabel* lblScanned_;
    QTimer* tmrNext_;
    QTimer* tmrDots_;
    RobotsCache* robots_;
    PoliteTransfer* httpContact_;

    std::unique_ptr<ContactFinder> finder_;
    QString CurrentPageURL;
    int NextIndex = 0;
    int PagesScanned = 0;
    int DotCount = 0;
    bool bStopped = false;
};

// Opens the contact locator over the results window for a row's site when the user asks
// for its contact information (the menu or the row's Contact cell).
void AttachContactLocator(frmMain& results);
