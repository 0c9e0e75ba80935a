// A report of 100,000 rows in the results window: loading it from its file, saving it and
// exporting it as comma-separated text, each against a plain QXmlStreamReader read (or
// QXmlStreamWriter write) of the same XML without any window, in the same run; and
// opening the report's summary against loading the report. Runs offscreen with HOME and
// the XDG folders in a temporary folder, so the user's files and keyring are not touched.

#include "corvane/platform/filedialogs.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/report/reportfile.h"
#include "corvane/results/frmmain.h"
#include "corvane/results/frmsummary.h"
#include "meancapture.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 100'000;
constexpr int kKeywords = 1000; // a hundred sites found by each phrase

QTemporaryDir& folder() {
    static QTemporaryDir made;
    return made;
}

QString reportPath() {
    return QDir(folder().path()).filePath(u"large.hvk"_s);
}

// The same deterministic report for every run.
const ReportContent& largeReport() {
    static const ReportContent report = [] {
        ReportContent made;
        made.Title = u"Results Displayed: %1  Data Collected at: 12/13/26 2:05 AM"_s.arg(kRows);
        made.Properties.LinkBackURL = u"http://www.mine.example/"_s;
        std::uint64_t state = 20261213;
        const auto next = [&state](std::uint64_t bound) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return int((state >> 33) % bound);
        };
        const QString statuses[] = {{}, {}, {}, u"Contacted"_s, u"Linked"_s, u"Refused"_s};
        made.Items.resize(kRows);
        for (int i = 0; i < kRows; ++i) {
            ReportItem& item = made.Items[std::size_t(i)];
            item.Status = statuses[next(6)];
            item.URL = u"http://www.site%1.example.com/"_s.arg(i);
            item.PR = QString::number(next(11));
            item.GoogleResult = QString::number(next(1000) + 1);
            item.Keyword = u"blue widgets & more %1"_s.arg(next(kKeywords));
            item.LinksIn = QString::number(next(100000));
            item.LinksOut = next(4) == 0 ? u"No Data"_s : QString::number(next(300));
            item.Score = QString::number(next(500));
            if (next(10) == 0)
                item.LinkedOn = u"http://www.site%1.example.com/links.html"_s.arg(i);
        }
        return made;
    }();
    return report;
}

// The shown window holding the report; released before the application ends.
std::unique_ptr<frmMain>& shownWindow() {
    static std::unique_ptr<frmMain> shown;
    return shown;
}

frmMain& window() {
    std::unique_ptr<frmMain>& shown = shownWindow();
    if (!shown) {
        shown = std::make_unique<frmMain>();
        shown->resize(1000, 700);
        shown->show();
        QApplication::processEvents();
        QString path = reportPath();
        shown->LoadReport(path);
    }
    return *shown;
}

void trigger(const char* action) {
    window().findChild<QAction*>(QString::fromLatin1(action))->trigger();
}

void BM_WindowLoad(benchmark::State& state) {
    for (auto _ : state) {
        QString path = reportPath();
        window().LoadReport(path);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        QFile file(reportPath());
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the report");
        QXmlStreamReader reader(&file);
        qsizetype characters = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                characters += attribute.value().size();
        }
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WindowSave(benchmark::State& state) {
    window();
    for (auto _ : state) {
        window().MarkChanged();
        trigger("mnuSave");
    }
}
BENCHMARK(BM_WindowSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainWrite(benchmark::State& state) {
    const ReportContent& report = largeReport();
    const QString path = QDir(folder().path()).filePath(u"plain.xml"_s);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write");
        QXmlStreamWriter writer(&file);
        writer.setAutoFormatting(true);
        writer.writeStartDocument();
        writer.writeStartElement(u"CorvaneReport"_s);
        writer.writeAttribute(u"Title"_s, report.Title);
        for (const ReportItem& item : report.Items) {
            writer.writeStartElement(u"ResultItem"_s);
            writer.writeAttribute(u"Status"_s, item.Status);
            writer.writeAttribute(u"URL"_s, item.URL);
            writer.writeAttribute(u"PR"_s, item.PR);
            writer.writeAttribute(u"GoogleResult"_s, item.GoogleResult);
            writer.writeAttribute(u"Keyword"_s, item.Keyword);
            writer.writeAttribute(u"LinksIn"_s, item.LinksIn);
            writer.writeAttribute(u"LinksOut"_s, item.LinksOut);
            writer.writeAttribute(u"Score"_s, item.Score);
            writer.writeAttribute(u"LinkedOn"_s, item.LinkedOn);
            writer.writeEndElement();
        }
        writer.writeEndElement();
        writer.writeEndDocument();
    }
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WindowExportCsv(benchmark::State& state) {
    window();
    const QString path = QDir(folder().path()).filePath(u"large.csv"_s);
    const filedialogs::Presenter dialogs =
        filedialogs::SetPresenter([&path](QWidget*, const filedialogs::Request&) { return path; });
    const messageboxes::Presenter boxes = messageboxes::SetPresenter(
        [](QWidget*, const messageboxes::Message&) { return messageboxes::Answer::Ok; });
    for (auto _ : state)
        trigger("mnuExport");
    filedialogs::SetPresenter(dialogs);
    messageboxes::SetPresenter(boxes);
}
BENCHMARK(BM_WindowExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SummaryOpen(benchmark::State& state) {
    window();
    for (auto _ : state) {
        frmSummary summary(window());
        summary.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SummaryOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void prepareEnvironment() {
    const QString home = folder().path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + u"/config"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + u"/data"_s).toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char** argv) {
    prepareEnvironment();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    reportfile::Save(reportPath(), largeReport()); // made before any timing

    MeanCapture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    shownWindow().reset();

    PrintRatio("load 100,000 rows into the window / plain XML read", reporter.mean("BM_WindowLoad"),
               reporter.mean("BM_PlainRead"));
    PrintRatio("save 100,000 rows from the window / plain XML write",
               reporter.mean("BM_WindowSave"), reporter.mean("BM_PlainWrite"));
    PrintRatio("export 100,000 rows as CSV / plain XML write", reporter.mean("BM_WindowExportCsv"),
               reporter.mean("BM_PlainWrite"));
    PrintRatio("open the summary of 100,000 rows / load them", reporter.mean("BM_SummaryOpen"),
               reporter.mean("BM_WindowLoad"));
    return EXIT_SUCCESS;
}
