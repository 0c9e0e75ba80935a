#pragma once

#include "corvane/validation/linkvalidation.h"

#include <QDialog>
#include <QString>

class LinkCheck;
class LynxGrid;
class ReportModel;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
struct SingleOutcome;

// The link validation window: shows a link check (LinkCheck) of one row of the report
// (SearchSingle) or of a list of rows (SearchList), and lets the user save a single
// check's outcome or stop the check.
//
// The window closes whenever the check is stopped or its crawler is lost; a lost crawler
// is reported to the user once, and nothing is written then.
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

    // The crawler's callbacks, as the check takes them.
    void OnScanPage(const QString& URL);
    void OnLinkGone();
    void OnLinkVerified(const QString& URL, int PR);
    void OnLinkFound(const QString& OnURL, const QString& FullLinkCode, int PR);
    void OnComplete();
    void OnStop();
    void OnPageNotRead(const QString& URL, const QString& Reason);

public slots:
    // Every way of closing the window comes here: a scan in progress is only stopped
    // after the user agrees.
    void reject() override;

private:
    void buildSingleFrame();
    void sizeWindow(int widthTwips, int heightTwips);
    void rowStarted(int row);
    void rowChecked(int row, const QString& status, const QString& linkedOn);
    // A row whose site could not be read shows why, in a Status column wide enough.
    void rowNotChecked(int row, const QString& reason);
    void listFinished(const QString& notChecked);
    void singleChecked(const SingleOutcome& outcome);
    void showLinkCode(const QString& text);
    void save();
    void cancel();
    void unload();
    void reportLostCrawler(const QString& reason, bool started);

    LinkCheck* check_;
    bool unloaded_ = false;

    LynxGrid* lstResults_;
    QGroupBox* fmeSingle_;
    QLabel* lblStatus_;
    QPlainTextEdit* txtURL_;
    QPlainTextEdit* txtLinkCode_;
    QPushButton* cmdSave_;
    QPushButton* cmdCancel_;
    QPushButton* cmdClose_;
};
