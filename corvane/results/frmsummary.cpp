/*
 * Builds a read-only dialog that sums up a report. SummarizeReport turns the report's title and
 * its keyword and status columns into the keyword text, the collection date and the contacted,
 * linked and refused counts, which fill a boxed frame under the report's name. Below them comes
 * the linked-over-time chart, built from every row's link history, or a placeholder line when no
 * check has been recorded. The dialog only reads the report and closes through accept.
 */
#include "frmsummary.h"

#include "corvane/app/modmain.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/windowlook.h"
#include "corvane/report/linkhistorychart.h"
#include "corvane/report/reportmodel.h"
#include "corvane/report/reportsummary.h"
#include "linkedovertimechart.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the label's own font and only sets bold, so the family and size still follow the dialog's
// font.
QLabel* boldLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* countLabel(QWidget* parent, const QString& name, int count) {
    auto* label = new QLabel(QString::number(count), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The chart of partners linked over time, or a line saying there is none yet.
QWidget* linkedOverTime(QWidget* parent, const ReportModel& report) {
    // One history per row, in row order; reserving Count() entries keeps the loop from
    // reallocating.
    std::vector<LinkHistory> histories;
    histories.reserve(std::size_t(report.Count()));
    for (int row = 0; row < report.Count(); ++row)
        histories.push_back(report.History(row));
    const std::vector<LinkedCount> counts = LinkedOverTime(histories);
    // LinkedOverTimeChart needs at least one count, so an empty result gets this label instead of
    // a chart.
    if (counts.empty()) {
        auto* none = new QLabel(u"No link checks yet"_s, parent);
        none->setObjectName(u"lblNoLinkChecks"_s);
        none->setForegroundRole(QPalette::PlaceholderText);
        return none;
    }
    auto* chart = new LinkedOverTimeChart(counts, parent);
    // Twelve line heights of the chart's font keep the plot from collapsing inside the fixed-size
    // dialog.
    chart->setMinimumHeight(chart->fontMetrics().lineSpacing() * 12);
    return chart;
}

} // namespace

frmSummary::frmSummary(const ReportModel& report, QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSummary"_s);
    setWindowTitle(u"Corvane Report Summary"_s);
    const ReportSummary summary =
        SummarizeReport(report.Title(), report.ColumnTexts(ReportModel::ColKeyword),
                        report.ColumnTexts(ReportModel::ColStatus));

    auto* frame = new QFrame(this);
    frame->setObjectName(u"Shape1"_s);
    frame->setFrameShape(QFrame::Box);

    auto* name = new QLabel(GetFileName(report.ReportName), frame);
    name->setObjectName(u"lblReportName"_s);
    // A fixed 14.25-point bold Arial, independent of the dialog's own font.
    QFont nameFont(u"Arial"_s);
    nameFont.setPointSizeF(14.25);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);

    auto* keywords = new QPlainTextEdit(frame);
    keywords->setObjectName(u"txtKeywords"_s);
    keywords->setReadOnly(true);
    keywords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PaintGreyField(*keywords);
    keywords->setPlainText(summary.Keywords);
    // Puts the cursor at the start, so the field opens showing the first keywords.
    keywords->moveCursor(QTextCursor::Start);

    auto* date = new QLabel(summary.Date, frame);
    date->setObjectName(u"lblDate"_s);

    auto* counts = new QGridLayout;
    // Entry i becomes column i of the grid: its bold caption in row 0 and its count, centred, in
    // row 1.
    const struct {
        const char* caption;
        const char* name;
        int count;
    } columns[] = {{"Contacted", "lblContacted", summary.Contacted},
                   {"Linked", "lblLinked", summary.Linked},
                   {"Refused", "lblRefused", summary.Refused}};
    for (int i = 0; i < 3; ++i) {
        // Captions get an empty object name; only the count labels are named.
        QLabel* caption = boldLabel(frame, {}, QString::fromLatin1(columns[i].caption));
        caption->setAlignment(Qt::AlignCenter);
        counts->addWidget(caption, 0, i);
        counts->addWidget(countLabel(frame, QString::fromLatin1(columns[i].name), columns[i].count),
                          1, i);
    }

    auto* inside = new QVBoxLayout(frame);
    inside->addWidget(name);
    inside->addWidget(boldLabel(frame, u"Label1"_s, u"Keywords Covered:"_s));
    inside->addWidget(keywords);
    inside->addWidget(boldLabel(frame, u"Label2"_s, u"Original Data Collection Date:"_s));
    inside->addWidget(date);
    inside->addWidget(boldLabel(frame, u"Label3"_s, u"Status Breakdown:"_s));
    inside->addLayout(counts);
    inside->addWidget(boldLabel(frame, u"Label4"_s, u"Partners Linked Over Time:"_s));
    inside->addWidget(linkedOverTime(frame, report));

    auto* close = new QPushButton(u"&Close"_s, this);
    close->setObjectName(u"cmdClose"_s);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    // The dialog takes its layout's size and cannot be resized; the frame's 5000-twip minimum sets
    // its least width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    frame->setMinimumWidth(LynxGrid::TwipsToPixels(5000));
}
