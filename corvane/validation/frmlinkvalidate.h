#pragma once

#include "corvane/validation/linkvalidation.h"

#include <memory>
#include <QDialog>
#include <QString>
#include <vector>

class cFernwick;
class ReportModel;
class LynxGrid;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Checks whether partner sites link back to the report's LinkBackURL, with one crawler
// process: one row of the report alone (SearchSingle), or a list of rows one after
// another (SearchList), and writes the outcome into the report's rows.
//
// The crawler is created with the window and calls the On... members back by name. The
// window closes through OnStop whenever the crawl is stopped or its process is lost; a
// lost process is reported to the user once, and nothing is written then.
class frmLinkValidate : public QDialog {
    Q_OBJECT
public:
    // crawlerProgram: the fernwick program that does the checking. Messages that outlive
    // the window appear over parent.
    frmLinkValidate(ReportModel& report, const QString& crawlerProgram, QWidget* parent = nullptr);
    ~frmLinkValidate() override;

    // Adds a report row to the list that SearchList checks.
    void AddListItem(const linkvalidation::Target& target);
    // Checks one site, the report's row: its known linking page first (when there is
    // one), then the site.
    void SearchSingle(const QString& StartURL, const QString& ValidLinkURL, int row);
    // Checks the rows of the list in order, 500 ms apart, and writes their outcome into
    // the report once the last is done.
    void SearchList();
    // Shows the window modal, unless it has already closed (its crawler lost at once).
    void ShowModal();
    bool Unloaded() const { return unloaded_; }

    Q_INVOKABLE void OnScanPage(const QString& URL);
    Q_INVOKABLE void OnLinkGone();
    Q_INVOKABLE void OnLinkVerified(const QString& URL, int PR);
    Q_INVOKABLE void OnLinkFound(const QString& OnURL, const QString& FullLinkCode, int PR);
    Q_INVOKABLE void OnComplete();
    Q_INVOKABLE void OnStop();
    Q_INVOKABLE void OnPageNotRead(const QString& URL, const QString& Reason);

public slots:
    // Every way of closing the window comes here: a scan in progress is only stopped
    // after the user agrees.
    void reject() override;

private:
    void buildSingleFrame();
    void sizeWindow(int widthTwips, int heightTwips);
    void scanNext();
    void finishList();
    void setListStatus(int row, const QString& status);
    // A row whose site could not be read shows why, in a Status column wide enough.
    void setNotChecked(int row, const QString& reason);
    void showLinkCode(const QString& text);
    void singleResult(const QString& status);
    void save();
    void cancel();
    bool crawlerWorking();
    // Closes the window of a crawler that is not working.
    void closeIdle();
    // Stops the crawl; the window closes when the stop is answered.
    void stopScan();
    void releaseCrawler();
    void unload();
    void reportLostCrawler(const QString& reason, bool started);

    ReportModel& report_;
    const QString crawlerProgram_;
    int singleRow_ = -1;
    std::unique_ptr<cFernwick> crawler_;
    bool listMode_ = false;
    bool unloaded_ = false;
    // The index of the next list row to check; the row being checked is NextItem - 1.
    int NextItem = 0;
    std::vector<int> reportRows_;         // the report row of each list row
    linkvalidation::SiteReading reading_; // of the check under way
    linkvalidation::NotCheckedTally notChecked_;

    LynxGrid* lstResults_;
    QGroupBox* fmeSingle_;
    QLabel* lblStatus_;
    QPlainTextEdit* txtURL_;
    QPlainTextEdit* txtLinkCode_;
    QPushButton* cmdSave_;
    QPushButton* cmdCancel_;
    QPushButton* cmdClose_;
    QTimer* tmrScanNext_;
    QTimer* tmrStartSingle_;
};
