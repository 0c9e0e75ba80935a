/*
 * Provides a modal editor for one report row, bound to the ReportModel it was given. DoEdit loads
 * the row's URL, Linked On text and status into the fields, then rebuilds the read-only lines
 * below them from the row's link history and outreach history. Save writes the Linked On text and
 * the status back and then marks the report changed; Cancel leaves the report as it was. A left
 * click on the grey, read-only URL field opens that address.
 */
#include "frmedititem.h"

#include "corvane/app/modmain.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/windowlook.h"
#include "corvane/report/linkhistorytext.h"
#include "corvane/report/outreachtext.h"
#include "corvane/report/reportmodel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// The most characters the Linked On field keeps.
constexpr int kLinkedOnLimit = 1024;
}

frmEditItem::frmEditItem(ReportModel& report, QWidget* parent) : QDialog(parent), report_(report) {
    setObjectName(u"frmEditItem"_s);
    setWindowTitle(u"Edit Item"_s);

    txtURL_ = new QLineEdit(this);
    txtURL_->setObjectName(u"txtURL"_s);
    txtURL_->setReadOnly(true);
    txtURL_->setCursor(Qt::PointingHandCursor);
    txtURL_->setToolTip(u"Click To Open URL"_s);
    PaintGreyField(*txtURL_);
    txtURL_->installEventFilter(this);

    cmbStatus_ = new QComboBox(this);
    cmbStatus_->setObjectName(u"cmbStatus"_s);
    cmbStatus_->addItems(ReportModel::Statuses());

    txtLinkedOn_ = new QPlainTextEdit(this);
    txtLinkedOn_->setObjectName(u"txtLinkedOn"_s);
    txtLinkedOn_->setFixedHeight(txtLinkedOn_->fontMetrics().lineSpacing() * 4);
    // Trimming calls setPlainText, which fires textChanged again; by then the text is within the
    // limit, so the handler stops there. Pasting 1,500 characters keeps the first 1,024.
    connect(txtLinkedOn_, &QPlainTextEdit::textChanged, this, [this] {
        // Typing or pasting past the limit keeps its first characters.
        const QString text = txtLinkedOn_->toPlainText();
        if (text.size() > kLinkedOnLimit) {
            txtLinkedOn_->setPlainText(text.left(kLinkedOnLimit));
            txtLinkedOn_->moveCursor(QTextCursor::End);
        }
    });

    auto* save = new QPushButton(u"&Save Changes"_s, this);
    save->setObjectName(u"cmdSave"_s);
    save->setDefault(true);
    auto* cancel = new QPushButton(u"&Cancel"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    connect(save, &QPushButton::clicked, this, &frmEditItem::saveChanges);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    form_ = new QFormLayout;
    form_->addRow(u"URL:"_s, txtURL_);
    form_->addRow(u"Status:"_s, cmbStatus_);
    form_->addRow(u"Linked on URL:"_s, txtLinkedOn_);
    // Three here (URL, Status and Linked on URL); showHistory removes only the rows after these.
    editedRows_ = form_->rowCount();
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(save, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    txtURL_->setMinimumWidth(LynxGrid::TwipsToPixels(4500));
}

void frmEditItem::DoEdit(int EIndex) {
    EditIndex = EIndex;
    txtURL_->setText(report_.URL(EIndex));
    txtLinkedOn_->setPlainText(report_.LinkedOn(EIndex));
    // A status this program does not know shows as none.
    cmbStatus_->setCurrentIndex(
        std::max(0, int(ReportModel::Statuses().indexOf(report_.Status(EIndex)))));
    showHistory();
}

void frmEditItem::showHistory() {
    // Rows left over from an earlier DoEdit are removed first, so editing another row does not
    // stack its history under the previous one.
    while (form_->rowCount() > editedRows_)
        form_->removeRow(editedRows_);
    auto addLine = [this](const HistoryLine& line, const QString& name = u"lblHistory"_s) {
        auto* value = new QLabel(line.value, this);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        form_->addRow(line.caption, value);
        return value;
    };
    const std::vector<HistoryLine> lines = DescribeHistory(report_.History(EditIndex));
    for (const HistoryLine& line : lines)
        addLine(line);
    // With no link history, a greyed "never" line takes its place; outreach lines are added only
    // for what DescribeOutreach returns.
    if (lines.empty())
        addLine({u"Last checked:"_s, u"never"_s})->setForegroundRole(QPalette::PlaceholderText);
    for (const HistoryLine& line : DescribeOutreach(report_.Outreach(EditIndex)))
        addLine(line, u"lblOutreach"_s);
}

// Only a left-button release on the URL field opens the address. The event is still passed on to
// the base filter, so the field otherwise behaves as usual.
bool frmEditItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtURL_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        OpenWebAddress(this, txtURL_->text());
    return QDialog::eventFilter(watched, event);
}

void frmEditItem::saveChanges() {
    // The Linked On URL is kept on one line without commas, as the export writes it.
    QString linkedOn = txtLinkedOn_->toPlainText();
    // For example, "a,b\nc" is saved as "a b  c". CR LF is replaced before a lone LF, so each line
    // break becomes two spaces rather than four.
    linkedOn.replace(u',', u' ');
    linkedOn.replace(u"\r\n"_s, u"  "_s);
    linkedOn.replace(u'\n', u"  "_s);
    // The row is written before accept closes the dialog, and MarkChanged follows even when
    // nothing was edited.
    report_.SetLinkedOn(EditIndex, linkedOn);
    report_.SetStatus(EditIndex, cmbStatus_->currentText());
    accept();
    report_.MarkChanged();
}
