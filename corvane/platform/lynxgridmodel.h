#pragma once

#include "cellcolumn.h"
#include "sharedtexts.h"

#include <functional>
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The rows of a LynxGrid: cells with text, underline and colour, one hidden tag and one
// hidden value of the owner's per row, and the columns' captions, alignments and sort types. Rows
// and columns count from 0; reads out of range give empty values and writes out of range do
// nothing. A cell shows at most ShownCharacters of its text, so that painting does not depend on
// how long a value is; the whole text stays in the cell.
//
// Rows appended one after another are announced to views together (rowsInserted), when the
// event loop next turns or as soon as the rows change otherwise or an index of one is asked
// for: rowCount() counts the announced rows, rows() all of them. Announcing rows one at a
// time cost more than filling them.
class LynxGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr qsizetype ShownCharacters = 2000;

    enum class SortKind { Text, Numeric };

    struct Column {
        QString caption;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        SortKind sortKind = SortKind::Text;
    };

    explicit LynxGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Stable; a numeric column sorts by the value of its text, and text that is not a
    // number counts as 0. Text compares case-insensitively.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int appendColumn(const Column& column);
    const Column* column(int col) const;

    int rows() const { return int(rows_); }
    int appendRow();
    // Appends count empty rows at once; returns the index of the first.
    int appendRows(int count);
    void eraseRow(int row);
    // Removes the rows at these positions (any order; repeats and rows out of range are
    // ignored) in one pass; the model is reset.
    void eraseRows(std::vector<int> rows);
    void clear();
    // Replaces the rows by those of another model with the same columns, which is left
    // without rows; the model is reset. Rows built apart so take their place at once.
    void takeRows(LynxGridModel& from);

    QString text(int row, int col) const;
    QStringList columnTexts(int col) const; // empty when there is no such column
    void setText(int row, int col, const QString& text);
    // The cell keeps the number itself and shows its decimal text: filling a column with
    // numbers makes no text per cell, and a numeric sort reads the numbers as they are.
    void setNumber(int row, int col, qint64 number);
    bool underline(int row, int col) const;
    void setUnderline(int row, int col, bool underline);
    QColor foreColor(int row, int col) const; // invalid when none was set
    void setForeColor(int row, int col, const QColor& color);
    QString tag(int row) const;
    void setTag(int row, const QString& tag);
    // What the owner keeps with a row; it follows the row when rows move or go.
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& data);

    // A view that decides itself what to repaint hears of a written cell's row here
    // instead of through dataChanged (a call, not a signal: results write a dozen cells
    // each, by the hundred thousand). Empty: dataChanged again. Row insertions, removals
    // and moves are always announced.
    using CellWatcher = std::function<void(int row)>;
    void watchCells(CellWatcher watcher);

private:
    struct CellStyle {
        QRgb color = 0;
        bool hasColor = false;
        bool underline = false;
    };
    struct CellNumber {
        qint64 value = 0;
        bool set = false; // otherwise the cell holds its text
    };
    // The cells are kept by column, so adding a row allocates nothing per row.
    struct ColumnCells {
        CellColumn<QString> texts;
        CellColumn<CellNumber> numbers;
        CellColumn<CellStyle> styles;

        QString text(std::size_t row, SharedTexts& numberTexts) const;
        void erase(std::size_t row);
        void eraseSorted(const std::vector<int>& rows);
        void permute(const std::vector<int>& order);
    };

    // Tells views of the rows appended since the last announcement.
    void announceRows();
    bool validRow(int row) const;
    bool validCell(int row, int col) const;
    CellStyle style(int row, int col) const;
    CellStyle* writableStyle(int row, int col);
    void cellChanged(int row, int col, int role);
    std::vector<int> sortedOrder(int col, Qt::SortOrder order) const;
    void reorder(const std::vector<int>& order);

    QList<Column> columns_;
    std::vector<ColumnCells> cells_; // one per column
    CellColumn<QString> tags_;
    CellColumn<QVariant> rowData_;
    std::size_t rows_ = 0;
    std::size_t announcedRows_ = 0;
    bool announcementPosted_ = false;
    CellWatcher cellWatcher_;
    // The texts of number cells as they are read (the model is used by one thread).
    mutable SharedTexts numberTexts_;
};
