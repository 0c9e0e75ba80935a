// A fernwick process at work, measured in one run:
//  - screening one page of 100 results against the simulated web, where every request
//    waits a fixed delay, against the ideal time of that page: the 500 ms before the
//    page request plus every awaited request's delay in sequence (the page itself, then
//    per result its page rank, its link count and its page for the outbound links);
//  - how long a fernwick process takes from its start to its first answered call;
//  - its peak memory (VmHWM) right after start and after it has screened that page.
// A bare Qt client fetching the same requests in sequence shows what the delays cost on
// this machine without any crawler.
// Single long measurements, so a plain program rather than repeated benchmarks; each
// figure is printed as it was measured and as a ratio.
#include "fernwick/rpc/cfernwick.h"
#include "support/simweb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kProgram = QStringLiteral(FERNWICK_PROGRAM);
const QString kKeyWord = u"blue widgets"_s;

constexpr int kResults = 100;
constexpr double kDelayMs = 20;        // on every request of the simulated web
constexpr double kSearchTimerMs = 500; // the crawler's wait before the page request
constexpr int kRequestsPerResult = 3;  // page rank, link count, outbound page
constexpr int kAwaitedRequests = 1 + kRequestsPerResult * kResults;
constexpr int kStarts = 10;
constexpr double kStartGoalMs = 50;
constexpr double kMemoryGoalMB = 25;
constexpr auto kScreeningLimit = std::chrono::seconds(60);

// Seconds since the epoch, as the simulated web stamps its requests.
double epochSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Takes the callbacks of one crawler: counts the good results and notes when the page
// ended, on the clock the search started on.
class ScreeningOwner : public QObject {
    Q_OBJECT
public:
    QElapsedTimer clock;
    double startedEpoch = 0;
    int goodResults = 0;
    std::optional<double> completedMs;
    std::optional<double> completedEpoch;
    bool stopped = false;
    QEventLoop* waiting = nullptr;

    Q_INVOKABLE void OnGoodResult(const QString&, int, int, const QString&, int, int) {
        ++goodResults;
    }
    Q_INVOKABLE void OnComplete() {
        if (!completedMs) {
            completedMs = double(clock.nsecsElapsed()) / 1e6;
            completedEpoch = epochSeconds();
        }
        finish();
    }
    Q_INVOKABLE void OnStop() {
        stopped = true;
        finish();
    }
    Q_INVOKABLE void OnLinkFound(const QString&, const QString&, int) {}
    Q_INVOKABLE void OnLinkGone() {}
    Q_INVOKABLE void OnLinkVerified(const QString&, int) {}
    Q_INVOKABLE void OnScanPage(const QString&) {}

private:
    void finish() {
        if (waiting != nullptr)
            waiting->quit();
    }
};

// One search page of kResults results, each on its own site with a page rank, a link
// count and a home page with a few outbound links; every answer waits kDelayMs.
QJsonObject screeningScenario() {
    QJsonArray results;
    QJsonObject sites;
    for (int i = 1; i <= kResults; ++i) {
        const QString host = u"www.r%1.example"_s.arg(i, 3, 10, QChar(u'0'));
        results.append(QJsonObject{{u"url"_s, u"http://"_s + host + u'/'},
                                   {u"title"_s, u"Result "_s + QString::number(i)},
                                   {u"text"_s, u"Blue widgets of every size."_s}});
        const QString body = u"<html><body><a href=\"/about\">About</a> "
                             u"<a href=\"http://www.elsewhere.example/\">Elsewhere</a> "
                             u"<a href=\"http://www.other.example/page\">Other</a>"
                             u"</body></html>"_s;
        sites.insert(
            host, QJsonObject{{u"rank"_s, 5},
                              {u"links"_s, 1000 + i},
                              {u"pages"_s, QJsonObject{{u"/"_s, QJsonObject{{u"body"_s, body}}}}}});
    }
    return QJsonObject{
        {u"delay_ms"_s, kDelayMs},
        {u"search"_s, QJsonObject{{kKeyWord, QJsonObject{{u"results"_s, results}}}}},
        {u"sites"_s, sites},
    };
}

// The "VmHWM" of a process in kB, if it can be read.
std::optional<double> peakMemoryKB(qint64 pid) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:"))
            continue;
        bool ok = false;
        const double kB = line.mid(6).simplified().split(' ').value(0).toDouble(&ok);
        if (ok)
            return kB;
    }
    return std::nullopt;
}

void printMemory(const char* when, std::optional<double> kB) {
    if (!kB) {
        std::printf("fernwick peak memory %s: unknown\n", when);
        return;
    }
    const double mB = *kB / 1024; // MB of 1024 kB, as the kernel counts
    std::printf("fernwick peak memory %s: %.1f MB\n", when, mB);
    std::printf("fernwick peak memory %s / %.0f MB: %.2f\n", when, kMemoryGoalMB,
                mB / kMemoryGoalMB);
}

// Starts kStarts processes one after another, each timed from the construction of its
// object to its first answered call; prints mean and max, and the peak memory of the
// last one.
void measureStart() {
    std::vector<double> times;
    std::optional<double> memory;
    for (int i = 0; i < kStarts; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto crawler = std::make_unique<cFernwick>(kProgram);
        crawler->Working();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!crawler->LostReason().isEmpty())
            throw std::runtime_error("fernwick did not answer: " +
                                     crawler->LostReason().toStdString());
        times.push_back(ms);
        memory = peakMemoryKB(crawler->ProcessId());
    }
    double sum = 0;
    for (double ms : times)
        sum += ms;
    const double mean = sum / double(times.size());
    const double max = *std::max_element(times.begin(), times.end());
    std::printf("fernwick start to first answer (%d starts): mean %.1f ms, max %.1f ms\n", kStarts,
                mean, max);
    std::printf("fernwick start to first answer / %.0f ms: mean %.2f, max %.2f\n", kStartGoalMs,
                mean / kStartGoalMs, max / kStartGoalMs);
    printMemory("after start", memory);
}

// Where the time of the screened page went beyond the delays, from the times at which
// the simulated web received each request.
void printBreakdown(const ScreeningOwner& owner, const QList<QJsonObject>& requests) {
    if (requests.isEmpty() || !owner.completedEpoch)
        return;
    std::vector<double> times;
    for (const QJsonObject& request : requests)
        times.push_back(request.value("time"_L1).toDouble());
    const double toFirst = (times.front() - owner.startedEpoch) * 1000;
    double gaps = 0;
    double maxGap = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const double gap = (times[i] - times[i - 1]) * 1000 - kDelayMs;
        gaps += gap;
        maxGap = std::max(maxGap, gap);
    }
    const double toEnd = (*owner.completedEpoch - times.back()) * 1000 - kDelayMs;
    std::printf("screening, start to the page request: %.1f ms (timer %.0f ms)\n", toFirst,
                kSearchTimerMs);
    if (times.size() > 1)
        std::printf("screening, time between requests beyond the delay: mean %.2f ms, "
                    "max %.2f ms, total %.1f ms\n",
                    gaps / double(times.size() - 1), maxGap, gaps);
    std::printf("screening, last answer to completion: %.1f ms\n", toEnd);
}

// The same requests, in the same order, fetched one after another by a bare Qt client
// through the same simulated web: what the sequence of delays costs here without any
// crawler, in ms.
double bareClientMs(const SimWeb& web, const QList<QJsonObject>& requests) {
    QNetworkAccessManager manager;
    manager.setProxy(web.proxy());
    QElapsedTimer clock;
    clock.start();
    for (const QJsonObject& request : requests) {
        QNetworkRequest get(QUrl(request.value("url"_L1).toString()));
        QNetworkReply* reply = manager.get(get);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        reply->readAll();
        delete reply;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Screens one page and prints elapsed / ideal; false when the page did not end as it
// should.
bool measureScreening() {
    SimWeb web(screeningScenario());
    web.useAsSystemProxy();

    ScreeningOwner owner;
    cFernwick crawler(kProgram);
    crawler.SetOwnerForm(&owner);
    crawler.SetKeyWord(kKeyWord);
    crawler.SetMaxGoogleRank(kResults);
    crawler.SetMinPageRank(0);
    crawler.SetMinLinks(0);
    crawler.SetCountOutbound(true);
    crawler.Working(); // started and answering before the clock runs

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    owner.waiting = &loop;
    owner.startedEpoch = epochSeconds();
    owner.clock.start();
    crawler.StartCrawl();
    if (!owner.completedMs && !owner.stopped) {
        limit.start(kScreeningLimit);
        loop.exec();
    }
    owner.waiting = nullptr;

    if (!owner.completedMs) {
        std::fprintf(stderr, "screening: the page did not complete (%s)\n",
                     owner.stopped ? "the crawler stopped" : "time limit reached");
        if (!crawler.LostReason().isEmpty())
            std::fprintf(stderr, "screening: fernwick lost: %s\n",
                         qPrintable(crawler.LostReason()));
        return false;
    }
    if (owner.goodResults != kResults) {
        std::fprintf(stderr, "screening: %d good results arrived instead of %d\n",
                     owner.goodResults, kResults);
        return false;
    }
    const QList<QJsonObject> requests = web.requests();
    if (requests.size() != kAwaitedRequests)
        std::printf("screening: %lld requests reached the simulated web instead of %d\n",
                    qint64(requests.size()), kAwaitedRequests);

    const double elapsed = *owner.completedMs;
    const double ideal = kSearchTimerMs + kAwaitedRequests * kDelayMs;
    std::printf("screening %d results, start to completion: %.1f ms\n", kResults, elapsed);
    std::printf("screening %d results, ideal (%.0f ms + %d requests x %.0f ms): %.1f ms\n",
                kResults, kSearchTimerMs, kAwaitedRequests, kDelayMs, ideal);
    std::printf("screening %d results, elapsed / ideal: %.3f\n", kResults, elapsed / ideal);
    printBreakdown(owner, requests);
    printMemory("after screening", peakMemoryKB(crawler.ProcessId()));

    const double bare = bareClientMs(web, requests);
    const double bareIdeal = double(requests.size()) * kDelayMs;
    std::printf("bare client, the same %lld requests in sequence: %.1f ms\n",
                qint64(requests.size()), bare);
    std::printf("bare client / (%lld requests x %.0f ms): %.3f\n", qint64(requests.size()),
                kDelayMs, bare / bareIdeal);
    std::printf("screening %d results, elapsed / (%.0f ms + bare client): %.3f\n", kResults,
                kSearchTimerMs, elapsed / (kSearchTimerMs + bare));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        measureStart();
        if (!measureScreening())
            return EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crawler_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

#include "crawler_bench.moc"
