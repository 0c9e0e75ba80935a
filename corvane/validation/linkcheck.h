#pragma once

#include "corvane/validation/linkvalidation.h"

#include <memory>
#include <optional>
#include <QDate>
#include <QObject>
#include <QString>
#include <vector>

class cFernwick;
class QTimer;
class ReportModel;

// What a single check found, as it is shown.
struct SingleOutcome {
    // The status line: "Link Found On:", "Previous Link Valid!", ...
    QString status;
    // What replaces the site's address shown: the page found with its rank, or "Spider
    // Complete..."; nothing when the address stays.
    std::optional<QString> shown;
    // The return link information: the link's HTML, or what the check found.
    QString details;

    bool operator==(const SingleOutcome&) const = default;
};

// Checks whether partner sites link back to the report's LinkBackURL, with one crawler
// process: one row of the report alone (CheckSingle), or a list of rows one after another
// (CheckList), and writes the outcome into the report's rows. It shows nothing: its owner
// shows the signals.
//
// The crawler calls the On... members back by name (the check is its owner). The crawler
// is released as soon as a single check has its outcome, or a list is done; a stop or a
// lost process ends the check and nothing is written then.
class LinkCheck : public QObject {
    Q_OBJECT
public:
    // crawlerProgram: the fernwick program that does the checking.
    LinkCheck(ReportModel& report, const QString& crawlerProgram, QObject* parent = nullptr);
    ~LinkCheck() override;

    QString CrawlerProgram() const { return crawlerProgram_; }
    // Starts the crawler process. One that cannot start ends the check (CrawlerLost), maybe
    // before this returns.
    void StartCrawler();

    // Checks one site, a report row: its known linking page first (when there is one),
    // then the site, 500 ms from now.
    void CheckSingle(const linkvalidation::Target& target);
    // Writes what the single check found into its report row: Linked on the page found,
    // or Unlinked when its known link is gone, with the row's link history. False when the
    // check brought no news.
    bool SaveSingleOutcome();

    // Adds a report row to the list that CheckList checks.
    void AddListItem(const linkvalidation::Target& target);
    // Checks the rows of the list in order, 500 ms apart, and writes their outcome and link
    // history into the report once the last is done (nothing once the check has ended).
    void CheckList();

    // The day the checks are noted on in the rows' link histories; today when none is set.
    void SetCheckDay(QDate day) { checkDay_ = day; }

    // Whether the crawler is busy with a check. Asking serves its callbacks meanwhile.
    bool Working();
    // Stops a check under way: the crawler answers with Stopped (or CrawlerLost). Nothing
    // is signalled afterwards.
    void Stop();
    // Ends a check whose crawler is not working: a crawler found lost that has not said so
    // yet is reported (CrawlerLost). Nothing is signalled afterwards.
    void Close();
    // Ends the check at once and releases the crawler; nothing is signalled afterwards.
    void Release();

    // The crawler's callbacks.
    Q_INVOKABLE void OnScanPage(const QString& URL);
    Q_INVOKABLE void OnLinkGone();
    Q_INVOKABLE void OnLinkVerified(const QString& URL, int PR);
    Q_INVOKABLE void OnLinkFound(const QString& OnURL, const QString& FullLinkCode, int PR);
    Q_INVOKABLE void OnComplete();
    Q_INVOKABLE void OnStop();
    Q_INVOKABLE void OnPageNotRead(const QString& URL, const QString& Reason);

signals:
    // The crawler reads a page of the site.
    void PageScanned(const QString& url);
    // The known linking page no longer links; the site is searched.
    void LinkGone();
    // The single check has its outcome; the crawler is gone.
    void SingleChecked(const SingleOutcome& outcome);
    // A list row's check begins.
    void RowStarted(int row);
    // A list row's check ended with a status ("Good", "Unlinked", "Not Found") and the
    // Linked On URL it gets if it is good.
    void RowChecked(int row, const QString& status, const QString& linkedOn);
    // A list row's site could not be read, and why.
    void RowNotChecked(int row, const QString& reason);
    // The list is done and its outcome written into the report; notChecked tells of the
    // partners that could not be checked (empty when every one was).
    void ListFinished(const QString& notChecked);
    // The crawler answered a stop; nothing was written.
    void Stopped();
    // The crawler's process was lost (or never started); nothing was written.
    void CrawlerLost(const QString& reason, bool started);

private:
    // One row of the list: the report row it checks, its status, the Linked On URL it
    // gets if it is good, and why its site could not be read.
    struct ListRow {
        linkvalidation::Target target;
        QString status;
        QString linkedOn;
        std::optional<QString> notRead;
    };

    // Gives the crawler the site to check; false when the crawler went meanwhile.
    bool prepareCrawler(const QString& url, const QString& linkedOn);
    void scanNext();
    void finishList();
    // The row being checked; nothing when there is none.
    ListRow* currentRow();
    void rowChecked(const QString& status);
    void singleChecked(const SingleOutcome& outcome);
    void recordHistory(int reportRow, LinkHistory::Outcome outcome, const QString& reason);

    ReportModel& report_;
    const QString crawlerProgram_;
    std::unique_ptr<cFernwick> crawler_;
    bool listMode_ = false;
    int singleRow_ = -1;
    std::optional<linkvalidation::RowChange> singleChange_;
    bool linkGone_ = false;
    // The index of the next list row to check; the row being checked is NextItem - 1.
    int NextItem = 0;
    std::vector<ListRow> rows_;
    linkvalidation::SiteReading reading_; // of the check under way
    linkvalidation::NotCheckedTally notChecked_;
    QDate checkDay_;
    QTimer* tmrScanNext_;
    QTimer* tmrStartSingle_;
};
