/*
 * Tests LynxGrid, a table view with its own row and cell API, both through that API and through
 * the QAbstractItemModel the view shows. The fixture adds three columns in SetUp, and its helpers
 * add rows whose name cell and tag carry the row index, so a test can follow each row through
 * sorts and removals. Rows appended in code are announced to the model only when the event loop
 * turns, or earlier when another change or a question about those rows forces it. Tests that
 * click, hover or count paints first show the grid and process events, because they work from the
 * rows' visual rectangles.
 */
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/lynxgridmodel.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Column indices in the order SetUp adds the columns; each test relies on this order.
constexpr int kNumber = 0; // column with numbers, sorted as numbers
constexpr int kName = 1;   // column with text
constexpr int kExtra = 2;  // column with text, centred

class LynxGridTest : public testing::Test {
protected:
    void SetUp() override {
        // Widths are in twips. The number column is centred and sorts by value, and the third
        // column is centred but sorts as text.
        grid.AddColumn(u"Links"_s, 1500, LynxGrid::AlignCenter, LynxGrid::NumericSort);
        // Only caption and width are given here; the tests expect left alignment and text sorting
        // for this column.
        grid.AddColumn(u"Site"_s, 3000);
        grid.AddColumn(u"Notes"_s, 2000, LynxGrid::AlignCenter, LynxGrid::TextSort);
    }

    // Adds one row per value of the number column; the name column gets "r<index>" and
    // the tag "t<index>", so every row can be followed through a sort.
    void addRows(const QStringList& numbers) {
        // AddItem returns the new row's index, so names continue after existing rows: with three
        // rows present, addRows({"8"}) adds "r3" with tag "t3".
        for (const QString& number : numbers) {
            const int row = grid.AddItem();
            grid.SetCellText(row, kNumber, number);
            grid.SetCellText(row, kName, u"r%1"_s.arg(row));
            grid.SetItemTag(row, u"t%1"_s.arg(row));
        }
    }

    // Reads through CellText, so it sees the grid's own rows even while the model has not yet
    // announced appended ones.
    QStringList column(int col) const {
        QStringList texts;
        for (int row = 0; row < grid.ItemCount(); ++row)
            texts << grid.CellText(row, col);
        return texts;
    }

    // The fixed size keeps enough rows visible for clicks, and processEvents lets the show and
    // layout finish before any visual rectangle is read.
    void showGrid() {
        grid.resize(600, 400);
        grid.show();
        QApplication::processEvents();
    }

    QPoint rowCentre(int row, int col = kName) const {
        // A model index is used because visualRect works in model rows, and the point is in
        // viewport coordinates.
        return grid.visualRect(grid.model()->index(row, col)).center();
    }

    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        // Mouse events go to the viewport, where the view's cells live, not to the grid widget
        // itself.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }

    void clickHeader(int col) {
        QHeaderView* header = grid.horizontalHeader();
        // sectionViewportPosition gives the section's left edge; adding half its size hits the
        // middle of the header cell.
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    std::vector<int> selectedRows() const {
        // Rows are returned in ascending order, which is what the expected vectors assume.
        std::vector<int> rows;
        for (int row = 0; row < grid.ItemCount(); ++row)
            if (grid.ItemSelected(row))
                rows.push_back(row);
        return rows;
    }

    LynxGrid grid;
};

TEST_F(LynxGridTest, ColumnsKeepCaptionsWidthsAndAlignment) {
    EXPECT_EQ(grid.ColumnCount(), 3);
    // AddColumn returns the index of the new column, here 3 after the three from SetUp.
    EXPECT_EQ(grid.AddColumn(u"Fourth"_s, 0), 3);

    const QAbstractItemModel* model = grid.model();
    EXPECT_EQ(model->headerData(kNumber, Qt::Horizontal).toString(), u"Links"_s);
    EXPECT_EQ(model->headerData(kName, Qt::Horizontal).toString(), u"Site"_s);

    // 1440 twips are one inch at the screen's logical DPI.
    const int dpi = grid.TwipsToPixels(1440);
    // TwipsToPixels(1440) is one inch in pixels, so it must equal the rounded logical DPI.
    EXPECT_EQ(dpi, qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    EXPECT_EQ(LynxGrid::PixelsToTwips(dpi), 1440);
    EXPECT_EQ(grid.columnWidth(kName), LynxGrid::TwipsToPixels(3000));
    // ColWidth reports the stored pixel width converted back to twips, so it may differ slightly
    // from the 3000 that was asked for.
    EXPECT_EQ(grid.ColWidth(kName), LynxGrid::PixelsToTwips(LynxGrid::TwipsToPixels(3000)));
    grid.SetColWidth(kName, 1440);
    EXPECT_EQ(grid.columnWidth(kName), dpi);
    EXPECT_EQ(grid.ColWidth(kName), 1440);
    // A column that does not exist reads as width 0.
    EXPECT_EQ(grid.ColWidth(7), 0);

    const int row = grid.AddItem();
    const auto alignment = [&](int col) {
        // Alignment is read from the model's TextAlignmentRole, which the view uses when drawing.
        return Qt::Alignment(model->index(row, col).data(Qt::TextAlignmentRole).toInt());
    };
    // AlignCenter maps to horizontal centre, and every column is centred vertically.
    EXPECT_EQ(alignment(kNumber), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(alignment(kName), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(LynxGridTest, CellsRoundTripTextNumbersStyleAndTag) {
    // Row indices start at 0 and count up with each AddItem.
    EXPECT_EQ(grid.AddItem(), 0);
    EXPECT_EQ(grid.AddItem(), 1);
    EXPECT_EQ(grid.ItemCount(), 2);

    // A new row's cells are empty text, not underlined, with an invalid colour, and the row's tag
    // is empty.
    EXPECT_EQ(grid.CellText(1, kName), u""_s);
    EXPECT_FALSE(grid.CellFontUnderline(1, kName));
    EXPECT_FALSE(grid.CellForeColor(1, kName).isValid());
    EXPECT_EQ(grid.ItemTag(1), u""_s);

    grid.SetCellText(1, kName, u"www.example.com"_s);
    // The qint64 overload keeps a number that 32 bits could not hold and reads back as its decimal
    // text.
    grid.SetCellText(1, kNumber, qint64(-9'000'000'000));
    grid.SetCellText(0, kNumber, qint64(0));
    grid.SetCellFontUnderline(1, kName, true);
    grid.SetCellForeColor(1, kName, QColor(Qt::blue));
    grid.SetItemTag(1, u"http://www.example.com/links.html"_s);

    EXPECT_EQ(grid.CellText(1, kName), u"www.example.com"_s);
    EXPECT_EQ(grid.CellText(1, kNumber), u"-9000000000"_s);
    EXPECT_EQ(grid.CellText(0, kNumber), u"0"_s);
    EXPECT_TRUE(grid.CellFontUnderline(1, kName));
    EXPECT_FALSE(grid.CellFontUnderline(1, kNumber));
    EXPECT_EQ(grid.CellForeColor(1, kName), QColor(Qt::blue));
    EXPECT_EQ(grid.ItemTag(1), u"http://www.example.com/links.html"_s);
    EXPECT_EQ(grid.ItemTag(0), u""_s);

    // The view draws what the model reports.
    const QModelIndex styled = grid.model()->index(1, kName);
    EXPECT_EQ(styled.data().toString(), u"www.example.com"_s);
    EXPECT_EQ(styled.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(styled.data(Qt::FontRole).value<QFont>().underline());
    const QModelIndex plain = grid.model()->index(1, kNumber);
    // A cell with no style reports nothing for these roles, so the view falls back to its default
    // font and colour.
    EXPECT_FALSE(plain.data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(plain.data(Qt::FontRole).isValid());

    grid.SetCellFontUnderline(1, kName, false);
    // An invalid QColor clears the colour; the next lines show the model stops reporting it.
    grid.SetCellForeColor(1, kName, QColor());
    EXPECT_FALSE(grid.CellFontUnderline(1, kName));
    EXPECT_FALSE(grid.CellForeColor(1, kName).isValid());
    EXPECT_FALSE(styled.data(Qt::ForegroundRole).isValid());
}

// A cell holds a number or a text, whichever was written last; a number column sorts both
// kinds together, and a text column compares a number's decimal text.
TEST_F(LynxGridTest, NumberAndTextCellsMixInAColumn) {
    struct Write {
        int row;
        std::optional<qint64> number;
        QString text;
    };
    // The same writes run on the numeric-sort column and on the text-sort column.
    for (int col : {kNumber, kExtra}) {
        SCOPED_TRACE(col);
        grid.Clear();
        for (int i = 0; i < 5; ++i)
            grid.SetCellText(grid.AddItem(), kName, u"r%1"_s.arg(i));
        // Row 2 gets a number and then text, so "No Data" wins; row 3 gets text and then a number,
        // so -4 wins; row 4 is written twice with the same number.
        for (const Write& write :
             {Write{0, 7, {}}, Write{1, {}, u"12"_s}, Write{2, 30, {}}, Write{2, {}, u"No Data"_s},
              Write{3, {}, u"x"_s}, Write{3, -4, {}}, Write{4, 100, {}}, Write{4, 100, {}}}) {
            if (write.number)
                grid.SetCellText(write.row, col, *write.number);
            else
                grid.SetCellText(write.row, col, write.text);
        }
        EXPECT_EQ(column(col), (QStringList{u"7"_s, u"12"_s, u"No Data"_s, u"-4"_s, u"100"_s}));

        grid.Sort(col, LynxGrid::SortDescending);
        // Numerically the text "12" counts as 12 and "No Data" as zero. As text, '-' < '1' < '7' <
        // 'N', so "-4" is smallest and "No Data" largest.
        const QStringList expected =
            col == kNumber ? QStringList{u"100"_s, u"12"_s, u"7"_s, u"No Data"_s, u"-4"_s}
                           : QStringList{u"No Data"_s, u"7"_s, u"12"_s, u"100"_s, u"-4"_s};
        EXPECT_EQ(column(col), expected);
        // The model's first row follows the sort too, not only CellText.
        const QModelIndex first = grid.model()->index(0, col);
        EXPECT_EQ(first.data().toString(), expected.first());
    }
}

// Rows appended one after another reach the view together when the event loop turns, and
// before anything else changes the rows or the view is asked about one of them; whatever
// the order of those, the model's notices stay consistent with its rows.
TEST_F(LynxGridTest, AppendedRowsReachTheViewTogetherAndBeforeAnyOtherChange) {
    // The tester checks every model notice against rowCount and aborts the test on the first
    // inconsistency.
    QAbstractItemModelTester tester(grid.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
    // The tester leaves this out: rows removed are rows the view has heard of.
    QObject::connect(
        grid.model(), &QAbstractItemModel::rowsAboutToBeRemoved, &grid,
        [&](const QModelIndex&, int, int last) { EXPECT_LT(last, grid.model()->rowCount()); });
    addRows({u"5"_s, u"6"_s, u"7"_s});
    // The three rows exist for the grid API right away, but no rowsInserted has been sent yet.
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(grid.ItemCount(), 3);
    EXPECT_EQ(column(kName), (QStringList{u"r0"_s, u"r1"_s, u"r2"_s}));
    QApplication::processEvents();
    // A single notice covers all three rows; arguments 1 and 2 of rowsInserted are the first and
    // last row, 0 and 2.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 2);
    EXPECT_EQ(grid.model()->rowCount(), 3);

    // Each case makes one change while one appended row is still unannounced.
    struct Case {
        const char* change;
        std::function<void()> make;
        QStringList names;
    };
    const std::vector<Case> cases{
        {"select the new row",
         [&] {
             // Selecting a row the view has not heard of must first announce it.
             grid.SetItemSelected(3, true);
             EXPECT_EQ(grid.SelectedItems(), (std::vector<int>{3}));
         },
         {u"r0"_s, u"r1"_s, u"r2"_s, u"r3"_s}},
        {"sort",
         [&] { grid.Sort(kNumber, LynxGrid::SortDescending); },
         {u"r3"_s, u"r2"_s, u"r1"_s, u"r0"_s}},
        {"remove the new row", [&] { grid.RemoveItem(3); }, {u"r0"_s, u"r1"_s, u"r2"_s}},
        {"remove rows",
         [&] {
             // Removes r0, which the view knows, and the pending r3 in one call.
             grid.RemoveItems({0, 3});
         },
         {u"r1"_s, u"r2"_s}},
        {"clear", [&] { grid.Clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts from three announced rows plus one pending row, r3.
        grid.Clear();
        addRows({u"5"_s, u"6"_s, u"7"_s});
        QApplication::processEvents();
        addRows({u"8"_s});
        c.make();
        EXPECT_EQ(column(kName), c.names);
        // The counts must already agree before the event loop turns: the change forced the pending
        // row out first.
        EXPECT_EQ(grid.model()->rowCount(), grid.ItemCount());
        QApplication::processEvents();
        EXPECT_EQ(grid.model()->rowCount(), grid.ItemCount());
    }
}

TEST_F(LynxGridTest, OutOfRangeReadsAreEmptyAndWritesAreIgnored) {
    addRows({u"1"_s, u"2"_s});
    struct Cell {
        int row;
        int col;
    };
    // Each cell is just outside the rows or columns: row 2 is one past the last row and column 3
    // one past the last column.
    for (const Cell& cell : {Cell{-1, 0}, Cell{2, 0}, Cell{0, -1}, Cell{0, 3}, Cell{99, 99}}) {
        SCOPED_TRACE(testing::Message() << cell.row << "," << cell.col);
        grid.SetCellText(cell.row, cell.col, u"x"_s);
        grid.SetCellText(cell.row, cell.col, qint64(5));
        grid.SetCellFontUnderline(cell.row, cell.col, true);
        grid.SetCellForeColor(cell.row, cell.col, Qt::red);
        grid.SetItemTag(cell.row, u"x"_s);
        EXPECT_EQ(grid.CellText(cell.row, cell.col), u""_s);
        EXPECT_FALSE(grid.CellFontUnderline(cell.row, cell.col));
        EXPECT_FALSE(grid.CellForeColor(cell.row, cell.col).isValid());
    }
    for (int row : {-1, 2}) {
        grid.SetItemSelected(row, true);
        EXPECT_FALSE(grid.ItemSelected(row));
        EXPECT_EQ(grid.ItemTag(row), u""_s);
    }
    EXPECT_TRUE(selectedRows().empty());
    grid.RemoveItem(-1);
    grid.RemoveItem(2);
    // SetRow on a missing row leaves the current row unset, as the check further down shows.
    grid.SetRow(2);
    // Sorting by a column that does not exist leaves the order unchanged.
    grid.Sort(3, LynxGrid::SortAscending);
    grid.Sort(-1, LynxGrid::SortAscending);
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_EQ(column(kNumber), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(column(kName), (QStringList{u"r0"_s, u"r1"_s}));
    EXPECT_EQ(grid.ItemTag(1), u"t1"_s);
}

TEST_F(LynxGridTest, SortsNumbersByValueWithTextAsZero) {
    struct Case {
        int sortType;
        QStringList expected;
    };
    // "No Data", "", "nan" and "-0" all rank as zero, keep their input order between 2.5 and -3,
    // and 2.5 shows that decimals are read too.
    const QStringList values{u"10"_s, u"No Data"_s, u"-3"_s,  u"2.5"_s, u"100"_s,
                             u"9"_s,  u""_s,        u"nan"_s, u"-20"_s, u"-0"_s};
    // Both directions keep the four zero-valued entries in input order; descending does not
    // reverse ties.
    const std::vector<Case> cases{
        {LynxGrid::SortDescending,
         {u"100"_s, u"10"_s, u"9"_s, u"2.5"_s, u"No Data"_s, u""_s, u"nan"_s, u"-0"_s, u"-3"_s,
          u"-20"_s}},
        {LynxGrid::SortAscending,
         {u"-20"_s, u"-3"_s, u"No Data"_s, u""_s, u"nan"_s, u"-0"_s, u"2.5"_s, u"9"_s, u"10"_s,
          u"100"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortType);
        grid.Clear();
        addRows(values);
        grid.Sort(kNumber, c.sortType);
        EXPECT_EQ(column(kNumber), c.expected);
    }
}

TEST_F(LynxGridTest, SortsTextIgnoringCaseBothWays) {
    const QStringList names{u"beta"_s, u"Alpha"_s, u"gamma"_s, u"alpha"_s, u"Beta"_s, u"10"_s};
    // Names go to the text-sort column; the other cells stay empty.
    for (int row = 0; row < names.size(); ++row)
        grid.SetCellText(grid.AddItem(), kExtra, names[row]);

    // Text compares as text: "10" comes before letters; equal names keep their order.
    grid.Sort(kExtra, LynxGrid::SortAscending);
    EXPECT_EQ(column(kExtra),
              (QStringList{u"10"_s, u"Alpha"_s, u"alpha"_s, u"beta"_s, u"Beta"_s, u"gamma"_s}));
    // Ties stay in input order here as well: beta (row 0) before Beta (row 4), and Alpha (row 1)
    // before alpha (row 3).
    grid.Sort(kExtra, LynxGrid::SortDescending);
    EXPECT_EQ(column(kExtra),
              (QStringList{u"gamma"_s, u"beta"_s, u"Beta"_s, u"Alpha"_s, u"alpha"_s, u"10"_s}));
}

TEST_F(LynxGridTest, SortKeepsTheOrderOfEqualValues) {
    // Values by row: r0=5, r1=7, r2=5, r3="No Data", r4=7, r5=5, r6=0. Descending puts the 7s (r1,
    // r4) first, then the 5s (r0, r2, r5), then the zeros (r3, r6).
    addRows({u"5"_s, u"7"_s, u"5"_s, u"No Data"_s, u"7"_s, u"5"_s, u"0"_s});
    grid.Sort(kNumber, LynxGrid::SortDescending);
    EXPECT_EQ(column(kName),
              (QStringList{u"r1"_s, u"r4"_s, u"r0"_s, u"r2"_s, u"r5"_s, u"r3"_s, u"r6"_s}));
    // A second sort starts from the order the first one left.
    grid.Sort(kNumber, LynxGrid::SortAscending);
    EXPECT_EQ(column(kName),
              (QStringList{u"r3"_s, u"r6"_s, u"r0"_s, u"r2"_s, u"r5"_s, u"r1"_s, u"r4"_s}));
}

TEST_F(LynxGridTest, SortKeepsTheOrderOfEqualValuesInManyRows) {
    // Enough rows that a sort could not get by with insertion sorting alone.
    constexpr int kRowCount = 300;
    constexpr int kValues = 4;
    QStringList numbers;
    for (int i = 0; i < kRowCount; ++i)
        numbers << QString::number((i * 7) % kValues);
    addRows(numbers);

    grid.Sort(kNumber, LynxGrid::SortDescending);
    QStringList expected;
    // Expected order is by value from high to low and by original row within a value, which is
    // what a stable sort gives.
    for (int value = kValues - 1; value >= 0; --value)
        for (int i = 0; i < kRowCount; ++i)
            if (numbers[i] == QString::number(value))
                expected << u"r%1"_s.arg(i);
    EXPECT_EQ(column(kName), expected);
}

TEST_F(LynxGridTest, SortMovesWholeRowsAndTheSelection) {
    // r0=1, r1=3, r2=2, r3=4. Row 1 gets style on its name, row 2 a red third cell, rows 1 and 2
    // are selected, and row 2 is current.
    addRows({u"1"_s, u"3"_s, u"2"_s, u"4"_s});
    grid.SetCellFontUnderline(1, kName, true);
    grid.SetCellForeColor(1, kName, Qt::blue);
    grid.SetCellForeColor(2, kExtra, Qt::red);
    grid.SetItemSelected(1, true);
    grid.SetItemSelected(2, true);
    grid.SetRow(2);

    grid.Sort(kNumber, LynxGrid::SortDescending);

    EXPECT_EQ(column(kNumber), (QStringList{u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
    // Descending gives r3, r1, r2, r0; r1 and r2 land at rows 1 and 2 again, so selection and the
    // current row point at the same rows as before.
    EXPECT_EQ(column(kName), (QStringList{u"r3"_s, u"r1"_s, u"r2"_s, u"r0"_s}));
    const QStringList tags{grid.ItemTag(0), grid.ItemTag(1), grid.ItemTag(2), grid.ItemTag(3)};
    EXPECT_EQ(tags, (QStringList{u"t3"_s, u"t1"_s, u"t2"_s, u"t0"_s}));
    EXPECT_TRUE(grid.CellFontUnderline(1, kName));
    EXPECT_EQ(grid.CellForeColor(1, kName), QColor(Qt::blue));
    EXPECT_EQ(grid.CellForeColor(2, kExtra), QColor(Qt::red));
    EXPECT_FALSE(grid.CellFontUnderline(3, kName));
    EXPECT_FALSE(grid.CellForeColor(0, kName).isValid());
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(grid.Row(), 2);

    // Ascending gives r0, r2, r1, r3: the selection is still {1, 2}, but the current row follows
    // r2 to row 1.
    grid.Sort(kNumber, LynxGrid::SortAscending);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(grid.CellText(2, kName), u"r1"_s);
    EXPECT_TRUE(grid.CellFontUnderline(2, kName));
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(LynxGridTest, RemoveItemAndClearDropRowsButKeepColumns) {
    addRows({u"1"_s, u"2"_s, u"3"_s});
    grid.SetItemSelected(2, true);
    grid.RemoveItem(1);
    EXPECT_EQ(grid.ItemCount(), 2);
    EXPECT_EQ(column(kName), (QStringList{u"r0"_s, u"r2"_s}));
    EXPECT_EQ(grid.ItemTag(1), u"t2"_s);
    // Selected row 2 shifts down to row 1 when the row above it is removed.
    EXPECT_EQ(selectedRows(), (std::vector<int>{1}));

    grid.Clear();
    EXPECT_EQ(grid.ItemCount(), 0);
    EXPECT_EQ(grid.ColumnCount(), 3);
    // Clear also drops the current row, which then reads as -1.
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_EQ(grid.CellText(0, kName), u""_s);
    // After Clear, indices start at 0 again and the new row carries no old text or tag.
    EXPECT_EQ(grid.AddItem(), 0);
    EXPECT_EQ(grid.CellText(0, kName), u""_s);
    EXPECT_EQ(grid.ItemTag(0), u""_s);
}

TEST_F(LynxGridTest, RemoveItemsDropsSeveralRowsWithTheirStylesAndTags) {
    addRows({u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
    for (int row : {1, 4, 6})
        grid.SetCellFontUnderline(row, kName, true);
    grid.SetCellForeColor(5, kExtra, Qt::red);
    // Any order; repeats and rows that do not exist are ignored.
    grid.RemoveItems({6, 0, 3, 6, -1, 99, 7});
    // Rows 0, 3, 6 and 7 go; r1, r2, r4 and r5 close up to rows 0 through 3.
    EXPECT_EQ(column(kName), (QStringList{u"r1"_s, u"r2"_s, u"r4"_s, u"r5"_s}));
    EXPECT_EQ(grid.ItemTag(2), u"t4"_s);
    // Underlines were on r1, r4 and r6; r6 is gone, and r1 and r4 are now at rows 0 and 2.
    EXPECT_EQ(
        (std::vector<bool>{grid.CellFontUnderline(0, kName), grid.CellFontUnderline(1, kName),
                           grid.CellFontUnderline(2, kName), grid.CellFontUnderline(3, kName)}),
        (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(grid.CellForeColor(3, kExtra), QColor(Qt::red));
    EXPECT_FALSE(grid.CellForeColor(2, kExtra).isValid());

    // An empty list removes nothing.
    grid.RemoveItems({});
    EXPECT_EQ(grid.ItemCount(), 4);
}

// A column keeps nothing until one of its cells is written; one written only after rows
// were sorted, removed and added must still line up with its rows.
TEST_F(LynxGridTest, ColumnsFirstWrittenLateLineUpWithTheirRows) {
    addRows({u"3"_s, u"1"_s, u"2"_s});
    grid.Sort(kNumber, LynxGrid::SortAscending); // r1 r2 r0
    grid.RemoveItem(0);                          // r2 r0
    grid.SetCellText(grid.AddItem(), kName, u"r3"_s);
    // The third column was never written, so every row reads empty.
    EXPECT_EQ(column(kExtra), (QStringList{u""_s, u""_s, u""_s}));

    // Row 2 is r3 and row 1 is r0, so "late" belongs to r3 and red belongs to r0.
    grid.SetCellText(2, kExtra, u"late"_s);
    grid.SetCellForeColor(1, kExtra, Qt::red);
    EXPECT_EQ(column(kExtra), (QStringList{u""_s, u""_s, u"late"_s}));
    EXPECT_EQ(grid.ItemTag(2), u""_s);

    // "late" sorts first and the two empty cells keep their order, r2 before r0; the red colour
    // follows r0 to row 2.
    grid.Sort(kExtra, LynxGrid::SortDescending);
    EXPECT_EQ(column(kName), (QStringList{u"r3"_s, u"r2"_s, u"r0"_s}));
    EXPECT_EQ(grid.CellForeColor(2, kExtra), QColor(Qt::red));
    EXPECT_EQ(grid.ItemTag(1), u"t2"_s);

    grid.SetItemTag(0, u"t3"_s);
    // Removes r2; the AddItem that follows adds a row with no name, text, colour or tag.
    grid.RemoveItems({1});
    grid.AddItem();
    EXPECT_EQ(column(kName), (QStringList{u"r3"_s, u"r0"_s, u""_s}));
    EXPECT_EQ(column(kExtra), (QStringList{u"late"_s, u""_s, u""_s}));
    EXPECT_EQ((QStringList{grid.ItemTag(0), grid.ItemTag(1), grid.ItemTag(2)}),
              (QStringList{u"t3"_s, u"t0"_s, u""_s}));
    EXPECT_EQ(grid.CellForeColor(1, kExtra), QColor(Qt::red));
    EXPECT_FALSE(grid.CellForeColor(2, kExtra).isValid());
}

TEST_F(LynxGridTest, SelectsSeveralRowsInCode) {
    addRows({u"1"_s, u"2"_s, u"3"_s, u"4"_s});
    // No row is current until one is set or clicked.
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_TRUE(selectedRows().empty());

    grid.SetItemSelected(0, true);
    grid.SetItemSelected(3, true);
    grid.SetItemSelected(2, true);
    // Setting false clears a selection that was set.
    grid.SetItemSelected(2, false);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 3}));

    grid.SetRow(2);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 3})); // the current row is not selected
    // -1 clears the current row.
    grid.SetRow(-1);
    EXPECT_EQ(grid.Row(), -1);
}

TEST_F(LynxGridTest, ControlAndShiftClicksSelectSeveralRows) {
    addRows({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s});
    showGrid();

    // A plain click selects only that row and makes it current.
    click(1);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(grid.Row(), 1);
    // Shift extends from the last plain click, row 1, to row 3.
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3}));
    // Ctrl adds a row without dropping the others and moves the current row to it.
    click(5, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(grid.Row(), 5);
    // Ctrl on a selected row takes it out of the selection.
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 3, 5}));
    click(0);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(grid.Row(), 0);
}

TEST_F(LynxGridTest, MouseMovesTrackRowAndColumnUnderThePointer) {
    addRows({u"1"_s, u"2"_s, u"3"_s});
    showGrid();
    QSignalSpy moves(&grid, &LynxGrid::MouseMove);
    // Before any move over the viewport, neither a row nor a column is under the pointer.
    EXPECT_EQ(grid.MouseRow(), -1);
    EXPECT_EQ(grid.MouseCol(), -1);

    struct Case {
        int row;
        int col;
    };
    for (const Case& c : {Case{2, kName}, Case{0, kNumber}, Case{1, kExtra}}) {
        QTest::mouseMove(grid.viewport(), rowCentre(c.row, c.col));
        EXPECT_EQ(grid.MouseRow(), c.row);
        EXPECT_EQ(grid.MouseCol(), c.col);
    }
    // Each of the three moves onto a new cell sent MouseMove once.
    EXPECT_EQ(moves.count(), 3);

    // Below the last row and right of the last column there is no cell.
    const QRect last = grid.visualRect(grid.model()->index(2, kExtra));
    // Leaving all cells clears both positions and still sends MouseMove.
    QTest::mouseMove(grid.viewport(), QPoint(last.right() + 20, last.bottom() + 20));
    EXPECT_EQ(grid.MouseRow(), -1);
    EXPECT_EQ(grid.MouseCol(), -1);
    EXPECT_EQ(moves.count(), 4);
}

TEST_F(LynxGridTest, ClicksAndDoubleClicksAreSignalled) {
    addRows({u"1"_s, u"2"_s, u"3"_s});
    showGrid();
    QSignalSpy clicks(&grid, &LynxGrid::Click);
    QSignalSpy doubleClicks(&grid, &LynxGrid::DblClick);

    int selectedWhenClicked = -1;
    // The lambda records the current row at the moment Click is sent.
    QObject::connect(&grid, &LynxGrid::Click, &grid, [&] { selectedWhenClicked = grid.Row(); });
    click(2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(selectedWhenClicked, 2); // the click is seen after the selection moved
    EXPECT_EQ(grid.MouseRow(), 2);
    EXPECT_EQ(doubleClicks.count(), 0);

    // A right-button click does not send Click.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, rowCentre(1));
    EXPECT_EQ(clicks.count(), 1);

    // A double click sends DblClick and also updates the row under the pointer.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(0));
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(grid.MouseRow(), 0);
}

TEST_F(LynxGridTest, HeaderClicksSortAndReverse) {
    addRows({u"2"_s, u"30"_s, u"No Data"_s, u"4"_s});
    showGrid();

    // The first header click on a number column sorts descending; "No Data" counts as zero, so it
    // comes last.
    clickHeader(kNumber); // numbers: largest first
    EXPECT_EQ(column(kNumber), (QStringList{u"30"_s, u"4"_s, u"2"_s, u"No Data"_s}));
    clickHeader(kNumber);
    EXPECT_EQ(column(kNumber), (QStringList{u"No Data"_s, u"2"_s, u"4"_s, u"30"_s}));
    // The first header click on a text column sorts ascending.
    clickHeader(kName); // text: from A
    EXPECT_EQ(column(kName), (QStringList{u"r0"_s, u"r1"_s, u"r2"_s, u"r3"_s}));
    clickHeader(kName);
    EXPECT_EQ(column(kName), (QStringList{u"r3"_s, u"r2"_s, u"r1"_s, u"r0"_s}));
    // The header's sort indicator shows the last column sorted and its direction.
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), kName);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(LynxGridTest, CustomPointerShowsAPointingHand) {
    EXPECT_EQ(grid.MousePointer(), LynxGrid::DefaultPointer);
    grid.SetMousePointer(LynxGrid::CustomPointer);
    EXPECT_EQ(grid.MousePointer(), LynxGrid::CustomPointer);
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::PointingHandCursor);
    // 42 is not a known pointer value, so the call is ignored and the pointer stays custom.
    grid.SetMousePointer(42);
    EXPECT_EQ(grid.MousePointer(), LynxGrid::CustomPointer);
    grid.SetMousePointer(LynxGrid::DefaultPointer);
    EXPECT_EQ(grid.MousePointer(), LynxGrid::DefaultPointer);
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LynxGridTest, ViewShowsPlainRowsOfAFixedMinimumHeight) {
    EXPECT_FALSE(grid.showGrid());
    EXPECT_TRUE(grid.verticalHeader()->isHidden());
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::ExtendedSelection);
    // Rows keep a fixed height; the user cannot resize them from the header.
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    // The header's default section size is the height a row has without a minimum.
    const int natural = grid.verticalHeader()->defaultSectionSize();
    // The minimum is given in twips, so 30 pixels more than the natural height is converted first.
    grid.SetRowHeightMin(LynxGrid::PixelsToTwips(natural + 30));
    EXPECT_EQ(grid.RowHeightMin(), LynxGrid::PixelsToTwips(natural + 30));
    addRows({u"1"_s, u"2"_s});
    QApplication::processEvents(); // the view hears of the new rows
    EXPECT_EQ(grid.rowHeight(1), natural + 30);
    // A minimum below the text's height leaves room for the text.
    grid.SetRowHeightMin(15);
    // Setting a new minimum also changes rows that already exist.
    EXPECT_EQ(grid.rowHeight(0), natural);
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    // The filter sees the widget's events before the widget does.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int take() {
        // Processes events first so that pending updates are painted, then returns the count and
        // resets it to zero.
        QApplication::processEvents();
        return std::exchange(paints_, 0);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        // Returning false lets each paint go on to the widget.
        return false;
    }

private:
    int paints_ = 0;
};

TEST_F(LynxGridTest, CellWritesRepaintUnlessRedrawIsOff) {
    addRows({u"1"_s, u"2"_s});
    showGrid();
    PaintCounter paints(grid.viewport());
    // Drops the paints caused by showing the grid, so only later changes are counted.
    paints.take();

    grid.SetCellText(1, kName, u"visible"_s);
    EXPECT_GT(paints.take(), 0);
    grid.SetCellForeColor(0, kName, Qt::blue);
    EXPECT_GT(paints.take(), 0);

    grid.SetRedraw(false);
    EXPECT_FALSE(grid.Redraw());
    // SetRedraw(false) turns off the viewport's updates; the writes below are kept but paint
    // nothing.
    EXPECT_FALSE(grid.viewport()->updatesEnabled());
    grid.SetCellText(0, kName, u"hidden"_s);
    grid.SetCellFontUnderline(1, kName, true);
    grid.AddItem();
    EXPECT_EQ(paints.take(), 0);
    EXPECT_EQ(grid.CellText(0, kName), u"hidden"_s);

    grid.SetRedraw(true);
    EXPECT_TRUE(grid.Redraw());
    // Turning redraw back on paints the rows changed in the meantime.
    EXPECT_GT(paints.take(), 0);
}

// A cell shows the start of a long value (painting a megabyte of text froze the window
// for seconds), while the whole value stays in the cell; a surrogate pair is never cut.
TEST_F(LynxGridTest, ALongValueIsShownShortenedAndKeptWhole) {
    const QString megabyte = u"http://long.example/"_s + QString(1024 * 1024, u'x');
    // ShownCharacters-1 'e's followed by a surrogate pair: a cut at ShownCharacters UTF-16 units
    // would split the pair, so the shown text stops before it.
    QString emoji(LynxGridModel::ShownCharacters - 1, u'e');
    emoji += QString::fromUcs4(U"\U0001F600") + u"tail"_s;
    addRows({u"1"_s, u"2"_s});
    grid.SetCellText(0, kName, megabyte);
    grid.SetCellText(1, kName, emoji);
    showGrid();

    EXPECT_EQ(grid.CellText(0, kName), megabyte);
    const QString shown = grid.model()->index(0, kName).data().toString();
    // The shown text is the first ShownCharacters UTF-16 units followed by U+2026, the horizontal
    // ellipsis.
    EXPECT_EQ(shown, megabyte.left(LynxGridModel::ShownCharacters) + QChar(0x2026));
    EXPECT_EQ(grid.model()->index(1, kName).data().toString(),
              emoji.left(LynxGridModel::ShownCharacters - 1) + QChar(0x2026));
    // A short cell in the same row is shown in full.
    EXPECT_EQ(grid.model()->index(1, kNumber).data().toString(), u"2"_s);

    QElapsedTimer clock;
    clock.start();
    grid.viewport()->repaint();
    // The time is only printed; nothing is asserted about it.
    std::printf("repaint of a row with a 1 MB cell: %lld ms\n", clock.elapsed());
}

TEST_F(LynxGridTest, RowsAddedWhileShownCanBeScrolledTo) {
    showGrid();
    QStringList numbers;
    for (int i = 0; i < 500; ++i)
        numbers << QString::number(i);
    // Rows arrive in five batches of 100, and each batch is announced while the grid is shown.
    for (int first = 0; first < numbers.size(); first += 100) {
        addRows(numbers.mid(first, 100));
        QApplication::processEvents();
    }
    grid.SetCellText(499, kName, u"last"_s);

    // The scroll range is already what a full layout of the grid gives.
    const int maximum = grid.verticalScrollBar()->maximum();
    EXPECT_GT(maximum, 0);
    // A full layout must not change the scroll range that the batched inserts left.
    static_cast<QTableView&>(grid).doItemsLayout();
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), maximum);
    grid.scrollToBottom();
    QApplication::processEvents();
    // After scrolling to the bottom, the point just above the viewport's lower edge lies over the
    // last row.
    QTest::mouseMove(grid.viewport(), QPoint(rowCentre(0).x(), grid.viewport()->height() - 2));
    EXPECT_EQ(grid.MouseRow(), 499);
    click(499);
    EXPECT_EQ(grid.Row(), 499);
    EXPECT_EQ(grid.CellText(grid.Row(), kName), u"last"_s);
}

} // namespace
