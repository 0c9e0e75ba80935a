/*
 * Keeps a report's rows in ReportRows, a LynxGridModel, and turns them into ReportItem and back.
 * The nine grid values live in cells, the Linked On page in the row's tag, and both histories
 * together as a RowRecord in the row's data, left empty when both are empty. The settings are the
 * model's ReportProperties base plus title_, and title and save state are announced through
 * signals of rows_. Load fills from content already read; Read builds a new model while the file
 * is read, and Take moves it in.
 */
#include "reportmodel.h"

#include "corvane/search/resultscore.h"
#include "linkhistorytext.h"

#include <algorithm>
#include <QColor>
#include <QDateTime>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kLinkBlue(0x00, 0x00, 0xff);

struct ColumnDefinition {
    const char* caption;
    Qt::Alignment alignment;
    LynxGridModel::SortKind sortKind;
};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
using Sort = LynxGridModel::SortKind;

// In the order of ReportModel::Column.
const ColumnDefinition kColumns[] = {
    {"Status", kCentre, Sort::Text},      {"URL", kLeft, Sort::Text},
    {"Contact", kCentre, Sort::Text},     {"PR", kCentre, Sort::Numeric},
    {"Position", kCentre, Sort::Numeric}, {"Keyword", kLeft, Sort::Text},
    {"Links In", kCentre, Sort::Numeric}, {"Links Out", kCentre, Sort::Numeric},
    {"Score", kCentre, Sort::Numeric},
};

// The current date and time in the system's short format. Formatting a date costs more
// than adding a row, so the text is made again only when the second has changed.
QString nowAsText() {
    // Kept between calls; within one second every call returns the same text.
    static qint64 second = -1;
    static QString text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        text = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    }
    return text;
}

// What a row keeps beside its cells, following it through sorts and removals. A row with
// neither part keeps nothing, so rows that were never checked nor written to cost nothing.
struct RowRecord {
    LinkHistory history;
    OutreachHistory outreach;

    bool operator==(const RowRecord&) const = default;
};

RowRecord record(const LynxGridModel& rows, int row) {
    // A row without data gives a default RowRecord, as QVariant::value does for an empty variant.
    return rows.rowData(row).value<RowRecord>();
}

// The record in a row's value, read where it lies; none when the row keeps none.
const RowRecord* recordIn(const QVariant& data) {
    // Points into the variant's storage, so it is valid only while that QVariant lives unchanged.
    return data.metaType() == QMetaType::fromType<RowRecord>()
               ? static_cast<const RowRecord*>(data.constData())
               : nullptr;
}

void setRecord(LynxGridModel& rows, int row, const RowRecord& kept) {
    // Clearing both histories removes the row's data rather than storing an empty record.
    rows.setRowData(row, kept == RowRecord() ? QVariant() : QVariant::fromValue(kept));
}

} // namespace

ReportModel::ReportModel() : rows_(std::make_unique<ReportRows>()) {
    // Created in kColumns order, which must match ReportModel::Column since cells are addressed by
    // those values.
    for (const ColumnDefinition& column : kColumns)
        rows_->appendColumn(
            {QString::fromLatin1(column.caption), column.alignment, column.sortKind});
}

ReportModel::~ReportModel() = default;

const QStringList& ReportModel::Statuses() {
    // The first status is empty, for a row with none set.
    static const QStringList statuses{QString(), u"Contacted"_s, u"Linked"_s, u"Refused"_s,
                                      u"Unlinked"_s};
    return statuses;
}

void ReportModel::MarkChanged() {
    Changed = true;
    emit rows_->ChangeMarked();
}

void ReportModel::MarkSaved() {
    Changed = false;
    emit rows_->Saved();
}

int ReportModel::Count() const {
    return rows_->rows();
}

QString ReportModel::Text(int row, Column column) const {
    return rows_->text(row, column);
}

QStringList ReportModel::ColumnTexts(Column column) const {
    return rows_->columnTexts(column);
}

ReportItem ReportModel::Item(int row) const {
    ReportItem item;
    readItem(row, item);
    return item;
}

std::vector<ReportItem> ReportModel::Items() const {
    std::vector<ReportItem> items;
    items.reserve(std::size_t(Count()));
    for (int row = 0; row < Count(); ++row)
        items.push_back(Item(row));
    return items;
}

ReportItemSource ReportModel::ItemSource() const {
    // Captures this: the source reads the live rows, so it must be used while the model exists and
    // its rows stay unchanged.
    return {Count(), [this](int row, ReportItem& item) { readItem(row, item); }};
}

void ReportModel::readItem(int row, ReportItem& item) const {
    // Every field is assigned, so one item can be reused across rows.
    item.Status = Text(row, ColStatus);
    item.URL = URL(row);
    item.PR = Text(row, ColPR);
    item.GoogleResult = Text(row, ColPosition);
    item.Keyword = Text(row, ColKeyword);
    item.LinksIn = Text(row, ColLinksIn);
    item.LinksOut = Text(row, ColLinksOut);
    item.Score = Text(row, ColScore);
    item.LinkedOn = LinkedOn(row);
    // Most rows keep no record: their item takes empty histories without one being made.
    const QVariant kept = rows_->rowData(row);
    if (const RowRecord* record = recordIn(kept)) {
        item.History = record->history;
        item.Outreach = record->outreach;
    } else {
        item.History = {};
        item.Outreach = {};
    }
}

void ReportModel::SetStatus(int row, const QString& status) {
    rows_->setText(row, ColStatus, status);
}

QString ReportModel::LinkedOn(int row) const {
    return rows_->tag(row);
}

void ReportModel::SetLinkedOn(int row, const QString& linkedOn) {
    rows_->setTag(row, linkedOn);
}

QVariant ReportRows::data(const QModelIndex& index, int role) const {
    // Only the Status tooltip is custom; every other role and column goes to the grid.
    if (role != Qt::ToolTipRole || index.column() != ReportModel::ColStatus)
        return LynxGridModel::data(index, role);
    const QString history = HistoryText(record(*this, index.row()).history);
    return history.isEmpty() ? QVariant() : QVariant(history);
}

LinkHistory ReportModel::History(int row) const {
    return record(*rows_, row).history;
}

void ReportModel::SetHistory(int row, const LinkHistory& history) {
    // Read, change one part, store: the outreach is kept, and the row's data is dropped if both
    // end up empty.
    RowRecord kept = record(*rows_, row);
    kept.history = history;
    setRecord(*rows_, row, kept);
}

OutreachHistory ReportModel::Outreach(int row) const {
    return record(*rows_, row).outreach;
}

void ReportModel::SetOutreach(int row, const OutreachHistory& outreach) {
    RowRecord kept = record(*rows_, row);
    kept.outreach = outreach;
    setRecord(*rows_, row, kept);
}

void ReportModel::fillLinkCells(int row, const QString& url) {
    for (const auto& [column, text] :
         {std::pair{ColURL, url}, std::pair{ColContact, u"Contact"_s}}) {
        rows_->setText(row, column, text);
        rows_->setUnderline(row, column, true);
        rows_->setForeColor(row, column, kLinkBlue);
    }
}

void ReportModel::setNumber(int row, Column column, qint64 value) {
    rows_->setNumber(row, column, value);
}

int ReportModel::AddResult(const QString& URL, int PageRank, int GoogleRank, const QString& Keyword,
                           int Links, int LinksOut) {
    QString keyword = Keyword;
    // Any letter case is replaced: "LINK:example.com" becomes "Links to: example.com".
    if (keyword.contains(u"link:"_s, Qt::CaseInsensitive))
        keyword.replace(u"link:"_s, u"Links to: "_s, Qt::CaseInsensitive);

    const int row = rows_->appendRow();
    fillLinkCells(row, URL);
    setNumber(row, ColPR, PageRank);
    setNumber(row, ColPosition, GoogleRank);
    rows_->setText(row, ColKeyword, keyword);
    // -1: inbound links were not checked; the score counts them as none.
    if (Links == -1)
        rows_->setText(row, ColLinksIn, u"No Data"_s);
    else
        setNumber(row, ColLinksIn, Links);
    if (LinksOut == -1)
        rows_->setText(row, ColLinksOut, u"No Data"_s);
    else
        setNumber(row, ColLinksOut, LinksOut);
    setNumber(row, ColScore, ResultScore(GoogleRank, PageRank, std::max(Links, 0), LinksOut));
    return row;
}

void ReportModel::RemoveRows(const std::vector<int>& rows) {
    rows_->eraseRows(rows);
}

void ReportModel::SortBy(Column column, Qt::SortOrder order) {
    rows_->sort(column, order);
}

void ReportModel::SetTitle(const QString& title) {
    title_ = title;
    emit rows_->TitleChanged(title_);
}

void ReportModel::StampTitle() {
    // For example 12 rows give "Results Displayed: 12  Data Collected at: " followed by the
    // current time.
    SetTitle(u"Results Displayed: %1  Data Collected at: %2"_s.arg(Count()).arg(nowAsText()));
}

void ReportModel::RecountTitle() {
    // Keeps everything from the first "Data" on: a stamped title recounted at 10 rows becomes
    // "Results Displayed: 10  Data Collected at: " with its old time, and a title without "Data"
    // follows the count whole.
    const qsizetype dataAt = title_.indexOf(u"Data"_s);
    SetTitle(u"Results Displayed: %1  "_s.arg(Count()) +
             (dataAt >= 0 ? title_.mid(dataAt) : title_));
}

ReportContent ReportModel::Content() const {
    // *this is copied as its ReportProperties part, ReportName included; the rows are copied whole
    // through Items.
    return {title_, *this, Items()};
}

void ReportModel::Load(const ReportContent& content, const QString& path) {
    takeSettings(content.Properties, path, content.Title);
    rows_->clear();
    // All rows are added at once, then filled by index from first.
    const int first = rows_->appendRows(int(content.Items.size()));
    for (std::size_t i = 0; i < content.Items.size(); ++i)
        fillRow(first + int(i), content.Items[i]);
}

std::unique_ptr<ReportModel> ReportModel::Read(const QString& path,
                                               const ReportProperties& previous) {
    // A fresh model, so a file that fails to load throws before the current report is touched, and
    // unique_ptr frees the partial one.
    auto loaded = std::make_unique<ReportModel>();
    ReportModel& model = *loaded;
    const ReportContent content =
        reportfile::Load(path, previous, [&model](const ReportItem& item) {
            // Each row is added and filled as it arrives, with no list of items built.
            model.fillRow(model.rows_->appendRow(), item);
        });
    // Settings are taken once Load has returned them, after every row is in.
    model.takeSettings(content.Properties, path, content.Title);
    return loaded;
}

void ReportModel::Take(ReportModel& loaded) {
    // loaded.ReportName serves as the path, keeping the one Read set; takeRows hands the rows
    // over.
    takeSettings(loaded, loaded.ReportName, loaded.title_);
    rows_->takeRows(*loaded.rows_);
}

void ReportModel::takeSettings(const ReportProperties& properties, const QString& path,
                               const QString& title) {
    // Assigns only the ReportProperties base; ReportName is then set to path and the report counts
    // as unchanged.
    static_cast<ReportProperties&>(*this) = properties;
    ReportName = path;
    SetTitle(title);
    Changed = false;
}

void ReportModel::fillRow(int row, const ReportItem& item) {
    rows_->setText(row, ColStatus, item.Status);
    fillLinkCells(row, item.URL);
    rows_->setText(row, ColPR, item.PR);
    rows_->setText(row, ColPosition, item.GoogleResult);
    rows_->setText(row, ColKeyword, item.Keyword);
    rows_->setText(row, ColLinksIn, item.LinksIn);
    rows_->setText(row, ColLinksOut, item.LinksOut);
    rows_->setText(row, ColScore, item.Score);
    // An empty LinkedOn leaves the row's tag as it is.
    if (!item.LinkedOn.isEmpty())
        rows_->setTag(row, item.LinkedOn);
    // Goes through setRecord, so a row with empty histories keeps no data.
    setRecord(*rows_, row, {item.History, item.Outreach});
}
