#pragma once

#include "crawlerlog.h"
#include "fernwick/http/httptransfer.h"
#include "fernwick/http/politetransfer.h"
#include "fernwick/http/robotscache.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <stdexcept>
#include <vector>

struct CrawlerProperties;
class QEventLoop;

// What the crawl jobs of one crawler object share: the three transfers (Http1 for search
// pages and the page-rank and link-count queries, httpOut for outbound counts,
// httpVerifyLink for the verification crawl), the two timers, the log, the waits for an
// answer, and loading and unloading.
//
// Unloading stops the timers, abandons every transfer in flight (none of them reports
// anything afterwards), empties the log and tells the jobs to empty their lists; the
// jobs' variables keep their values. Using a transfer or a timer loads the session again,
// which sets the agent text of all three transfers.
class CrawlSession : public QObject {
    Q_OBJECT
public:
    static const QString UserAgent;
    static constexpr int TimerInterval = 500;

    explicit CrawlSession(CrawlerProperties& properties);

    bool IsLoaded() const { return loaded_; }
    void Load();
    void Unload();

    HttpTransfer& Http1();
    // The two that read partner sites, respecting robots.txt when the crawl is asked to.
    PoliteTransfer& HttpOut();
    PoliteTransfer& HttpVerifyLink();
    QTimer& TmrNextGet();
    QTimer& TmrNextPage();

    // Pumps events until the flag is set or the crawl is stopped.
    void WaitFor(const bool& done);
    // Ends every wait now under way; each then looks at its flag again.
    void Wake();

    void AddLog(const QString& Ads);
    // Read by nothing in the program; kept as the window keeps it.
    const QString& Log() const { return txtLog_.Text(); }

    // Keeps the first reason the page or one of its lookups could not be read.
    void RecordFailure(const QString& reason);
    // The same, and a line on stderr naming what failed.
    void RecordFailure(const char* what, const std::exception& error);

signals:
    // The jobs empty their lists.
    void Unloaded();

private:
    CrawlerProperties& properties_;
    bool loaded_ = false;
    HttpTransfer http1_;
    RobotsCache robots_; // kept for the life of the crawler object
    PoliteTransfer httpOut_;
    PoliteTransfer httpVerifyLink_;
    QTimer tmrNextGet_;
    QTimer tmrNextPage_;
    CrawlerLog txtLog_;
    std::vector<QEventLoop*> waits_;
};

// A line on stderr: where an error was caught, and what it says.
void ReportCrawlError(const char* where, const std::exception& error);
