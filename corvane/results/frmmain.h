#pragma once

#include "corvane/report/reportmodel.h"
#include "corvane/search/crawlerpool.h"

#include <QMainWindow>
#include <QString>

class CollectingPanel;
class LynxGrid;
class QLabel;
class QTimer;

// The results window: one report in a grid of prospect sites, and while a search runs,
// the collecting panel over the grid with the pool of crawlers that fills it. The window
// is the report it shows (a ReportModel): the report's rows, settings and changed flag
// are its own, and the windows that send mail, build link pages and check links take it
// as the report they work on.
class frmMain : public QMainWindow, public ReportModel {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    LynxGrid* grdResults() const { return grdResults_; }
    CrawlerPool& Pool() { return pool_; }

    // The crawler program; by default the fernwick beside this program.
    void SetCrawlerProgram(const QString& program) { pool_.SetCrawlerProgram(program); }
    QString CrawlerProgram() const { return pool_.CrawlerProgram(); }

    // Starts collecting into a new untitled report: a crawler per thread, each on the
    // next page of the jobs.
    void StartJobs(const QList<SearchJob>& jobs, const SearchLimits& limits);
    bool IsCollecting() const { return pool_.IsCollecting(); }
    // Asks every crawler to stop and waits until all have; no result is added afterwards.
    void Stop() { pool_.Stop(); }

    // Reads the report in the file into the window (a search still running is stopped
    // first); a file that cannot be read leaves the window as it was, after a message.
    // FileName becomes the full path of the file. Whether the report was loaded.
    bool LoadReport(QString& FileName);
    // Asks for a report file and loads it, after offering to save the changes. Whether a
    // report was loaded (not when the user cancelled or the file could not be read).
    bool StartLoad();

    // The crawlers' callbacks, as the pool takes them.
    void OnGoodResult(const QString& URL, int PageRank, int GoogleRank, const QString& Keyword,
                      int Links, int LinksOut) {
        pool_.OnGoodResult(URL, PageRank, GoogleRank, Keyword, Links, LinksOut);
    }
    void OnComplete() { pool_.OnComplete(); }
    void OnStop() { pool_.OnStop(); }

signals:
    // The window has closed (not while collecting: that close waits for the crawlers).
    void Closed();
    // "Return to Search Menu": the search window is to be shown (this window closes next).
    void SearchWindowRequested();

    // Commands of the windows that work on this report (contact search, mail, link pages,
    // link validation), raised by the menus and the grid; the program connects each to
    // the window that carries it out. A row argument is a grid row, -1 for none.
    void ContactSearchRequested(int row);
    void LinkSearchRequested(int row);
    void SpiderContactedRequested();
    void RevalidateKnownRequested();
    void MailConfigRequested();
    void MailTemplateEditorRequested();
    void BuildLinkPagesRequested();
    void MonitorLinksRequested();
    void DoNotContactRequested();
    // Item > Write to Selected: a campaign to the selected rows.
    void WriteToSelectedRequested();
    // Item > Check for Replies: the mailbox is read for answers to campaign mails.
    void CheckRepliesRequested();
    // A report was read from its file into the window.
    void ReportLoaded();
    // File > Save Report As... wrote the report under a new name (ReportName); what belongs
    // to the report's file (its campaign, its link monitoring) follows it.
    void ReportRenamed(const QString& oldPath);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    // Where the window was left last time, or most of its screen, centred; the widths of
    // the columns (none narrower than its header) and the sort column likewise.
    void restoreLayout();
    void saveLayout() const;
    // The URL column takes the width the other columns leave.
    void fitUrlColumn();
    void setCaption();
    // On unsaved changes, asks whether to save them and does so on Yes; false when the
    // command is to be abandoned.
    bool AskSaveChanges();
    bool saveReportCommand();
    void markAs(const QString& status);
    void deleteItems();
    void editItem(int row);
    void exitProgram();
    void returnToSearch();
    void gridClicked();
    void gridMouseMoved();

    void resultArrived(const QString& URL, int PageRank, int GoogleRank, const QString& Keyword,
                       int Links, int LinksOut);
    void crawlersLost(const QStringList& what, bool searchEnded);
    void collectionFinished(CrawlerPool::End how);
    // What ends every collection: the title says what was found, also when nothing was.
    void collectionEnded();
    // The panel goes, the title is brought up to date and the rows are sorted by page
    // rank, highest first.
    void FinishCollecting();
    // After the completion or loss messages: the pages that could not be read, if any.
    void showPagesNotRead(const QString& text);
    void showTitle();

    LynxGrid* grdResults_;
    QLabel* lblListTitle_;
    CollectingPanel* picCollecting_;
    QTimer* tmrUnload_;

    CrawlerPool pool_;
    SearchLimits limits_;
    bool ExitRequested = false;
    bool programExitRequested_ = false; // "Exit Program": the search window closes with this one
    bool titlePending_ = false;
};
