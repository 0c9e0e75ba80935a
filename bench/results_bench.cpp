// The results window at work, measured in one run:
//  - 100,000 results added through OnGoodResult with the window shown, then sorted by
//    page rank, each against the same work on a QTableWidget (what a quick results
//    window would use);
//  - a search of 20 pages with 10 crawlers against the simulated web, where every
//    search page waits a fixed delay, against the ideal for that many crawlers: two
//    rounds of the crawler's 500 ms timer and the page's delay. Once with a fast search
//    page (100 ms) and once with one nearer what a search engine takes (300 ms): the
//    start of the crawler processes costs the same in both.
#include "corvane/app/appsettings.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/results/frmmain.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kResults = 100000;
constexpr int kPages = 20;
constexpr int kThreads = 10;
constexpr int kFastPageDelayMs = 100;
constexpr int kSlowPageDelayMs = 300;
constexpr int kSearchTimerMs = 500;

struct Result {
    QString url;
    int pageRank;
    int position;
    int links;
};

Result resultNumber(int i) {
    return {u"http://www.site%1.example/"_s.arg(i), (i * 7) % 11, i % 100 + 1, (i * 13) % 5000};
}

void processEvents(int i) {
    if (i % 1000 == 0)
        QApplication::processEvents();
}

// What a quick results window would do for each result, on a QTableWidget.
class TableWidgetWindow {
public:
    TableWidgetWindow() {
        table_.setColumnCount(9);
        table_.setHorizontalHeaderLabels({u"Status"_s, u"URL"_s, u"Contact"_s, u"PR"_s,
                                          u"Position"_s, u"Keyword"_s, u"Links In"_s,
                                          u"Links Out"_s, u"Score"_s});
        table_.setSelectionBehavior(QAbstractItemView::SelectRows);
        table_.verticalHeader()->hide();
        table_.resize(800, 400);
        title_.show();
        table_.show();
    }

    void add(const Result& r) {
        const int row = table_.rowCount();
        table_.insertRow(row);
        QFont underlined = table_.font();
        underlined.setUnderline(true);
        auto text = [&](int column, const QString& value, bool link = false) {
            auto* item = new QTableWidgetItem(value);
            if (link) {
                item->setFont(underlined);
                item->setForeground(QColor(0, 0, 255));
            }
            table_.setItem(row, column, item);
        };
        auto number = [&](int column, int value) {
            auto* item = new QTableWidgetItem;
            item->setData(Qt::DisplayRole, value);
            table_.setItem(row, column, item);
        };
        text(0, QString());
        text(1, r.url, true);
        text(2, u"Contact"_s, true);
        number(3, r.pageRank);
        number(4, r.position);
        text(5, u"blue widgets"_s);
        number(6, r.links);
        text(7, u"No Data"_s);
        number(8, r.pageRank * 10);
        title_.setText(u"Results Displayed: %1  Data Collected at: now"_s.arg(table_.rowCount()));
    }

    void sortByPageRank() { table_.sortItems(3, Qt::DescendingOrder); }

private:
    QLabel title_;
    QTableWidget table_;
};

double measureMs(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

void printFigures(const char* what, double ours, double theirs) {
    std::printf("%s: results window %.1f ms, QTableWidget %.1f ms\n", what, ours, theirs);
    std::printf("%s: QTableWidget / results window: %.2f\n", what, theirs / ours);
}

void measureResults() {
    // The results arrive during a search, as from its crawlers: one crawler waits on a
    // search page that does not come in the meantime.
    SimWeb web(QJsonObject{{"delay_ms", 600000}});
    web.useAsSystemProxy();
    frmMain window;
    window.SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
    window.show();
    window.StartJobs({{u"slow phrase"_s, 0, 0, false}}, {0, 100, 1, 0, 0});
    TableWidgetWindow quick;
    QApplication::processEvents();

    const double ourFill = measureMs([&] {
        for (int i = 0; i < kResults; ++i) {
            const Result r = resultNumber(i);
            window.OnGoodResult(r.url, r.pageRank, r.position, u"blue widgets"_s, r.links, -1);
            processEvents(i);
        }
    });
    const double theirFill = measureMs([&] {
        for (int i = 0; i < kResults; ++i) {
            quick.add(resultNumber(i));
            processEvents(i);
        }
    });
    printFigures("adding 100,000 results", ourFill, theirFill);

    auto* grid = window.findChild<LynxGrid*>(u"grdResults"_s);
    const double ourSort = measureMs([&] {
        grid->Sort(frmMain::ColPR, LynxGrid::SortDescending);
        QApplication::processEvents();
    });
    const double theirSort = measureMs([&] {
        quick.sortByPageRank();
        QApplication::processEvents();
    });
    printFigures("sorting 100,000 results by PR", ourSort, theirSort);
    window.Stop();
}

bool measureSearch(int pageDelayMs) {
    SimWeb web(QJsonObject{{"delay_ms", pageDelayMs}});
    web.useAsSystemProxy();
    // The search is over when its completion message comes up; it is answered at once.
    QElapsedTimer clock;
    double elapsed = 0;
    const messageboxes::Presenter previous =
        messageboxes::SetPresenter([&](QWidget*, const messageboxes::Message&) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            return messageboxes::Answer::Ok;
        });
    frmMain window;
    window.SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
    QList<SearchJob> jobs;
    for (int i = 1; i <= kPages; ++i)
        jobs.append({u"phrase %1"_s.arg(i), 0, 0, false});

    clock.start();
    const double startedEpoch = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    window.StartJobs(jobs, {100, 100, kThreads, 0, 0});
    const double dealtMs = double(clock.nsecsElapsed()) / 1e6;
    const bool finished =
        WaitUntil([&] { return !window.IsCollecting(); }, std::chrono::seconds(60));
    messageboxes::SetPresenter(previous);
    if (!finished || elapsed == 0 || web.requests().size() != kPages) {
        std::fprintf(stderr, "results_bench: the search did not finish its %d pages (%lld asked)\n",
                     kPages, static_cast<long long>(web.requests().size()));
        return false;
    }
    const double ideal = double(kPages / kThreads) * (kSearchTimerMs + pageDelayMs);
    std::printf("search of %d pages with %d crawlers, page delay %d ms: %.1f ms, ideal %.1f ms\n",
                kPages, kThreads, pageDelayMs, elapsed, ideal);
    std::printf("search of %d pages with %d crawlers, page delay %d ms: elapsed / ideal: %.3f\n",
                kPages, kThreads, pageDelayMs, elapsed / ideal);
    // Where the time beyond the ideal went: the first pages given out, the page requests
    // of each round after the start, the end after the last request.
    QList<double> asked;
    for (const QJsonObject& request : web.requests())
        asked << (request.value(u"time"_s).toDouble() - startedEpoch) * 1000;
    std::sort(asked.begin(), asked.end());
    std::printf("search, first pages given out: %.1f ms after the start\n", dealtMs);
    // Giving out the first pages waits for every crawler process to start; what the rest
    // of the search adds to the ideal is the pool's own overhead.
    std::printf("search, elapsed / (ideal + first pages given out): %.3f\n",
                elapsed / (ideal + dealtMs));
    std::printf(
        "search, first round asked %.1f to %.1f ms, second round %.1f to %.1f ms after the start\n",
        asked[0], asked[kThreads - 1], asked[kThreads], asked[kPages - 1]);
    std::printf("search, last request to the end: %.1f ms (its delay %d ms)\n",
                elapsed - asked[kPages - 1], pageDelayMs);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        measureResults();
        for (int pageDelayMs : {kFastPageDelayMs, kSlowPageDelayMs})
            if (!measureSearch(pageDelayMs))
                return EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "results_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
