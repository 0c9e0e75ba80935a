#include "lynxgridmodel.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <QFont>
#include <QModelIndexList>

namespace {

// Most number cells hold plain integers; reading them by hand keeps sorting 100,000
// rows well clear of the general double parser.
double numericValue(const QString& text) {
    const QStringView view(text);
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

template <typename T> void permute(std::deque<T>& values, const std::vector<int>& order) {
    std::deque<T> moved;
    for (int from : order)
        moved.push_back(std::move(values[std::size_t(from)]));
    values = std::move(moved);
}

const QFont& underlinedFont() {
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
    return parent.isValid() ? 0 : int(tags_.size());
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
        return text(row, col);
    case Qt::TextAlignmentRole: {
        const Column* c = column(col);
        return c ? QVariant(int(c->alignment)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const CellStyle cell = style(row, col);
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
    if (column < 0 || column >= columnCount() || rowCount() < 2)
        return;
    reorder(sortedOrder(column, order));
}

int LynxGridModel::appendColumn(const Column& column) {
    const int col = columnCount();
    beginInsertColumns({}, col, col);
    columns_.append(column);
    cells_.emplace_back().texts.resize(tags_.size());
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
    const int first = rowCount();
    if (count <= 0)
        return first;
    const std::size_t rows = std::size_t(first) + std::size_t(count);
    beginInsertRows({}, first, first + count - 1);
    tags_.resize(rows);
    for (ColumnCells& column : cells_) {
        column.texts.resize(rows);
        if (!column.styles.empty())
            column.styles.resize(rows);
    }
    endInsertRows();
    return first;
}

void LynxGridModel::eraseRow(int row) {
    if (!validRow(row))
        return;
    beginRemoveRows({}, row, row);
    tags_.erase(tags_.begin() + row);
    for (ColumnCells& column : cells_) {
        column.texts.erase(column.texts.begin() + row);
        if (std::size_t(row) < column.styles.size())
            column.styles.erase(column.styles.begin() + row);
    }
    endRemoveRows();
}

void LynxGridModel::eraseRows(std::vector<int> rows) {
    std::erase_if(rows, [this](int row) { return !validRow(row); });
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Erasing one row at a time moves the rows after it each time: with many rows spread
    // over a long list that grows with the square of the list.
    auto compact = [&rows](auto& values) {
        std::size_t kept = 0;
        auto removed = rows.begin();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (removed != rows.end() && std::size_t(*removed) == i) {
                ++removed;
                continue;
            }
            if (kept != i)
                values[kept] = std::move(values[i]);
            ++kept;
        }
        values.resize(kept);
    };
    beginResetModel();
    compact(tags_);
    for (ColumnCells& column : cells_) {
        compact(column.texts);
        compact(column.styles);
    }
    endResetModel();
}

void LynxGridModel::clear() {
    beginResetModel();
    tags_.clear();
    for (ColumnCells& column : cells_)
        column = ColumnCells();
    endResetModel();
}

QString LynxGridModel::text(int row, int col) const {
    return validCell(row, col) ? cells_[std::size_t(col)].texts[std::size_t(row)] : QString();
}

QStringList LynxGridModel::columnTexts(int col) const {
    if (col < 0 || col >= columnCount())
        return {};
    const std::deque<QString>& texts = cells_[std::size_t(col)].texts;
    return QStringList(texts.begin(), texts.end());
}

void LynxGridModel::setText(int row, int col, const QString& text) {
    if (!validCell(row, col))
        return;
    QString& cell = cells_[std::size_t(col)].texts[std::size_t(row)];
    if (cell == text)
        return;
    cell = text;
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
    const QRgb rgba = hasColor ? color.rgba() : 0;
    if (cell->hasColor == hasColor && cell->color == rgba)
        return;
    cell->hasColor = hasColor;
    cell->color = rgba;
    cellChanged(row, col, Qt::ForegroundRole);
}

QString LynxGridModel::tag(int row) const {
    return validRow(row) ? tags_[std::size_t(row)] : QString();
}

void LynxGridModel::setTag(int row, const QString& tag) {
    if (validRow(row))
        tags_[std::size_t(row)] = tag;
}

void LynxGridModel::setCellSignals(bool enabled) {
    cellSignals_ = enabled;
}

bool LynxGridModel::validRow(int row) const {
    return row >= 0 && std::size_t(row) < tags_.size();
}

bool LynxGridModel::validCell(int row, int col) const {
    return validRow(row) && col >= 0 && col < columnCount();
}

LynxGridModel::CellStyle LynxGridModel::style(int row, int col) const {
    if (!validCell(row, col))
        return {};
    const std::deque<CellStyle>& styles = cells_[std::size_t(col)].styles;
    return std::size_t(row) < styles.size() ? styles[std::size_t(row)] : CellStyle();
}

LynxGridModel::CellStyle* LynxGridModel::writableStyle(int row, int col) {
    if (!validCell(row, col))
        return nullptr;
    std::deque<CellStyle>& styles = cells_[std::size_t(col)].styles;
    if (styles.size() < tags_.size())
        styles.resize(tags_.size());
    return &styles[std::size_t(row)];
}

void LynxGridModel::cellChanged(int row, int col, int role) {
    if (!cellSignals_)
        return;
    const QModelIndex at = index(row, col);
    emit dataChanged(at, at, {role});
}

std::vector<int> LynxGridModel::sortedOrder(int col, Qt::SortOrder order) const {
    const std::deque<QString>& texts = cells_[std::size_t(col)].texts;
    std::vector<int> rows(texts.size());
    std::iota(rows.begin(), rows.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    if (columns_[col].sortKind == SortKind::Numeric) {
        std::vector<double> keys(texts.size());
        std::transform(texts.begin(), texts.end(), keys.begin(), numericValue);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return ascending ? keys[std::size_t(a)] < keys[std::size_t(b)]
                             : keys[std::size_t(b)] < keys[std::size_t(a)];
        });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int c =
                QString::compare(texts[std::size_t(a)], texts[std::size_t(b)], Qt::CaseInsensitive);
            return ascending ? c < 0 : c > 0;
        });
    }
    return rows;
}

// order[i] is the old position of the row that moves to position i.
void LynxGridModel::reorder(const std::vector<int>& order) {
    emit layoutAboutToBeChanged({}, VerticalSortHint);

    permute(tags_, order);
    for (ColumnCells& column : cells_) {
        permute(column.texts, order);
        if (!column.styles.empty())
            permute(column.styles, order);
    }

    std::vector<int> newPosition(order.size());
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
