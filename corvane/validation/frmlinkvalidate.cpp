/*
 * Shows a link check run by a LinkCheck object, in one of two layouts. The single layout is a
 * frame with a status line, the scanned URL, the link HTML and Save; the list layout has one row
 * per target with a status column. The constructor builds both layouts, connects the check's
 * signals to slots that fill them, and starts the crawler. SearchSingle or SearchList then picks a
 * layout and starts the check, and ShowModal blocks. The On* methods pass crawler events into the
 * check, and every way of closing ends in unload.
 */
#include "frmlinkvalidate.h"

#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/validation/linkcheck.h"

#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace linkvalidation;

namespace {

constexpr int kStatusColumn = 0;
constexpr int kURLColumn = 1;
// Longer link HTML is cut to this many characters before it is shown.
constexpr int kLinkCodeLimit = 5000;
constexpr int kBandTwips = 225;

// All sizes in this window are given in twips and converted to pixels here.
int twips(int value) {
    return LynxGrid::TwipsToPixels(value);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumSize(twips(1380), twips(345));
    return b;
}

QPlainTextEdit* lockedText(QWidget* parent, const QString& name, int widthTwips, int heightTwips) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setMinimumSize(twips(widthTwips), twips(heightTwips));
    return box;
}

// A control placed in its frame's column with a left indent.
QHBoxLayout* indented(QWidget* control, int indentTwips) {
    auto* row = new QHBoxLayout;
    row->addSpacing(twips(indentTwips));
    row->addWidget(control);
    return row;
}

} // namespace

// The check is created with the window as its QObject parent, so it is deleted with the window.
frmLinkValidate::frmLinkValidate(ReportModel& report, const QString& crawlerProgram,
                                 QWidget* parent)
    : QDialog(parent), check_(new LinkCheck(report, crawlerProgram, this)) {
    setObjectName(u"frmLinkValidate"_s);
    setWindowTitle(u"Corvane Link Validation"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    PaintGreyBackground(*this);

    lstResults_ = new LynxGrid(this);
    lstResults_->setObjectName(u"lstResults"_s);
    lstResults_->AddColumn(u"Status"_s, 1200, LynxGrid::AlignCenter);
    lstResults_->AddColumn(u"URL"_s, 6000, LynxGrid::AlignLeft);
    lstResults_->setShowGrid(false);
    lstResults_->setMinimumSize(twips(6855), twips(4575));

    // This must run before the connects below, because it creates cmdSave_, cmdCancel_, txtURL_
    // and lblStatus_, which they use.
    buildSingleFrame();

    cmdClose_ = button(this, u"cmdClose"_s, u"&Cancel"_s);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twips(120), twips(120), twips(120), twips(120));
    layout->addWidget(fmeSingle_);
    layout->addWidget(lstResults_);
    layout->addLayout(closeRow);

    connect(cmdSave_, &QPushButton::clicked, this, &frmLinkValidate::save);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmLinkValidate::cancel);
    connect(cmdClose_, &QPushButton::clicked, this, &frmLinkValidate::cancel);
    // Each scanned page replaces the URL shown in the single frame.
    connect(check_, &LinkCheck::PageScanned, txtURL_, &QPlainTextEdit::setPlainText);
    connect(check_, &LinkCheck::LinkGone, lblStatus_,
            [this] { lblStatus_->setText(kPreviousGoneSearching); });
    connect(check_, &LinkCheck::SingleChecked, this, &frmLinkValidate::singleChecked);
    connect(check_, &LinkCheck::RowStarted, this, &frmLinkValidate::rowStarted);
    connect(check_, &LinkCheck::RowChecked, this, &frmLinkValidate::rowChecked);
    connect(check_, &LinkCheck::RowNotChecked, this, &frmLinkValidate::rowNotChecked);
    connect(check_, &LinkCheck::ListFinished, this, &frmLinkValidate::listFinished);
    // A Stop asked for by cancel or reject ends up here and closes the window.
    connect(check_, &LinkCheck::Stopped, this, &frmLinkValidate::unload);
    // unload runs before the message, so the window has been closed by the time the user reads
    // why.
    connect(check_, &LinkCheck::CrawlerLost, this, [this](const QString& reason, bool started) {
        unload();
        reportLostCrawler(reason, started);
    });
    // If unload runs before ShowModal, for example because the crawler is lost, ShowModal does not
    // open the window.
    check_->StartCrawler();
}

frmLinkValidate::~frmLinkValidate() = default;

void frmLinkValidate::buildSingleFrame() {
    fmeSingle_ = new QGroupBox(this);
    fmeSingle_->setObjectName(u"fmeSingle"_s);
    fmeSingle_->setMinimumSize(twips(6255), twips(4335));

    lblStatus_ = new QLabel(kSearching, fmeSingle_);
    lblStatus_->setObjectName(u"lblStatus"_s);
    txtURL_ = lockedText(fmeSingle_, u"txtURL"_s, 5655, 735);
    auto* linkCodeLabel = new QLabel(u"Full Link HTML"_s, fmeSingle_);
    linkCodeLabel->setObjectName(u"Label4"_s);
    txtLinkCode_ = lockedText(fmeSingle_, u"txtLinkCode"_s, 5655, 1335);
    txtLinkCode_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    cmdSave_ = button(fmeSingle_, u"cmdSave"_s, u"&Save Changes"_s);
    cmdSave_->setDefault(true);
    cmdSave_->setEnabled(false); // until the check has an outcome
    cmdCancel_ = button(fmeSingle_, u"cmdCancel"_s, u"&Cancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdCancel_);

    auto* layout = new QVBoxLayout(fmeSingle_);
    layout->setContentsMargins(0, 0, twips(240), twips(240));
    layout->addWidget(
        HeaderBand(u" Corvane Link Validation"_s, u"Label1"_s, fmeSingle_, kBandTwips));
    layout->addLayout(indented(lblStatus_, 240));
    layout->addLayout(indented(txtURL_, 360));
    layout->addWidget(
        HeaderBand(u" Return Link Information"_s, u"Label8"_s, fmeSingle_, kBandTwips));
    layout->addLayout(indented(linkCodeLabel, 240));
    layout->addLayout(indented(txtLinkCode_, 360));
    layout->addLayout(buttons);
}

// The layout is activated first, so the size hint reflects the controls just shown or hidden. Each
// dimension is then fixed to the larger of the hint and the given size.
void frmLinkValidate::sizeWindow(int widthTwips, int heightTwips) {
    layout()->activate();
    setFixedSize(sizeHint().expandedTo(QSize(twips(widthTwips), twips(heightTwips))));
}

// The grid row and the queued check are added in the same order. The row's tag holds the linking
// page, and rowChecked updates that tag later.
void frmLinkValidate::AddListItem(const Target& target) {
    const int row = lstResults_->AddItem();
    lstResults_->SetCellText(row, kURLColumn, target.url);
    lstResults_->SetItemTag(row, target.linkedOn);
    check_->AddListItem(target);
}

void frmLinkValidate::SearchSingle(const QString& StartURL, const QString& ValidLinkURL, int row) {
    fmeSingle_->show();
    lstResults_->hide();
    cmdClose_->hide();
    sizeWindow(6615, 5055);
    txtURL_->setPlainText(StartURL);
    // The row is passed along so that the outcome can be saved against that report row.
    check_->CheckSingle({row, StartURL, ValidLinkURL});
}

void frmLinkValidate::SearchList() {
    fmeSingle_->hide();
    lstResults_->show();
    cmdClose_->show();
    sizeWindow(7170, 5820);
    // The outcome of each check goes to the list row it was started for: the rows keep
    // their order until the list is done.
    lstResults_->horizontalHeader()->setSectionsClickable(false);
    check_->CheckList();
}

// After unload, the dialog has already been ended, so exec is skipped.
void frmLinkValidate::ShowModal() {
    if (!unloaded_)
        exec();
}

void frmLinkValidate::OnScanPage(const QString& URL) {
    check_->OnScanPage(URL);
}

void frmLinkValidate::OnLinkGone() {
    check_->OnLinkGone();
}

void frmLinkValidate::OnLinkVerified(const QString& URL, int PR) {
    check_->OnLinkVerified(URL, PR);
}

void frmLinkValidate::OnLinkFound(const QString& OnURL, const QString& FullLinkCode, int PR) {
    check_->OnLinkFound(OnURL, FullLinkCode, PR);
}

void frmLinkValidate::OnComplete() {
    check_->OnComplete();
}

void frmLinkValidate::OnStop() {
    check_->OnStop();
}

void frmLinkValidate::OnPageNotRead(const QString& URL, const QString& Reason) {
    check_->OnPageNotRead(URL, Reason);
}

// Past row 4, the list scrolls so the checked row sits three rows below the top. For example, row
// 10 puts row 7 at the top.
void frmLinkValidate::rowStarted(int row) {
    if (row > 4)
        lstResults_->scrollTo(lstResults_->model()->index(row - 3, 0),
                              QAbstractItemView::PositionAtTop);
    lstResults_->SetCellText(row, kStatusColumn, kChecking);
}

void frmLinkValidate::rowChecked(int row, const QString& status, const QString& linkedOn) {
    lstResults_->SetCellText(row, kStatusColumn, status);
    lstResults_->SetItemTag(row, linkedOn);
}

void frmLinkValidate::rowNotChecked(int row, const QString& reason) {
    const QString status = NotCheckedStatus(reason);
    lstResults_->SetCellText(row, kStatusColumn, status);
    // Wide enough for the reason, up to half the list; a longer one ends in "...".
    const int wanted = LynxGrid::PixelsToTwips(
        std::min(lstResults_->fontMetrics().horizontalAdvance(status) + twips(240),
                 lstResults_->viewport()->width() / 2));
    // The column only ever widens, so a later, shorter reason does not shrink it.
    if (wanted > lstResults_->ColWidth(kStatusColumn))
        lstResults_->SetColWidth(kStatusColumn, wanted);
}

// Column headers become clickable again because the rows no longer need to keep their order. The
// message appears only when some rows could not be checked.
void frmLinkValidate::listFinished(const QString& notChecked) {
    cmdClose_->setText(u"Close"_s);
    lstResults_->horizontalHeader()->setSectionsClickable(true);
    if (!notChecked.isEmpty())
        messageboxes::Show(
            this, {notChecked, u"Validation Incomplete"_s, messageboxes::Icon::Exclamation});
}

void frmLinkValidate::singleChecked(const SingleOutcome& outcome) {
    // When the outcome names a URL, it replaces the one shown; otherwise the last scanned page
    // stays.
    if (outcome.shown)
        txtURL_->setPlainText(*outcome.shown);
    showLinkCode(outcome.details);
    lblStatus_->setText(outcome.status);
    // Save is enabled only once an outcome exists to save.
    cmdSave_->setEnabled(true);
}

void frmLinkValidate::showLinkCode(const QString& text) {
    txtLinkCode_->setPlainText(text.left(kLinkCodeLimit));
}

void frmLinkValidate::reportLostCrawler(const QString& reason, bool started) {
    // started tells the two cases apart: a crawler that ran and then stopped, or one that never
    // started, whose program path is shown instead of a reason.
    const QString text =
        started ? u"The crawler stopped working: %1.\n\nThe link check has ended; the report "
                  u"is unchanged."_s.arg(reason)
                : u"The crawler program could not be started:\n%1\n\nNo link was checked; the "
                  u"report is unchanged."_s.arg(check_->CrawlerProgram());
    // The message is parented to the results window because this dialog has already been ended by
    // unload.
    messageboxes::Show(parentWidget(),
                       {text, u"Crawler Stopped"_s, messageboxes::Icon::Exclamation});
}

// The window closes whether or not the save changed anything.
void frmLinkValidate::save() {
    if (!check_->SaveSingleOutcome())
        messageboxes::Show(this, {u"Status not changed, no new information..."_s, u"No Change"_s,
                                  messageboxes::Icon::Information});
    unload();
}

void frmLinkValidate::cancel() {
    if (check_->Working())
        check_->Stop(); // answered by Stopped, which closes the window
    else
        check_->Close();
    // unload runs at once either way; its guard makes the later Stopped signal do nothing.
    unload();
}

// Escape and the title-bar close button come here. While a check is running, the user must
// confirm, and No keeps both the window and the check going.
void frmLinkValidate::reject() {
    if (check_->Working()) {
        const messageboxes::Answer answer = messageboxes::Show(
            this, {u"Cancel scan in progress?"_s, u"Cancel?"_s, messageboxes::Icon::Question,
                   messageboxes::Buttons::YesNo, messageboxes::Answer::No});
        if (answer != messageboxes::Answer::Yes)
            return;
        check_->Stop();
    } else {
        check_->Close();
    }
    unload();
}

void frmLinkValidate::unload() {
    // Every closing path calls this, and the flag makes sure Release and done run only once per
    // window.
    if (unloaded_)
        return;
    unloaded_ = true;
    check_->Release();
    QDialog::done(QDialog::Rejected);
}
