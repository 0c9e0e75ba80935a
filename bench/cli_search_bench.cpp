// `corvane search` against the same search in the results window, on the simulated web
// where every request waits a fixed delay: 20 pages with 10 crawlers, the sites written
// to a report. The command is timed as a whole process, from its start to its exit with
// the report written; the window as its search from StartJobs to the completion message,
// its report saved, plus the start-up and exit of a corvane process (`corvane
// --version`), which the window's search does not pay in this process. Median of a few
// runs each; the ratio is command / window.
#include "corvane/platform/messageboxes.h"
#include "corvane/report/reportfile.h"
#include "corvane/results/frmmain.h"
#include "support/simweb.h"
#include "support/waiting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPages = 20;
constexpr int kThreads = 10;
constexpr int kPageDelayMs = 100;
constexpr int kRuns = 3;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every phrase finds five sites, each kept.
QJsonObject scenario() {
    QJsonObject search;
    QJsonObject sites;
    for (int page = 1; page <= kPages; ++page) {
        QJsonArray results;
        for (int i = 1; i <= 5; ++i) {
            const QString host = u"www.site%1-%2.example"_s.arg(page).arg(i);
            results.append(QJsonObject{{"url", u"http://"_s + host + u'/'}});
            sites.insert(host, QJsonObject{{"rank", 5}, {"links", 50}});
        }
        search.insert(u"phrase %1"_s.arg(page), QJsonObject{{"results", results}});
    }
    return {{"delay_ms", kPageDelayMs}, {"search", search}, {"sites", sites}};
}

QStringList phrases() {
    QStringList all;
    for (int page = 1; page <= kPages; ++page)
        all << u"phrase %1"_s.arg(page);
    return all;
}

// Milliseconds from the start of the process to its exit; negative when it failed.
double runCorvane(const QStringList& arguments) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "cli_search_bench: corvane %s failed: %s\n",
                     qUtf8Printable(arguments.join(u' ')),
                     process.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

double commandSearch(const QString& out) {
    return runCorvane(QStringList{u"search"_s, u"--results"_s, u"0"_s, u"--max-position"_s,
                                  u"100"_s, u"--crawlers"_s, QString::number(kThreads),
                                  u"--min-pr"_s, u"0"_s, u"--min-links"_s, u"0"_s, u"--out"_s,
                                  out} +
                      phrases());
}

double windowSearch(const QString& out) {
    QElapsedTimer clock;
    double elapsed = -1;
    const messageboxes::Presenter previous =
        messageboxes::SetPresenter([&](QWidget*, const messageboxes::Message&) {
            if (elapsed < 0)
                elapsed = double(clock.nsecsElapsed()) / 1e6;
            return messageboxes::Answer::Ok;
        });
    QList<SearchJob> jobs;
    for (const QString& phrase : phrases())
        jobs.append({phrase, 0, 0, false});
    clock.start();
    {
        frmMain window;
        window.SetCrawlerProgram(QStringLiteral(FERNWICK_PROGRAM));
        window.StartJobs(jobs, {0, 100, kThreads, 0, 0});
        const bool finished =
            WaitUntil([&] { return !window.IsCollecting(); }, std::chrono::seconds(120));
        if (!finished || elapsed < 0 || window.Count() != kPages * 5) {
            messageboxes::SetPresenter(previous);
            std::fprintf(stderr, "cli_search_bench: the window's search did not finish\n");
            return -1;
        }
        reportfile::Save(out, window.Content());
        elapsed = double(clock.nsecsElapsed()) / 1e6;
    }
    messageboxes::SetPresenter(previous);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's settings stay out of it.
    const QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    QApplication app(argc, argv);
    try {
        SimWeb web(scenario());
        web.useAsSystemProxy();
        std::vector<double> command;
        std::vector<double> window;
        std::vector<double> startUp;
        for (int run = 0; run < kRuns; ++run) {
            command.push_back(commandSearch(home.filePath(u"command.hvk"_s)));
            window.push_back(windowSearch(home.filePath(u"window.hvk"_s)));
            startUp.push_back(runCorvane({u"--version"_s}));
        }
        if (std::min({*std::min_element(command.begin(), command.end()),
                      *std::min_element(window.begin(), window.end()),
                      *std::min_element(startUp.begin(), startUp.end())}) < 0)
            return EXIT_FAILURE;
        const double commandMs = median(command);
        const double windowMs = median(window) + median(startUp);
        std::printf("search of %d pages with %d crawlers, page delay %d ms, median of %d:\n",
                    kPages, kThreads, kPageDelayMs, kRuns);
        std::printf("  corvane search, whole process: %.1f ms\n", commandMs);
        std::printf("  window search %.1f ms + corvane start-up and exit %.1f ms = %.1f ms\n",
                    median(window), median(startUp), windowMs);
        std::printf("  command / window: %.3f (goal at most 1.05)\n", commandMs / windowMs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cli_search_bench: %s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
