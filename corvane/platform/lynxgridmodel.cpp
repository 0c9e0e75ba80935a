/*
 * Keeps the grid's cells column by column and serves them to Qt views through the
 * QAbstractTableModel interface. Appended rows are counted in rows_ at once but reach views only
 * through announceRows(), which index(), sort(), appendColumn() and eraseRow() run first, while
 * resets set announcedRows_ outright; rowCount() can therefore lag behind rows(). Cell writes end
 * in cellChanged(), which either calls the one watcher or emits dataChanged for announced rows.
 * Sorting builds a permutation in sortedOrder() and reorder() applies it to every per-row store
 * and to the persistent indexes.
 */
#include "lynxgridmodel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <QFont>
#include <QMetaMethod>
#include <QModelIndexList>
#include <utility>

namespace {

// The text as a cell shows it: cut after ShownCharacters (never inside a surrogate pair),
// with an ellipsis.
QString shown(const QString& text) {
    // Example: a 2500-character text becomes its first 2000 characters plus the ellipsis, 2001 in
    // all; shorter texts come back unchanged.
    if (text.size() <= LynxGridModel::ShownCharacters)
        return text;
    qsizetype cut = LynxGridModel::ShownCharacters;
    // If the last kept unit is a high surrogate, its low half lies past the cut, so both halves
    // are dropped rather than leaving half a pair.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

// Most number cells hold plain integers; reading them by hand keeps sorting 100,000
// rows well clear of the general double parser.
double numericValue(const QString& text) {
    const QStringView view(text);
    // A leading minus is skipped here and applied to the result at the end.
    qsizetype at = view.startsWith(u'-') ? 1 : 0;
    if (view.size() > at && view.size() - at <= 15) {
        double value = 0;
        bool digits = true;
        for (qsizetype i = at; i < view.size() && digits; ++i) {
            const char16_t c = view[i].unicode();
            digits = c >= u'0' && c <= u'9';
            value = value * 10 + (c - u'0');
        }
        if (digits)
            return at ? -value : value;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "nan" parses, but would break the order of the sort.
    return ok && !std::isnan(value) ? value : 0.0;
}

// A key whose unsigned order is the order of the numbers (never NaN); 0 and -0 are one.
quint64 orderedKey(double value) {
    // Comparing with 0 also catches -0.0, so both map to the bits of +0.0.
    const auto bits = std::bit_cast<quint64>(value == 0 ? 0.0 : value);
    // Negative numbers have the sign bit set; inverting all their bits puts larger magnitudes
    // lower and every negative below 2^63. Positives get the sign bit set, so they sort above all
    // negatives. Example: 1.0 gives 0xBFF0000000000000, while -1.0 gives 0x400FFFFFFFFFFFFF, which
    // is smaller.
    return bits >> 63 ? ~bits : bits | (quint64(1) << 63);
}

struct KeyedRow {
    quint64 key;
    int row;
};

// A radix sort, from the lowest byte of the keys up, with one pass for each byte in which
// they differ (numbers of a column mostly differ in a few): rows with equal keys keep
// their order, as they must.
void sortByKey(std::vector<KeyedRow>& keyed) {
    // Scratch buffer; each pass scatters into it and swaps, so after the loop keyed holds the
    // sorted rows.
    std::vector<KeyedRow> sorted(keyed.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 256> starts{};
        for (const KeyedRow& k : keyed)
            ++starts[(k.key >> shift) & 0xff];
        // A byte that every key shares leaves the order as it is, so the pass is skipped. An empty
        // vector also skips every pass, since the count 0 matches.
        if (std::find(starts.begin(), starts.end(), keyed.size()) != starts.end())
            continue;
        std::size_t at = 0;
        // Turns the counts into the start of each bucket. Example: counts {2, 0, 3} become starts
        // {0, 2, 2}.
        for (std::size_t& start : starts)
            at += std::exchange(start, at);
        for (const KeyedRow& k : keyed)
            sorted[starts[(k.key >> shift) & 0xff]++] = k;
        keyed.swap(sorted);
    }
}

const QFont& underlinedFont() {
    // Built once and shared by every underlined cell, so data() does not make a font per call.
    static const QFont font = [] {
        QFont f;
        f.setUnderline(true);
        return f;
    }();
    return font;
}

} // namespace

LynxGridModel::LynxGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int LynxGridModel::rowCount(const QModelIndex& parent) const {
    // Only announced rows are counted, so views never see a row before its rowsInserted.
    return parent.isValid() ? 0 : int(announcedRows_);
}

QModelIndex LynxGridModel::index(int row, int column, const QModelIndex& parent) const {
    // Only the owner of the rows knows one that views have not heard of; views have to
    // hear of it before they can be given an index of it.
    if (!parent.isValid() && row >= int(announcedRows_) && validRow(row))
        const_cast<LynxGridModel*>(this)->announceRows();
    return QAbstractTableModel::index(row, column, parent);
}

int LynxGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant LynxGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The display text is cut by shown(); text() and columnTexts() still give the whole value.
        return shown(text(row, col));
    case Qt::TextAlignmentRole: {
        const Column* c = column(col);
        return c ? QVariant(int(c->alignment)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const CellStyle cell = style(row, col);
        // No colour gives an invalid QVariant, so the view uses its own colour.
        return cell.hasColor ? QVariant(QColor::fromRgba(cell.color)) : QVariant();
    }
    case Qt::FontRole:
        // Only the underline is set, so the view's own font fills in the rest.
        return style(row, col).underline ? QVariant(underlinedFont()) : QVariant();
    default:
        return {};
    }
}

QVariant LynxGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const Column* c = column(section);
        return c ? QVariant(c->caption) : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void LynxGridModel::sort(int column, Qt::SortOrder order) {
    // With 0 or 1 rows there is nothing to order and no layout change is sent.
    if (column < 0 || column >= columnCount() || rows_ < 2)
        return;
    // sortedOrder() permutes all rows_, so views must know all of them before layoutChanged and
    // the index() calls in reorder().
    announceRows();
    reorder(sortedOrder(column, order));
}

int LynxGridModel::appendColumn(const Column& column) {
    // Pending rows are announced before the column insertion, so the views' row count matches the
    // model's during that signal.
    announceRows();
    const int col = columnCount();
    beginInsertColumns({}, col, col);
    columns_.append(column);
    cells_.emplace_back();
    endInsertColumns();
    return col;
}

const LynxGridModel::Column* LynxGridModel::column(int col) const {
    return col >= 0 && col < columns_.size() ? &columns_[col] : nullptr;
}

int LynxGridModel::appendRow() {
    return appendRows(1);
}

int LynxGridModel::appendRows(int count) {
    const int first = int(rows_);
    // A count of 0 or less changes nothing and returns the current row count.
    if (count <= 0)
        return first;
    rows_ += std::size_t(count);
    // One queued call serves a whole burst of appends; the flag keeps more from being posted until
    // it has run.
    if (!announcementPosted_) {
        announcementPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                announcementPosted_ = false;
                announceRows();
            },
            Qt::QueuedConnection);
    }
    return first;
}

void LynxGridModel::announceRows() {
    if (announcedRows_ == rows_)
        return;
    // Example: with 10 rows announced and 15 held, views hear of rows 10 to 14 in one signal.
    beginInsertRows({}, int(announcedRows_), int(rows_) - 1);
    announcedRows_ = rows_;
    endInsertRows();
}

void LynxGridModel::eraseRow(int row) {
    if (!validRow(row))
        return;
    // The row may still be unannounced; announcing first lets beginRemoveRows name a row the views
    // know.
    announceRows();
    beginRemoveRows({}, row, row);
    --rows_;
    --announcedRows_;
    tags_.erase(std::size_t(row));
    rowData_.erase(std::size_t(row));
    for (ColumnCells& column : cells_)
        column.erase(std::size_t(row));
    endRemoveRows();
}

void LynxGridModel::eraseRows(std::vector<int> rows) {
    std::erase_if(rows, [this](int row) { return !validRow(row); });
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    // Example: {5, 2, 5, 99} with 10 rows becomes {2, 5}, and rows_ drops to 8.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Erasing one row at a time moves the rows after it each time: with many rows spread
    // over a long list that grows with the square of the list.
    beginResetModel();
    rows_ -= rows.size();
    // After a reset views reread rowCount(), so every remaining row counts as announced.
    announcedRows_ = rows_;
    tags_.eraseSorted(rows);
    rowData_.eraseSorted(rows);
    for (ColumnCells& column : cells_)
        column.eraseSorted(rows);
    endResetModel();
}

void LynxGridModel::clear() {
    beginResetModel();
    rows_ = 0;
    announcedRows_ = 0;
    tags_.clear();
    rowData_.clear();
    for (ColumnCells& column : cells_)
        column = ColumnCells();
    endResetModel();
}

void LynxGridModel::takeRows(LynxGridModel& from) {
    // Columns are not compared beyond their count; a model with another count is left untouched.
    if (&from == this || from.columnCount() != columnCount())
        return;
    beginResetModel();
    from.beginResetModel();
    // The source is given one fresh, empty ColumnCells per column, so its column count stays valid
    // after it loses its rows.
    cells_ = std::exchange(from.cells_, std::vector<ColumnCells>(from.cells_.size()));
    tags_ = std::exchange(from.tags_, {});
    rowData_ = std::exchange(from.rowData_, {});
    rows_ = std::exchange(from.rows_, 0);
    announcedRows_ = rows_;
    from.announcedRows_ = 0;
    from.endResetModel();
    endResetModel();
}

QString LynxGridModel::text(int row, int col) const {
    return validCell(row, col) ? cells_[std::size_t(col)].text(std::size_t(row), numberTexts_)
                               : QString();
}

QStringList LynxGridModel::columnTexts(int col) const {
    if (col < 0 || col >= columnCount())
        return {};
    const ColumnCells& cells = cells_[std::size_t(col)];
    QStringList result;
    result.reserve(qsizetype(rows_));
    for (std::size_t row = 0; row < rows_; ++row)
        result.append(cells.text(row, numberTexts_));
    return result;
}

void LynxGridModel::setText(int row, int col, const QString& text) {
    if (!validCell(row, col))
        return;
    ColumnCells& cells = cells_[std::size_t(col)];
    const std::size_t at = std::size_t(row);
    // A number cell turns into a text cell even if the new text equals its old, null text;
    // otherwise an unchanged text returns without telling anyone.
    if (cells.numbers.at(at).set)
        cells.numbers.writable(at).set = false;
    else if (cells.texts.at(at) == text)
        return;
    cells.texts.writable(at) = text;
    cellChanged(row, col, Qt::DisplayRole);
}

void LynxGridModel::setNumber(int row, int col, qint64 number) {
    if (!validCell(row, col))
        return;
    ColumnCells& cells = cells_[std::size_t(col)];
    const std::size_t at = std::size_t(row);
    const CellNumber& kept = cells.numbers.at(at);
    if (kept.set && kept.value == number)
        return;
    cells.numbers.writable(at) = {number, true};
    // The text is cleared only when it is not null already, so a column filled with numbers never
    // writes to its texts.
    if (!cells.texts.at(at).isNull())
        cells.texts.writable(at) = QString();
    cellChanged(row, col, Qt::DisplayRole);
}

bool LynxGridModel::underline(int row, int col) const {
    return style(row, col).underline;
}

void LynxGridModel::setUnderline(int row, int col, bool underline) {
    CellStyle* cell = writableStyle(row, col);
    if (!cell || cell->underline == underline)
        return;
    cell->underline = underline;
    cellChanged(row, col, Qt::FontRole);
}

QColor LynxGridModel::foreColor(int row, int col) const {
    const CellStyle cell = style(row, col);
    return cell.hasColor ? QColor::fromRgba(cell.color) : QColor();
}

void LynxGridModel::setForeColor(int row, int col, const QColor& color) {
    CellStyle* cell = writableStyle(row, col);
    if (!cell)
        return;
    const bool hasColor = color.isValid();
    // A colour that is not valid stores as hasColor false with colour 0, the same as a cell never
    // coloured.
    const QRgb rgba = hasColor ? color.rgba() : 0;
    if (cell->hasColor == hasColor && cell->color == rgba)
        return;
    cell->hasColor = hasColor;
    cell->color = rgba;
    cellChanged(row, col, Qt::ForegroundRole);
}

QString LynxGridModel::tag(int row) const {
    return validRow(row) ? tags_.at(std::size_t(row)) : QString();
}

void LynxGridModel::setTag(int row, const QString& tag) {
    // Tags are not shown, so a changed tag tells no view.
    if (validRow(row) && tags_.at(std::size_t(row)) != tag)
        tags_.writable(std::size_t(row)) = tag;
}

QVariant LynxGridModel::rowData(int row) const {
    return validRow(row) ? rowData_.at(std::size_t(row)) : QVariant();
}

void LynxGridModel::setRowData(int row, const QVariant& data) {
    // No value where there was none leaves a column nobody wrote to unused.
    if (validRow(row) && (data.isValid() || rowData_.at(std::size_t(row)).isValid()))
        rowData_.writable(std::size_t(row)) = data;
}

void LynxGridModel::watchCells(CellWatcher watcher) {
    cellWatcher_ = std::move(watcher);
}

bool LynxGridModel::validRow(int row) const {
    return row >= 0 && std::size_t(row) < rows_;
}

bool LynxGridModel::validCell(int row, int col) const {
    return validRow(row) && col >= 0 && col < columnCount();
}

LynxGridModel::CellStyle LynxGridModel::style(int row, int col) const {
    return validCell(row, col) ? cells_[std::size_t(col)].styles.at(std::size_t(row)) : CellStyle();
}

LynxGridModel::CellStyle* LynxGridModel::writableStyle(int row, int col) {
    if (!validCell(row, col))
        return nullptr;
    return &cells_[std::size_t(col)].styles.writable(std::size_t(row));
}

void LynxGridModel::cellChanged(int row, int col, int role) {
    if (cellWatcher_) {
        // With a watcher, only the row is reported and no dataChanged is sent at all.
        cellWatcher_(row);
        return;
    }
    // Rows filled before any view is shown (a report read apart) tell no one, and views
    // read rows they have not heard of yet when they do.
    static const QMetaMethod dataChangedSignal =
        QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged);
    // Rows past announcedRows_ are skipped: views will read them when they are announced, and an
    // index() call here would announce them one by one.
    if (!isSignalConnected(dataChangedSignal) || std::size_t(row) >= announcedRows_)
        return;
    const QModelIndex at = index(row, col);
    emit dataChanged(at, at, {role});
}

std::vector<int> LynxGridModel::sortedOrder(int col, Qt::SortOrder order) const {
    const ColumnCells& cells = cells_[std::size_t(col)];
    std::vector<int> rows(rows_);
    std::iota(rows.begin(), rows.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    if (columns_[col].sortKind == SortKind::Numeric) {
        // Each key sorted together with its row: the sort reads memory in order instead
        // of looking every key up by its row.
        std::vector<KeyedRow> keyed(rows_);
        for (std::size_t row = 0; row < rows_; ++row) {
            const CellNumber& number = cells.numbers.at(row);
            const quint64 key =
                orderedKey(number.set ? double(number.value) : numericValue(cells.texts.at(row)));
            // Inverting every key turns ascending order into descending, while equal keys still
            // keep their row order.
            keyed[row] = {ascending ? key : ~key, int(row)};
        }
        sortByKey(keyed);
        for (std::size_t i = 0; i < rows_; ++i)
            rows[i] = keyed[i].row;
    } else {
        const auto sortBy = [&](const auto& textOf) {
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                const int c = QString::compare(textOf(std::size_t(a)), textOf(std::size_t(b)),
                                               Qt::CaseInsensitive);
                return ascending ? c < 0 : c > 0;
            });
        };
        // Without number cells the texts are compared in place through references, with no copies.
        if (!cells.numbers.used()) {
            sortBy([&](std::size_t row) -> const QString& { return cells.texts.at(row); });
        } else {
            // Number cells have no text to compare until it is made, once for each row.
            std::vector<QString> texts(rows_);
            for (std::size_t row = 0; row < rows_; ++row)
                texts[row] = cells.text(row, numberTexts_);
            sortBy([&](std::size_t row) -> const QString& { return texts[row]; });
        }
    }
    return rows;
}

// order[i] is the old position of the row that moves to position i.
void LynxGridModel::reorder(const std::vector<int>& order) {
    // VerticalSortHint tells views only rows moved; the columns stayed.
    emit layoutAboutToBeChanged({}, VerticalSortHint);

    // Every per-row store is permuted with the same order, so each row's cells, tag and data stay
    // together.
    tags_.permute(order);
    rowData_.permute(order);
    for (ColumnCells& column : cells_)
        column.permute(order);

    std::vector<int> newPosition(order.size());
    // Inverse of order. Example: order {2, 0, 1} gives newPosition {1, 2, 0}, so a persistent
    // index on old row 0 moves to row 1.
    for (std::size_t i = 0; i < order.size(); ++i)
        newPosition[std::size_t(order[i])] = int(i);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(index(newPosition[std::size_t(old.row())], old.column()));
    changePersistentIndexList(from, to);

    emit layoutChanged({}, VerticalSortHint);
}

QString LynxGridModel::ColumnCells::text(std::size_t row, SharedTexts& numberTexts) const {
    const CellNumber& number = numbers.at(row);
    // A set number wins over whatever is in texts; its decimal text comes from the shared store.
    return number.set ? numberTexts.number(number.value) : texts.at(row);
}

void LynxGridModel::ColumnCells::erase(std::size_t row) {
    // The three stores are erased, removed and permuted together, so row n means the same row in
    // each.
    texts.erase(row);
    numbers.erase(row);
    styles.erase(row);
}

void LynxGridModel::ColumnCells::eraseSorted(const std::vector<int>& rows) {
    texts.eraseSorted(rows);
    numbers.eraseSorted(rows);
    styles.eraseSorted(rows);
}

void LynxGridModel::ColumnCells::permute(const std::vector<int>& order) {
    texts.permute(order);
    numbers.permute(order);
    styles.permute(order);
}
