#include "frmlinkvalidate.h"

#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/report/reportmodel.h"
#include "corvane/search/crawlersources.h"
#include "fernwick/rpc/cfernwick.h"

#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace linkvalidation;

namespace {

constexpr int kStatusColumn = 0;
constexpr int kURLColumn = 1;
constexpr int kLinkCodeLimit = 5000;
constexpr int kStepMs = 500;
constexpr int kBandTwips = 225;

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

QTimer* timer(QObject* parent, const QString& name) {
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setInterval(kStepMs);
    return t;
}

} // namespace

frmLinkValidate::frmLinkValidate(ReportModel& report, const QString& crawlerProgram,
                                 QWidget* parent)
    : QDialog(parent), report_(report), crawlerProgram_(crawlerProgram) {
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

    buildSingleFrame();

    cmdClose_ = button(this, u"cmdClose"_s, u"&Cancel"_s);
    tmrScanNext_ = timer(this, u"tmrScanNext"_s);
    tmrStartSingle_ = timer(this, u"tmrStartSingle"_s);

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
    connect(tmrScanNext_, &QTimer::timeout, this, &frmLinkValidate::scanNext);
    connect(tmrStartSingle_, &QTimer::timeout, this, [this] {
        tmrStartSingle_->stop();
        if (crawler_)
            crawler_->StartLinkCrawl();
    });

    // The owner is set first: a process that cannot start says so through OnStop.
    crawler_ = std::make_unique<cFernwick>(crawlerProgram_);
    crawler_->SetOwnerForm(this);
    crawler_->SetMaxDepth(10);
    // The ranks of the pages found come from the service the searches use.
    for (const auto& step : CrawlerSources::Load().Steps()) {
        if (!crawler_)
            return;
        step(*crawler_);
    }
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

void frmLinkValidate::sizeWindow(int widthTwips, int heightTwips) {
    layout()->activate();
    setFixedSize(sizeHint().expandedTo(QSize(twips(widthTwips), twips(heightTwips))));
}

void frmLinkValidate::AddListItem(const Target& target) {
    const int row = lstResults_->AddItem();
    lstResults_->SetCellText(row, kURLColumn, target.url);
    lstResults_->SetItemTag(row, target.linkedOn);
    reportRows_.push_back(target.reportRow);
}

void frmLinkValidate::SearchSingle(const QString& StartURL, const QString& ValidLinkURL, int row) {
    singleRow_ = row;
    listMode_ = false;
    fmeSingle_->show();
    lstResults_->hide();
    cmdClose_->hide();
    sizeWindow(6615, 5055);
    if (!crawler_)
        return;
    crawler_->SetFindLinkURL(report_.LinkBackURL);
    txtURL_->setPlainText(StartURL);
    if (crawler_)
        crawler_->SetStartURL(StartURL);
    const QString knownPage = KnownPageAddress(ValidLinkURL);
    if (crawler_)
        crawler_->SetValidLinkURL(knownPage);
    reading_.Begin(!knownPage.isEmpty());
    if (crawler_)
        tmrStartSingle_->start();
}

void frmLinkValidate::SearchList() {
    listMode_ = true;
    fmeSingle_->hide();
    lstResults_->show();
    cmdClose_->show();
    sizeWindow(7170, 5820);
    // The outcome of each check goes to the list row it was started for: the rows keep
    // their order until the list is done.
    lstResults_->horizontalHeader()->setSectionsClickable(false);
    NextItem = 0;
    tmrScanNext_->start();
}

void frmLinkValidate::ShowModal() {
    if (!unloaded_)
        exec();
}

void frmLinkValidate::scanNext() {
    tmrScanNext_->stop();
    if (NextItem >= lstResults_->ItemCount()) {
        finishList();
        return;
    }
    if (!crawler_)
        return;
    const int row = NextItem;
    // Each call serves the crawler's callbacks while it waits; a stop or a lost process
    // may have closed the window meanwhile.
    crawler_->SetFindLinkURL(report_.LinkBackURL);
    if (crawler_)
        crawler_->SetStartURL(lstResults_->CellText(row, kURLColumn));
    const QString knownPage = KnownPageAddress(lstResults_->ItemTag(row));
    if (crawler_)
        crawler_->SetValidLinkURL(knownPage);
    if (!crawler_)
        return;
    reading_.Begin(!knownPage.isEmpty());
    if (NextItem > 4)
        lstResults_->scrollTo(lstResults_->model()->index(NextItem - 3, 0),
                              QAbstractItemView::PositionAtTop);
    setListStatus(row, kChecking);
    ++NextItem;
    crawler_->StartLinkCrawl();
}

void frmLinkValidate::finishList() {
    cmdClose_->setText(u"Close"_s);
    for (int row = 0; row < lstResults_->ItemCount(); ++row) {
        const std::optional<RowChange> change =
            ListOutcome(lstResults_->CellText(row, kStatusColumn), lstResults_->ItemTag(row));
        const int reportRow = reportRows_[std::size_t(row)];
        if (change && reportRow >= 0 && reportRow < report_.Count()) {
            report_.SetStatus(reportRow, change->status);
            report_.SetLinkedOn(reportRow, change->linkedOn);
        }
    }
    report_.MarkChanged();
    // Nothing is left to check: the crawler's process ends now.
    releaseCrawler();
    lstResults_->horizontalHeader()->setSectionsClickable(true);
    const QString notChecked = notChecked_.Text(lstResults_->ItemCount());
    if (!notChecked.isEmpty())
        messageboxes::Show(
            this, {notChecked, u"Validation Incomplete"_s, messageboxes::Icon::Exclamation});
}

void frmLinkValidate::setListStatus(int row, const QString& status) {
    if (row >= 0 && row < lstResults_->ItemCount())
        lstResults_->SetCellText(row, kStatusColumn, status);
}

void frmLinkValidate::setNotChecked(int row, const QString& reason) {
    const QString status = NotCheckedStatus(reason);
    setListStatus(row, status);
    notChecked_.Add(lstResults_->CellText(row, kURLColumn), reason);
    // Wide enough for the reason, up to half the list; a longer one ends in "...".
    const int wanted = LynxGrid::PixelsToTwips(
        std::min(lstResults_->fontMetrics().horizontalAdvance(status) + twips(240),
                 lstResults_->viewport()->width() / 2));
    if (wanted > lstResults_->ColWidth(kStatusColumn))
        lstResults_->SetColWidth(kStatusColumn, wanted);
}

void frmLinkValidate::showLinkCode(const QString& text) {
    txtLinkCode_->setPlainText(text.left(kLinkCodeLimit));
}

void frmLinkValidate::OnScanPage(const QString& URL) {
    reading_.PageAnnounced();
    txtURL_->setPlainText(URL);
}

void frmLinkValidate::OnPageNotRead(const QString& /*URL*/, const QString& Reason) {
    reading_.PageNotRead(Reason);
}

void frmLinkValidate::OnLinkGone() {
    lblStatus_->setText(kPreviousGoneSearching);
}

void frmLinkValidate::OnLinkVerified(const QString& URL, int PR) {
    if (listMode_) {
        setListStatus(NextItem - 1, kGood);
        tmrScanNext_->start();
        return;
    }
    showLinkCode(u"Previously Validated Link Found on: \r\n"_s + LinkedOnText(URL, PR));
    singleResult(kPreviousValid);
}

void frmLinkValidate::OnLinkFound(const QString& OnURL, const QString& FullLinkCode, int PR) {
    if (listMode_) {
        const int row = NextItem - 1;
        setListStatus(row, kGood);
        if (row >= 0 && row < lstResults_->ItemCount())
            lstResults_->SetItemTag(row, LinkedOnText(OnURL, PR));
        tmrScanNext_->start();
        return;
    }
    txtURL_->setPlainText(LinkedOnText(OnURL, PR));
    showLinkCode(FullLinkCode);
    singleResult(kLinkFoundOn);
}

void frmLinkValidate::OnComplete() {
    // A site that could not be read is no evidence that its link is gone.
    const std::optional<QString> notRead = reading_.NotCheckedReason();
    if (listMode_) {
        const int row = NextItem - 1;
        if (row >= 0 && row < lstResults_->ItemCount()) {
            if (notRead)
                setNotChecked(row, *notRead);
            else
                setListStatus(row, CompletedListStatus(lstResults_->ItemTag(row)));
        }
        tmrScanNext_->start();
        return;
    }
    if (notRead) {
        showLinkCode(kNotChecked + u"\r\nThe reason: "_s + *notRead);
        singleResult(kNotChecked);
        return;
    }
    const QString status = CompletedSingleStatus(lblStatus_->text());
    txtURL_->setPlainText(u"Spider Complete..."_s);
    showLinkCode(status);
    singleResult(status);
}

void frmLinkValidate::singleResult(const QString& status) {
    releaseCrawler();
    lblStatus_->setText(status);
    cmdSave_->setEnabled(true);
}

void frmLinkValidate::OnStop() {
    const QString lostReason = crawler_ ? crawler_->LostReason() : QString();
    const bool started = crawler_ && crawler_->ProcessId() != 0;
    unload();
    if (!lostReason.isEmpty())
        reportLostCrawler(lostReason, started);
}

void frmLinkValidate::reportLostCrawler(const QString& reason, bool started) {
    const QString text =
        started ? u"The crawler stopped working: %1.\n\nThe link check has ended; the report "
                  u"is unchanged."_s.arg(reason)
                : u"The crawler program could not be started:\n%1\n\nNo link was checked; the "
                  u"report is unchanged."_s.arg(crawlerProgram_);
    messageboxes::Show(parentWidget(),
                       {text, u"Crawler Stopped"_s, messageboxes::Icon::Exclamation});
}

void frmLinkValidate::save() {
    const std::optional<RowChange> change = SaveOutcome(lblStatus_->text(), txtURL_->toPlainText());
    if (!change) {
        messageboxes::Show(this, {u"Status not changed, no new information..."_s, u"No Change"_s,
                                  messageboxes::Icon::Information});
        unload();
        return;
    }
    if (singleRow_ >= 0 && singleRow_ < report_.Count()) {
        report_.SetStatus(singleRow_, change->status);
        report_.SetLinkedOn(singleRow_, change->linkedOn);
        report_.MarkChanged();
    }
    unload();
}

void frmLinkValidate::cancel() {
    if (crawlerWorking())
        stopScan();
    else
        closeIdle();
}

void frmLinkValidate::reject() {
    if (!crawlerWorking()) {
        closeIdle();
        return;
    }
    const messageboxes::Answer answer = messageboxes::Show(
        this, {u"Cancel scan in progress?"_s, u"Cancel?"_s, messageboxes::Icon::Question,
               messageboxes::Buttons::YesNo, messageboxes::Answer::No});
    if (answer == messageboxes::Answer::Yes)
        stopScan();
}

bool frmLinkValidate::crawlerWorking() {
    if (!crawler_)
        return false;
    const bool working = crawler_->Working();
    return crawler_ && working;
}

void frmLinkValidate::closeIdle() {
    // A crawler found lost by the question whether it works has not told us yet.
    if (crawler_ && !crawler_->LostReason().isEmpty())
        OnStop();
    else
        unload();
}

void frmLinkValidate::stopScan() {
    if (crawler_)
        crawler_->StopCrawl(); // answered by OnStop, which closes the window
    // A check that ended while the user was asked has no crawler left to stop.
    unload();
}

void frmLinkValidate::releaseCrawler() {
    // Released also from inside one of its callbacks: its process ends once the call
    // has returned.
    crawler_.reset();
}

void frmLinkValidate::unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    tmrScanNext_->stop();
    tmrStartSingle_->stop();
    releaseCrawler();
    QDialog::done(QDialog::Rejected);
}
