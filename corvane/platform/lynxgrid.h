#pragma once

#include <optional>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <utility>
#include <vector>

class LynxGridModel;

// The grid of the results window and of the other lists with columns: rows of cells
// with text, underline and colour, one hidden text per row, several selected rows at a
// time (CTRL and SHIFT clicks), sorting by one column as text or as numbers (also by a
// click on its header). Rows and columns count from 0. Sizes are in twips (1/1440 inch).
// It stays fast with 100,000 rows.
class LynxGrid : public QTableView {
    Q_OBJECT
public:
    enum Alignment { AlignLeft = 4, AlignCenter = 5 }; // both vertically centred
    enum DataType { TextSort = 0, NumericSort = 1 };   // a number column sorts "No Data" as 0
    enum SortType { SortDescending = 0, SortAscending = 1 };
    enum Pointer { DefaultPointer = 0, CustomPointer = 99 };

    explicit LynxGrid(QWidget* parent = nullptr);
    ~LynxGrid() override;

    // Shows the rows of a model that lives elsewhere (a report) in place of the grid's
    // own; its columns come with it. The model must outlive the grid.
    void SetModel(LynxGridModel& model);

    // Appends a column; returns its index.
    int AddColumn(const QString& caption, int widthTwips, int alignment = AlignLeft,
                  int dataType = TextSort);
    int ColumnCount() const;
    int ColWidth(int col) const;
    void SetColWidth(int col, int widthTwips);
    // The width the column's header needs for its caption and the sort indicator.
    int HeaderWidth(int col) const;

    // Appends an empty row; returns its index.
    int AddItem();
    // Appends count empty rows at once; returns the index of the first.
    int AddItems(int count);
    int ItemCount() const;
    void RemoveItem(int row);
    // Removes several rows at once (positions before the removal); the selection goes.
    void RemoveItems(const std::vector<int>& rows);
    // Removes every row; the columns stay.
    void Clear();

    QString CellText(int row, int col) const;
    // The texts of one column, row by row.
    QStringList ColumnTexts(int col) const;
    void SetCellText(int row, int col, const QString& text);
    // The cell keeps the number and shows its decimal text (which CellText gives).
    void SetCellText(int row, int col, qint64 number);
    bool CellFontUnderline(int row, int col) const;
    void SetCellFontUnderline(int row, int col, bool underline);
    QColor CellForeColor(int row, int col) const; // invalid: the grid's own colour
    void SetCellForeColor(int row, int col, const QColor& color);
    QString ItemTag(int row) const;
    void SetItemTag(int row, const QString& tag);

    bool ItemSelected(int row) const;
    // The selected rows, in increasing order.
    std::vector<int> SelectedItems() const;
    void SetItemSelected(int row, bool selected);
    // The current row, -1 when there is none.
    int Row() const;
    void SetRow(int row);

    // The row and column under the mouse pointer; -1 when it is not over one.
    int MouseRow() const;
    int MouseCol() const;
    int MousePointer() const;
    void SetMousePointer(int pointer); // DefaultPointer or CustomPointer (a pointing hand)

    int RowHeightMin() const;
    void SetRowHeightMin(int heightTwips);

    // False suspends painting (and sorting work) during bulk changes; true resumes.
    bool Redraw() const;
    void SetRedraw(bool redraw);

    // Sorts the rows by one column, as its data type says; equal values keep their order.
    void Sort(int column, int sortType);
    // The column last sorted by (-1 when none) and its SortType.
    int SortColumn() const { return sortColumn_; }
    int SortOrder() const { return sortType_; }

    static int TwipsToPixels(int twips);
    static int PixelsToTwips(int pixels);

signals:
    void Click();
    void DblClick();
    void MouseMove();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void doItemsLayout() override;

private:
    void viewModel(LynxGridModel& model);
    void trackMouse(const QPoint& viewportPos);
    void sortByHeader(int column);
    void applyRowHeight();
    std::pair<int, int> rowsInView() const; // first and last, as far as they may be in view
    bool rowMayBeVisible(int row) const;
    void cellWritten(int row);
    void rowsAdded(int first);
    void layoutNeeded();

    // What changed since the last layout: rows appended below the visible ones do not
    // need the visible ones repainted.
    enum class LayoutCause { None, RowsAddedOutOfView, Other };

    LynxGridModel* model_;
    bool modelGone_ = false;
    // rowsInView() as it was when the viewport was last painted, resized or scrolled.
    std::optional<std::pair<int, int>> rowsInViewSincePaint_;
    int mouseRow_ = -1;
    int mouseCol_ = -1;
    int pointer_ = DefaultPointer;
    int rowHeightMinTwips_ = 0;
    bool redraw_ = true;
    int sortColumn_ = -1;
    int sortType_ = SortDescending;
    LayoutCause layoutCause_ = LayoutCause::None;
};
