#include "lynxgrid.h"

#include "lynxgridmodel.h"

#include <algorithm>
#include <cmath>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QStyleOption>

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr int kRowTextMargin = 4; // pixels above and below the text, together

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Paints cells without the dotted focus rectangle; the selected rows show the focus.
class NoFocusRectDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

bool isValidIndex(int value, int count) {
    return value >= 0 && value < count;
}

} // namespace

LynxGrid::LynxGrid(QWidget* parent) : QTableView(parent), model_(new LynxGridModel(this)) {
    setItemDelegate(new NoFocusRectDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    // Fixed and interactive sections only: sizing to contents would measure every row.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    applyRowHeight();

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    columns->setSortIndicatorShown(true);
    columns->setSortIndicator(-1, Qt::DescendingOrder);
    connect(columns, &QHeaderView::sectionClicked, this, &LynxGrid::sortByHeader);

    viewModel(*model_);
}

void LynxGrid::SetModel(LynxGridModel& model) {
    if (&model == model_)
        return;
    model_->watchCells({});
    model_->disconnect(this);
    model_ = &model;
    viewModel(model);
}

void LynxGrid::viewModel(LynxGridModel& model) {
    setModel(&model);
    // The grid repaints written cells itself (see cellWritten()).
    model.watchCells([this](int row) { cellWritten(row); });
    modelGone_ = false;
    connect(&model, &QObject::destroyed, this, [this] { modelGone_ = true; });
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { rowsAdded(first); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &LynxGrid::layoutNeeded);
    connect(&model, &QAbstractItemModel::columnsInserted, this, &LynxGrid::layoutNeeded);
    connect(&model, &QAbstractItemModel::modelReset, this, &LynxGrid::layoutNeeded);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &LynxGrid::layoutNeeded);
    layoutNeeded();
}

LynxGrid::~LynxGrid() {
    // A model that lives elsewhere may outlive the grid, and the grid's own goes after
    // this part of it: neither may call back into it any more.
    if (!modelGone_) {
        model_->watchCells({});
        model_->disconnect(this);
    }
}

int LynxGrid::AddColumn(const QString& caption, int widthTwips, int alignment, int dataType) {
    LynxGridModel::Column column;
    column.caption = caption;
    column.alignment =
        (alignment == AlignCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    column.sortKind =
        dataType == NumericSort ? LynxGridModel::SortKind::Numeric : LynxGridModel::SortKind::Text;
    const int col = model_->appendColumn(column);
    SetColWidth(col, widthTwips);
    return col;
}

int LynxGrid::ColumnCount() const {
    return model_->columnCount();
}

int LynxGrid::ColWidth(int col) const {
    return isValidIndex(col, ColumnCount()) ? PixelsToTwips(columnWidth(col)) : 0;
}

void LynxGrid::SetColWidth(int col, int widthTwips) {
    if (isValidIndex(col, ColumnCount()))
        setColumnWidth(col, std::max(0, TwipsToPixels(widthTwips)));
}

int LynxGrid::HeaderWidth(int col) const {
    const LynxGridModel::Column* info = model_->column(col);
    if (!info)
        return 0;
    // As the header measures a section for its contents.
    const QHeaderView* header = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = col;
    option.text = info->caption;
    option.orientation = Qt::Horizontal;
    QFont bold = header->font();
    bold.setBold(true); // a section may be drawn bold when selected
    option.fontMetrics = QFontMetrics(bold);
    QSize size =
        header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    size.rwidth() +=
        size.height() + header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    return PixelsToTwips(size.width());
}

int LynxGrid::AddItem() {
    return model_->appendRow();
}

int LynxGrid::AddItems(int count) {
    return model_->appendRows(count);
}

int LynxGrid::ItemCount() const {
    return model_->rows();
}

void LynxGrid::RemoveItem(int row) {
    model_->eraseRow(row);
}

void LynxGrid::RemoveItems(const std::vector<int>& rows) {
    model_->eraseRows(rows);
}

void LynxGrid::Clear() {
    model_->clear();
}

QString LynxGrid::CellText(int row, int col) const {
    return model_->text(row, col);
}

QStringList LynxGrid::ColumnTexts(int col) const {
    return model_->columnTexts(col);
}

void LynxGrid::SetCellText(int row, int col, const QString& text) {
    model_->setText(row, col, text);
}

void LynxGrid::SetCellText(int row, int col, qint64 number) {
    model_->setNumber(row, col, number);
}

bool LynxGrid::CellFontUnderline(int row, int col) const {
    return model_->underline(row, col);
}

void LynxGrid::SetCellFontUnderline(int row, int col, bool underline) {
    model_->setUnderline(row, col, underline);
}

QColor LynxGrid::CellForeColor(int row, int col) const {
    return model_->foreColor(row, col);
}

void LynxGrid::SetCellForeColor(int row, int col, const QColor& color) {
    model_->setForeColor(row, col, color);
}

QString LynxGrid::ItemTag(int row) const {
    return model_->tag(row);
}

void LynxGrid::SetItemTag(int row, const QString& tag) {
    model_->setTag(row, tag);
}

bool LynxGrid::ItemSelected(int row) const {
    return isValidIndex(row, ItemCount()) && selectionModel()->isRowSelected(row, {});
}

std::vector<int> LynxGrid::SelectedItems() const {
    std::vector<int> rows;
    for (int row = 0; row < ItemCount(); ++row) {
        if (selectionModel()->isRowSelected(row, {}))
            rows.push_back(row);
    }
    return rows;
}

void LynxGrid::SetItemSelected(int row, bool selected) {
    if (!isValidIndex(row, ItemCount()) || ColumnCount() == 0)
        return;
    const auto command = selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    selectionModel()->select(model_->index(row, 0), command | QItemSelectionModel::Rows);
}

int LynxGrid::Row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void LynxGrid::SetRow(int row) {
    if (row == -1) {
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    if (!isValidIndex(row, ItemCount()) || ColumnCount() == 0)
        return;
    const int col = std::max(0, currentIndex().column());
    selectionModel()->setCurrentIndex(model_->index(row, col), QItemSelectionModel::NoUpdate);
}

int LynxGrid::MouseRow() const {
    return mouseRow_;
}

int LynxGrid::MouseCol() const {
    return mouseCol_;
}

int LynxGrid::MousePointer() const {
    return pointer_;
}

void LynxGrid::SetMousePointer(int pointer) {
    if (pointer == CustomPointer)
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (pointer == DefaultPointer)
        viewport()->unsetCursor();
    else
        return;
    pointer_ = pointer;
}

int LynxGrid::RowHeightMin() const {
    return rowHeightMinTwips_;
}

void LynxGrid::SetRowHeightMin(int heightTwips) {
    rowHeightMinTwips_ = std::max(0, heightTwips);
    applyRowHeight();
}

bool LynxGrid::Redraw() const {
    return redraw_;
}

void LynxGrid::SetRedraw(bool redraw) {
    if (redraw == redraw_)
        return;
    redraw_ = redraw;
    // Turning updates back on repaints the whole grid.
    setUpdatesEnabled(redraw);
}

void LynxGrid::Sort(int column, int sortType) {
    if (!isValidIndex(column, ColumnCount()))
        return;
    const Qt::SortOrder order =
        sortType == SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // The header's indicator only shows the order: sorting is not enabled on the view,
    // so setting it sorts nothing a second time.
    horizontalHeader()->setSortIndicator(column, order);
    sortColumn_ = column;
    sortType_ = order == Qt::AscendingOrder ? SortAscending : SortDescending;
    model_->sort(column, order);
}

int LynxGrid::TwipsToPixels(int twips) {
    return int(std::lround(twips * logicalDpi() / kTwipsPerInch));
}

int LynxGrid::PixelsToTwips(int pixels) {
    return int(std::lround(pixels * kTwipsPerInch / logicalDpi()));
}

void LynxGrid::mousePressEvent(QMouseEvent* event) {
    trackMouse(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void LynxGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton &&
        viewport()->rect().contains(event->position().toPoint()))
        emit Click();
}

void LynxGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    trackMouse(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void LynxGrid::mouseMoveEvent(QMouseEvent* event) {
    trackMouse(event->position().toPoint());
    QTableView::mouseMoveEvent(event);
    emit MouseMove();
}

void LynxGrid::leaveEvent(QEvent* event) {
    mouseRow_ = -1;
    mouseCol_ = -1;
    QTableView::leaveEvent(event);
}

bool LynxGrid::viewportEvent(QEvent* event) {
    // The viewport's leave does not reach leaveEvent().
    if (event->type() == QEvent::Leave) {
        mouseRow_ = -1;
        mouseCol_ = -1;
    }
    if (event->type() == QEvent::Paint || event->type() == QEvent::Resize)
        rowsInViewSincePaint_.reset();
    return QTableView::viewportEvent(event);
}

void LynxGrid::scrollContentsBy(int dx, int dy) {
    rowsInViewSincePaint_.reset();
    QTableView::scrollContentsBy(dx, dy);
}

// QAbstractItemView repaints every visible cell after each layout. While results arrive
// a layout follows every batch of rows, all appended below the visible ones: only the
// scroll bar changes then.
void LynxGrid::doItemsLayout() {
    const LayoutCause cause = layoutCause_;
    layoutCause_ = LayoutCause::None;
    if (cause == LayoutCause::RowsAddedOutOfView)
        updateGeometries();
    else
        QTableView::doItemsLayout();
}

void LynxGrid::rowsAdded(int first) {
    if (rowMayBeVisible(first))
        layoutCause_ = LayoutCause::Other;
    else if (layoutCause_ == LayoutCause::None)
        layoutCause_ = LayoutCause::RowsAddedOutOfView;
}

void LynxGrid::layoutNeeded() {
    layoutCause_ = LayoutCause::Other;
}

// Cell changes reach the view from here rather than as dataChanged signals: a dozen
// cells are written per result, each signal reaches the view and both headers, and
// almost none of those cells are in view while results arrive.
//
// The rows in view are worked out once between two paints. Whatever brings other rows
// into view in between (a scroll, a resize, a new layout) repaints the area they come
// into: it is painted after the writes, with what they wrote.
void LynxGrid::cellWritten(int row) {
    // While painting is suspended nothing is repainted; resuming repaints everything.
    if (!redraw_)
        return;
    if (!rowsInViewSincePaint_)
        rowsInViewSincePaint_ = rowsInView();
    if (row >= rowsInViewSincePaint_->first && row <= rowsInViewSincePaint_->second)
        viewport()->update();
}

// All rows have the same height, so which rows are in view is a division.
std::pair<int, int> LynxGrid::rowsInView() const {
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    const int top = verticalHeader()->offset();
    return {top / height, (top + viewport()->height()) / height};
}

bool LynxGrid::rowMayBeVisible(int row) const {
    const auto [first, last] = rowsInView();
    return row >= first && row <= last;
}

void LynxGrid::trackMouse(const QPoint& viewportPos) {
    mouseRow_ = rowAt(viewportPos.y());
    mouseCol_ = columnAt(viewportPos.x());
}

// The first click on a column sorts numbers largest first and text from A; another
// click on the same column reverses the order.
void LynxGrid::sortByHeader(int column) {
    const LynxGridModel::Column* info = model_->column(column);
    if (!info)
        return;
    int sortType;
    if (column == sortColumn_)
        sortType = sortType_ == SortAscending ? SortDescending : SortAscending;
    else
        sortType =
            info->sortKind == LynxGridModel::SortKind::Numeric ? SortDescending : SortAscending;
    Sort(column, sortType);
}

void LynxGrid::applyRowHeight() {
    const int textHeight = fontMetrics().height() + kRowTextMargin;
    verticalHeader()->setDefaultSectionSize(
        std::max(textHeight, TwipsToPixels(rowHeightMinTwips_)));
}
