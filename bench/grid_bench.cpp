// Fills the results grid with 100,000 rows the way the results window does, and sorts
// them by a number column, against a QTableWidget doing the same work in the same run;
// prints each ratio QTableWidget time / LynxGrid time. Both grids are shown (offscreen)
// and the events are processed every 1000 rows, as while a search is running.

#include "corvane/platform/lynxgrid.h"
#include "meancapture.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 100'000;
constexpr int kColumns = 9;
constexpr int kEventsEvery = 1000;
constexpr int kRankColumn = 0;  // the order the results arrived in
constexpr int kUrlColumn = 1;   // underlined and blue
constexpr int kTitleColumn = 2; // underlined and blue
constexpr int kLinksColumn = 3; // the number the window sorts by at the end

struct ResultRow {
    int rank = 0;
    int links = 0;
    std::array<QString, kColumns> texts; // the text columns; the number columns stay empty
};

// The same deterministic rows for every run and both grids.
const std::vector<ResultRow>& results() {
    static const std::vector<ResultRow> rows = [] {
        std::vector<ResultRow> made(kRows);
        std::uint64_t state = 20040105;
        const auto next = [&state](std::uint64_t bound) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return int((state >> 33) % bound);
        };
        for (int i = 0; i < kRows; ++i) {
            ResultRow& row = made[std::size_t(i)];
            row.rank = i + 1;
            row.links = next(1'000'000);
            row.texts[kUrlColumn] =
                u"http://www.site%1.example.com/links/page%2.html"_s.arg(i).arg(next(50));
            row.texts[kTitleColumn] = u"Links and resources about topic %1"_s.arg(next(5000));
            row.texts[4] = next(4) == 0 ? u"No Data"_s : QString::number(next(11));
            row.texts[5] = next(2) ? u"Yes"_s : u"No"_s;
            row.texts[6] = u"webmaster%1@example.com"_s.arg(next(100000));
            row.texts[7] = QString::number(next(300));
            row.texts[8] = u"Pending"_s;
        }
        return made;
    }();
    return rows;
}

bool isNumberColumn(int col) {
    return col == kRankColumn || col == kLinksColumn;
}

void processEvents() {
    QApplication::processEvents();
}

void showOffscreen(QTableView& view) {
    view.resize(1000, 700);
    view.show();
    processEvents();
}

std::unique_ptr<LynxGrid> makeLynxGrid() {
    auto grid = std::make_unique<LynxGrid>();
    for (int col = 0; col < kColumns; ++col)
        grid->AddColumn(u"Column %1"_s.arg(col), 1500, LynxGrid::AlignLeft,
                        isNumberColumn(col) ? LynxGrid::NumericSort : LynxGrid::TextSort);
    showOffscreen(*grid);
    return grid;
}

void fillLynxGrid(LynxGrid& grid) {
    for (const ResultRow& result : results()) {
        const int row = grid.AddItem();
        for (int col = 0; col < kColumns; ++col) {
            if (col == kRankColumn)
                grid.SetCellText(row, col, qint64(result.rank));
            else if (col == kLinksColumn)
                grid.SetCellText(row, col, qint64(result.links));
            else
                grid.SetCellText(row, col, result.texts[std::size_t(col)]);
        }
        for (int col : {kUrlColumn, kTitleColumn}) {
            grid.SetCellFontUnderline(row, col, true);
            grid.SetCellForeColor(row, col, Qt::blue);
        }
        if ((row + 1) % kEventsEvery == 0)
            processEvents();
    }
    processEvents();
}

std::unique_ptr<QTableWidget> makeTableWidget() {
    auto table = std::make_unique<QTableWidget>();
    table->setColumnCount(kColumns);
    QStringList captions;
    for (int col = 0; col < kColumns; ++col)
        captions << u"Column %1"_s.arg(col);
    table->setHorizontalHeaderLabels(captions);
    // The same view set-up as LynxGrid's, so only the models differ.
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    showOffscreen(*table);
    return table;
}

void fillTableWidget(QTableWidget& table) {
    QFont underlined = table.font();
    underlined.setUnderline(true);
    const QBrush blue(Qt::blue);
    for (const ResultRow& result : results()) {
        const int row = table.rowCount();
        table.insertRow(row);
        for (int col = 0; col < kColumns; ++col) {
            auto item = std::make_unique<QTableWidgetItem>();
            // Numbers as numbers, so sortItems() compares them as numbers.
            if (col == kRankColumn)
                item->setData(Qt::DisplayRole, result.rank);
            else if (col == kLinksColumn)
                item->setData(Qt::DisplayRole, result.links);
            else
                item->setText(result.texts[std::size_t(col)]);
            table.setItem(row, col, item.release()); // the table owns its items
        }
        for (int col : {kUrlColumn, kTitleColumn}) {
            QTableWidgetItem* item = table.item(row, col);
            item->setFont(underlined);
            item->setForeground(blue);
        }
        if ((row + 1) % kEventsEvery == 0)
            processEvents();
    }
    processEvents();
}

void BM_LynxGridFill(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = makeLynxGrid();
        state.ResumeTiming();
        fillLynxGrid(*grid);
        state.PauseTiming();
        grid.reset();
        processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LynxGridFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TableWidgetFill(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto table = makeTableWidget();
        state.ResumeTiming();
        fillTableWidget(*table);
        state.PauseTiming();
        table.reset();
        processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableWidgetFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every iteration first puts the rows back in the order they arrived (untimed), so each
// timed sort starts from the same unsorted rows.
void BM_LynxGridSort(benchmark::State& state) {
    auto grid = makeLynxGrid();
    fillLynxGrid(*grid);
    for (auto _ : state) {
        state.PauseTiming();
        grid->Sort(kRankColumn, LynxGrid::SortAscending);
        processEvents();
        state.ResumeTiming();
        grid->Sort(kLinksColumn, LynxGrid::SortDescending);
        processEvents();
    }
    if (grid->CellText(0, kLinksColumn).toInt() < grid->CellText(kRows - 1, kLinksColumn).toInt())
        state.SkipWithError("LynxGrid did not sort largest first");
}
BENCHMARK(BM_LynxGridSort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_TableWidgetSort(benchmark::State& state) {
    auto table = makeTableWidget();
    fillTableWidget(*table);
    for (auto _ : state) {
        state.PauseTiming();
        table->sortItems(kRankColumn, Qt::AscendingOrder);
        processEvents();
        state.ResumeTiming();
        table->sortItems(kLinksColumn, Qt::DescendingOrder);
        processEvents();
    }
    if (table->item(0, kLinksColumn)->data(Qt::DisplayRole).toInt() <
        table->item(kRows - 1, kLinksColumn)->data(Qt::DisplayRole).toInt())
        state.SkipWithError("QTableWidget did not sort largest first");
}
BENCHMARK(BM_TableWidgetSort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    results(); // built before any timing

    MeanCapture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    PrintRatio("fill 100,000 rows: QTableWidget / LynxGrid", reporter.mean("BM_TableWidgetFill"),
               reporter.mean("BM_LynxGridFill"));
    PrintRatio("sort 100,000 rows by a number: QTableWidget / LynxGrid",
               reporter.mean("BM_TableWidgetSort"), reporter.mean("BM_LynxGridSort"));
    return EXIT_SUCCESS;
}
