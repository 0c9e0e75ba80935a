// One page of 100 results screened by a fernwick process with its page ranks from Open
// PageRank (all domains of the page in one request) against the classic toolbar query
// (one request a result), at the same delay on every request of the simulated web:
// the number of requests and the elapsed time of both, and their ratios, measured in
// one run. Goal: Open PageRank at most 0.7 of the classic time.
#include "fernwick/rpc/cfernwick.h"
#include "support/simweb.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kProgram = QStringLiteral(FERNWICK_PROGRAM);
const QString kKeyWord = u"blue widgets"_s;
const QString kKey = u"bench-key"_s;
constexpr int kResults = 100;
constexpr double kDelayMs = 20;
constexpr double kGoal = 0.7;
constexpr auto kLimit = std::chrono::seconds(120);

// Ends the wait when the page completes or the crawler stops.
class PageOwner : public QObject {
    Q_OBJECT
public:
    int goodResults = 0;
    bool ended = false;
    QEventLoop* waiting = nullptr;

    Q_INVOKABLE void OnGoodResult(const QString&, int, int, const QString&, int, int) {
        ++goodResults;
    }
    Q_INVOKABLE void OnComplete() { end(); }
    Q_INVOKABLE void OnStop() { end(); }

private:
    void end() {
        ended = true;
        if (waiting != nullptr)
            waiting->quit();
    }
};

QJsonObject scenario() {
    QJsonArray results;
    QJsonObject sites;
    for (int i = 1; i <= kResults; ++i) {
        const QString host = u"www.r%1.example"_s.arg(i, 3, 10, QChar(u'0'));
        results.append(QJsonObject{{u"url"_s, u"http://"_s + host + u'/'}});
        sites.insert(host, QJsonObject{{u"rank"_s, 1 + i % 10}, {u"links"_s, 1000 + i}});
    }
    return QJsonObject{
        {u"delay_ms"_s, kDelayMs},
        {u"search"_s, QJsonObject{{kKeyWord, QJsonObject{{u"results"_s, results}}}}},
        {u"sites"_s, sites},
        {u"openpagerank"_s, QJsonObject{{u"key"_s, kKey}}},
    };
}

struct Screening {
    double ms = 0;
    qsizetype requests = 0;
};

// Screens the page once with the named page-rank service; throws when it does not end
// with every result reported.
Screening screen(const SimWeb& web, const QString& pageRankService) {
    PageOwner owner;
    cFernwick crawler(kProgram);
    crawler.SetOwnerForm(&owner);
    crawler.SetKeyWord(kKeyWord);
    crawler.SetMaxGoogleRank(kResults);
    crawler.SetPageRankService(pageRankService);
    crawler.SetOpenPageRankKey(kKey);
    crawler.Working(); // started and answering before the clock runs
    const qsizetype before = web.requests().size();

    QEventLoop loop;
    owner.waiting = &loop;
    QTimer::singleShot(kLimit, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    crawler.StartCrawl();
    if (!owner.ended)
        loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    owner.waiting = nullptr;
    if (owner.goodResults != kResults || !crawler.FailureReason().isEmpty())
        throw std::runtime_error(QStringLiteral("%1: %2 of %3 results, %4")
                                     .arg(pageRankService)
                                     .arg(owner.goodResults)
                                     .arg(kResults)
                                     .arg(crawler.FailureReason().isEmpty()
                                              ? u"the page did not end"_s
                                              : crawler.FailureReason())
                                     .toStdString());
    return {ms, web.requests().size() - before};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        SimWeb web(scenario(), SimWeb::Tls::On);
        web.useAsSystemProxy();
        const Screening classic = screen(web, u"Classic"_s);
        const Screening open = screen(web, u"OpenPageRank"_s);
        std::printf("one page of %d results, %.0f ms a request:\n", kResults, kDelayMs);
        std::printf("  classic toolbar query: %lld requests, %.1f ms\n", qint64(classic.requests),
                    classic.ms);
        std::printf("  Open PageRank:         %lld requests, %.1f ms\n", qint64(open.requests),
                    open.ms);
        std::printf("Open PageRank / classic, requests: %.3f\n",
                    double(open.requests) / double(classic.requests));
        std::printf("Open PageRank / classic, time: %.3f (goal at most %.1f)\n",
                    open.ms / classic.ms, kGoal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagerank_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

#include "pagerank_bench.moc"
