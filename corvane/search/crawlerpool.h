#pragma once

#include "corvane/search/collectionprogress.h"
#include "corvane/search/crawlersources.h"
#include "corvane/search/jobpool.h"

#include <optional>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class cFernwick;

// The crawlers of one search: a crawler process per thread, each given the next result
// page of the jobs as it becomes idle, breadth-first. The crawlers call OnGoodResult,
// OnComplete and OnStop on the pool (it is their owner); the pool passes each result on,
// counts the pages searched, notices crawlers that are lost, and ends the collection when
// every page is searched, when every crawler has stopped after Stop, or when no crawler
// is left. It shows nothing: its owner tells the user.
class CrawlerPool : public QObject {
    Q_OBJECT
public:
    // How a collection ended.
    enum class End { Complete, Stopped };

    explicit CrawlerPool(QObject* parent = nullptr);
    ~CrawlerPool() override;

    // The crawler program; by default the fernwick beside this program.
    void SetCrawlerProgram(const QString& program) { crawlerProgram_ = program; }
    QString CrawlerProgram() const { return crawlerProgram_; }
    // Whether the crawler program is there to be started.
    bool ProgramFound() const;

    // Starts collecting: a crawler per thread (at least one), each on the next page of the
    // jobs; the sources are read from the settings now. Nothing to search ends at once.
    void Start(const QList<SearchJob>& jobs, const SearchLimits& limits);
    bool IsCollecting() const { return collecting_; }
    // Asks every crawler to stop at once and waits until all have (one that does not
    // confirm within a second is ended); no result is passed on once this is called.
    void Stop();
    // Ends a collection at once, releasing the crawlers whether or not they confirmed.
    void Release();
    const CollectionProgress& Progress() const { return progress_; }

    // The crawlers' callbacks.
    Q_INVOKABLE void OnGoodResult(const QString& URL, int PageRank, int GoogleRank,
                                  const QString& Keyword, int Links, int LinksOut);
    Q_INVOKABLE void OnComplete();
    Q_INVOKABLE void OnStop();

signals:
    // A crawler accepted a site.
    void Result(const QString& URL, int PageRank, int GoogleRank, const QString& Keyword, int Links,
                int LinksOut);
    // The collection began, or a page was searched.
    void ProgressChanged(const CollectionProgress& progress);
    // Crawlers were lost: what happened to each, and the page it was searching. When
    // none is left the collection has ended (searchEnded) and Finished is not sent.
    void CrawlersLost(const QStringList& what, bool searchEnded);
    // The collection ended: every page searched (Complete), or stopped.
    void Finished(CrawlerPool::End how);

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
    // A crawler that is idle again has completed the page it was given, if any.
    void pageSearched(Crawler& entry, const QString& failure);

    QString crawlerProgram_;
    std::vector<Crawler> Crawlers;
    JobPool pool_;
    CollectionProgress progress_;
    SearchLimits limits_;
    // Where the crawlers of this collection take results and page ranks from.
    CrawlerSources sources_;
    bool collecting_ = false;
    bool JobsExhausted = false;
    bool stopRequested_ = false;
    bool dealingPages_ = false;
    bool dealAgain_ = false;
    quint64 pagesDealt_ = 0;
    // Counts collections; a step that finds it changed after a call into a crawler
    // knows that the collection it served has ended meanwhile.
    int generation_ = 0;
};
