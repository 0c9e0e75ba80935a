#include "crawlerpool.h"

#include "fernwick/rpc/cfernwick.h"

#include <algorithm>
#include <functional>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

CrawlerPool::CrawlerPool(QObject* parent)
    : QObject(parent), crawlerProgram_(cFernwick::DefaultProgram()) {}

CrawlerPool::~CrawlerPool() = default;

bool CrawlerPool::ProgramFound() const {
    return QFileInfo(crawlerProgram_).isExecutable();
}

void CrawlerPool::Start(const QList<SearchJob>& jobs, const SearchLimits& limits) {
    ++generation_;
    collecting_ = true;
    JobsExhausted = false;
    stopRequested_ = false;
    pool_ = JobPool(jobs);
    progress_ = CollectionProgress(pool_.PagesLeft());
    limits_ = limits;
    sources_ = CrawlerSources::Load();
    emit ProgressChanged(progress_);

    // Every process is started before the first is given its page, so that they start
    // up side by side.
    Crawlers.assign(std::size_t(std::max(limits.maxThreads, 1)), {});
    for (Crawler& entry : Crawlers) {
        entry.crawler = new cFernwick(crawlerProgram_, this);
        entry.crawler->SetOwnerForm(this);
    }
    // Each idle crawler in turn takes the next page; nothing to search ends at once.
    dealAndComplete();
}

void CrawlerPool::StartNextJob(std::size_t index) {
    // A crawler lost meanwhile is released, and takes no page.
    if (JobsExhausted || Crawlers[index].crawler == nullptr)
        return;
    const std::optional<JobPool::Page> page = pool_.Next();
    if (!page) {
        JobsExhausted = true;
        return;
    }
    ++pagesDealt_;
    Crawlers[index].page = page;
    // Each call below serves the crawlers' callbacks while it waits; one of them may end
    // the collection or release this crawler, so every step first checks that both are
    // still current.
    const int generation = generation_;
    const QPointer<cFernwick> crawler = Crawlers[index].crawler;
    std::vector<std::function<void(cFernwick&)>> steps{
        [&](cFernwick& c) { c.SetKeyWord(page->keyWord); },
        [&](cFernwick& c) { c.SetStartPage(page->page); },
        [&](cFernwick& c) { c.SetMaxGoogleRank(limits_.PositionLimit()); },
        [&](cFernwick& c) { c.SetMinLinks(limits_.minLinks); },
        [&](cFernwick& c) { c.SetMinPageRank(limits_.minPageRank); },
        [&](cFernwick& c) { c.SetCountOutbound(page->countOutbound); },
    };
    for (auto& step : sources_.Steps())
        steps.push_back(std::move(step));
    steps.push_back([](cFernwick& c) { c.StartCrawl(); });
    for (const auto& step : steps) {
        if (generation != generation_ || crawler.isNull() || stopRequested_)
            return;
        step(*crawler);
    }
}

void CrawlerPool::OnGoodResult(const QString& URL, int PageRank, int GoogleRank,
                               const QString& Keyword, int Links, int LinksOut) {
    // Once the limit is reached or Stop pressed, results still on their way are dropped.
    if (!collecting_ || stopRequested_)
        return;
    emit Result(URL, PageRank, GoogleRank, Keyword, Links, LinksOut);
}

void CrawlerPool::OnComplete() {
    // A page that completes while the crawlers are being stopped starts nothing new: the
    // collection ends with the last stop.
    if (collecting_ && !stopRequested_)
        dealAndComplete();
}

void CrawlerPool::dealAndComplete() {
    // Asking a crawler whether it works serves the other crawlers' callbacks meanwhile.
    // Pages are given out by one loop at a time, so that crawlers start their pages in
    // the order the pool deals them: a completion that arrives while the loop runs only
    // makes it go round once more.
    if (dealingPages_) {
        dealAgain_ = true;
        return;
    }
    const int generation = generation_;
    dealingPages_ = true;
    do {
        dealAgain_ = false;
        for (std::size_t i = 0; i < Crawlers.size(); ++i) {
            cFernwick* crawler = Crawlers[i].crawler;
            // A crawler whose process is gone is released when its stop arrives.
            if (crawler == nullptr || !crawler->LostReason().isEmpty())
                continue;
            const bool working = crawler->Working();
            if (generation != generation_)
                return; // the collection ended meanwhile
            // A crawler lost during the call has not finished its page: its stop reports it.
            if (Crawlers[i].crawler == nullptr || !crawler->LostReason().isEmpty())
                continue;
            if (!working) {
                if (Crawlers[i].page) {
                    const QString failure = crawler->FailureReason();
                    if (generation != generation_)
                        return;
                    if (Crawlers[i].crawler == nullptr || !crawler->LostReason().isEmpty())
                        continue;
                    pageSearched(Crawlers[i], failure);
                }
                StartNextJob(i);
                if (generation != generation_)
                    return;
            }
        }
    } while (dealAgain_);
    dealingPages_ = false;
    if (!JobsExhausted)
        return;
    const quint64 dealt = pagesDealt_;
    for (std::size_t i = 0; i < Crawlers.size(); ++i) {
        cFernwick* crawler = Crawlers[i].crawler;
        if (crawler == nullptr || !crawler->LostReason().isEmpty())
            continue;
        const bool working = crawler->Working();
        if (generation != generation_ || working)
            return;
    }
    if (dealt != pagesDealt_)
        return;
    FinishCollecting();
    emit Finished(End::Complete);
}

void CrawlerPool::pageSearched(Crawler& entry, const QString& failure) {
    entry.page.reset();
    progress_.PageSearched(failure);
    emit ProgressChanged(progress_);
}

void CrawlerPool::Stop() {
    if (!collecting_ || stopRequested_)
        return;
    stopRequested_ = true;
    // Every crawler is asked at once, then all are waited for; one that does not confirm
    // within a second is ended, so a stuck crawler cannot hold the others up.
    const int generation = generation_;
    for (std::size_t i = 0; i < Crawlers.size() && generation == generation_; ++i) {
        if (cFernwick* crawler = Crawlers[i].crawler)
            crawler->RequestStop(); // a lost one answers with OnStop at once
    }
    QEventLoop wait;
    QTimer check;
    connect(&check, &QTimer::timeout, &wait, [&] {
        if (generation != generation_)
            wait.quit();
    });
    check.start(20);
    if (generation == generation_)
        wait.exec();
}

void CrawlerPool::Release() {
    if (!collecting_)
        return;
    FinishCollecting();
    emit Finished(End::Stopped);
}

void CrawlerPool::OnStop() {
    if (!collecting_)
        return;
    if (!stopRequested_) {
        releaseLostCrawlers();
        return;
    }
    const bool allStopped = std::all_of(Crawlers.begin(), Crawlers.end(), [](const Crawler& entry) {
        return entry.crawler == nullptr || entry.crawler->StopConfirmed();
    });
    if (!allStopped)
        return;
    FinishCollecting();
    emit Finished(End::Stopped);
}

void CrawlerPool::releaseLostCrawlers() {
    QStringList lost;
    for (Crawler& entry : Crawlers) {
        if (entry.crawler == nullptr || entry.crawler->LostReason().isEmpty())
            continue;
        QString what = entry.crawler->LostReason();
        progress_.CrawlerLost(what);
        if (entry.page)
            what += u" (it was searching page %1 of \"%2\")"_s.arg(entry.page->page + 1)
                        .arg(entry.page->keyWord);
        lost << what;
        entry.crawler->deleteLater();
        entry.crawler = nullptr;
    }
    if (lost.isEmpty())
        return;
    const bool anyLeft = std::any_of(Crawlers.begin(), Crawlers.end(),
                                     [](const Crawler& entry) { return entry.crawler != nullptr; });
    if (!anyLeft) {
        FinishCollecting();
        emit CrawlersLost(lost, true);
        return;
    }
    const int generation = generation_;
    emit CrawlersLost(lost, false);
    // The lost crawler may have been the last one working.
    if (generation == generation_ && !stopRequested_)
        dealAndComplete();
}

void CrawlerPool::FinishCollecting() {
    ++generation_;
    dealingPages_ = false;
    collecting_ = false;
    // Released once no call of theirs is under way any more.
    for (Crawler& entry : Crawlers) {
        if (entry.crawler != nullptr)
            entry.crawler->deleteLater();
    }
    Crawlers.clear();
}
