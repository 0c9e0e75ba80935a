#pragma once

#include "corvane/search/jobpool.h"

#include <optional>
#include <QMainWindow>
#include <QString>
#include <vector>

class cFernwick;
class LynxGrid;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// The results window: one report in a grid of prospect sites, and while a search runs,
// the pool of crawlers that fills it, with the collecting panel over the grid.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    enum Column {
        ColStatus,
        ColURL,
        ColContact,
        ColPR,
        ColPosition,
        ColKeyword,
        ColLinksIn,
        ColLinksOut,
        ColScore
    };

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The report: its file ("Untitled" for a new search), whether it has unsaved
    // changes, and its mail settings.
    QString ReportName = QStringLiteral("Untitled");
    bool Changed = false;
    QString EmailFromName;
    QString EmailFromAddress;
    QString SMTPServer;
    qint32 SMTPPort = 25;

    // The crawler program; by default the fernwick beside this program.
    void SetCrawlerProgram(const QString& program) { crawlerProgram_ = program; }

    // Starts collecting: a crawler per thread, each on the next page of the jobs.
    void StartJobs(const QList<SearchJob>& jobs, const SearchLimits& limits);
    bool IsCollecting() const;
    // Asks every crawler to stop; the collection ends once all have.
    void Stop();
    void MarkChanged();

    // The crawlers' callbacks.
    Q_INVOKABLE void OnGoodResult(const QString& URL, int PageRank, int GoogleRank,
                                  const QString& Keyword, int Links, int LinksOut);
    Q_INVOKABLE void OnComplete();
    Q_INVOKABLE void OnStop();

signals:
    // The window has closed (not while collecting: that close waits for the crawlers).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Crawler {
        cFernwick* crawler = nullptr;
        std::optional<JobPool::Page> page; // what it was given last
    };

    void StartNextJob(std::size_t index);
    // Idle crawlers take the next pages; the collection ends when none is left to give
    // and none is working.
    void dealAndComplete();
    void FinishCollecting();
    void releaseLostCrawlers();
    void showDots();
    void showTitle();

    LynxGrid* grdResults_;
    QLabel* lblListTitle_;
    QFrame* picCollecting_;
    QLabel* lblDots_;
    QPushButton* cmdStop_;
    QTimer* tmrDots_;
    QTimer* tmrUnload_;

    QString crawlerProgram_;
    std::vector<Crawler> Crawlers;
    JobPool pool_;
    SearchLimits limits_;
    bool collecting_ = false;
    bool JobsExhausted = false;
    int DotCount = 0;
    bool ExitRequested = false;
    bool stopRequested_ = false;
    bool titlePending_ = false;
    bool dealingPages_ = false;
    bool dealAgain_ = false;
    quint64 pagesDealt_ = 0;
    // Counts collections; a step that finds it changed after a call into a crawler
    // knows that the collection it served has ended meanwhile.
    int generation_ = 0;
};
