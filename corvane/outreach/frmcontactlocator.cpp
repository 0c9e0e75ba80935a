#include "frmcontactlocator.h"

#include "corvane/app/modmain.h"
#include "corvane/app/sourcesettings.h"
#include "corvane/outreach/frmsendmail.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/results/frmmain.h"
#include "fernwick/http/httptransfer.h"
#include "fernwick/http/politetransfer.h"
#include "fernwick/http/robotscache.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDotsLimit = 12;

int twips(int value) {
    return LynxGrid::TwipsToPixels(value);
}

QLabel* headingLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font(u"Arial"_s);
    font.setPointSizeF(14.25);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

messageboxes::Message doneMessage(const QString& text) {
    return {text, u"Done!"_s, messageboxes::Icon::Information};
}

} // namespace

frmContactLocator::frmContactLocator(ReportModel& report, int row, QWidget* parent)
    : QDialog(parent), report_(report), row_(row) {
    setObjectName(u"frmContactLocator"_s);
    setWindowTitle(u"Contact Locator"_s);
    PaintGreyBackground(*this);

    Label1_ = headingLabel(this, u"Label1"_s, u"Attempting to Locate Contact Info"_s);
    Label1_->setFrameShape(QFrame::Box);
    lblDots_ = headingLabel(this, u"lblDots"_s, {});
    // The dots come and go; their line keeps its height.
    lblDots_->setMinimumHeight(lblDots_->fontMetrics().height());

    auto* heading =
        new QLabel(u" Possible Contact Methods:  (double-click to initiate contact)"_s, this);
    heading->setObjectName(u"Label2"_s);

    lstContact_ = new LynxGrid(this);
    lstContact_->setObjectName(u"lstContact"_s);
    lstContact_->setShowGrid(false);
    lstContact_->AddColumn({}, 600, LynxGrid::AlignCenter);
    lstContact_->AddColumn(u"Address"_s, 6000, LynxGrid::AlignLeft);

    cmdStop_ = new QPushButton(u"&Stop Collecting"_s, this);
    cmdStop_->setObjectName(u"cmdStop"_s);
    lblScanned_ = new QLabel(u"Pages Scanned: 0"_s, this);
    lblScanned_->setObjectName(u"lblScanned"_s);
    lblScanned_->setAlignment(Qt::AlignCenter);
    auto* close = new QPushButton(u"&Close"_s, this);
    close->setObjectName(u"cmdClose"_s);
    close->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdStop_);
    buttons->addWidget(lblScanned_, 1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1_);
    layout->addWidget(lblDots_);
    layout->addWidget(heading);
    layout->addWidget(lstContact_, 1);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(twips(6165), twips(3990))));

    tmrNext_ = new QTimer(this);
    tmrNext_->setObjectName(u"tmrNext"_s);
    tmrNext_->setInterval(50);
    tmrDots_ = new QTimer(this);
    tmrDots_->setObjectName(u"tmrDots"_s);
    tmrDots_->setInterval(1000);
    robots_ = new RobotsCache(HttpTransfer::BrowserUserAgent(), {}, this);
    httpContact_ = new PoliteTransfer(*robots_, this);
    httpContact_->setObjectName(u"httpContact"_s);
    httpContact_->SetUserAgent(HttpTransfer::BrowserUserAgent());

    connect(tmrNext_, &QTimer::timeout, this, &frmContactLocator::nextPageTick);
    connect(tmrDots_, &QTimer::timeout, this, &frmContactLocator::showDots);
    connect(httpContact_, &PoliteTransfer::DocumentReceived, this, &frmContactLocator::pageArrived);
    connect(httpContact_, &PoliteTransfer::TransferFailed, this, &frmContactLocator::pageSkipped);
    connect(cmdStop_, &QPushButton::clicked, this, &frmContactLocator::stopCollecting);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(lstContact_, &LynxGrid::DblClick, this, &frmContactLocator::contactDoubleClicked);
}

frmContactLocator::~frmContactLocator() = default;

QStringList frmContactLocator::Queue() const {
    return finder_ ? finder_->Queue() : QStringList();
}

void frmContactLocator::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing starts; a return from the send window finds it done.
    if (!bStopped && finder_ == nullptr)
        startCollecting();
}

void frmContactLocator::startCollecting() {
    tmrDots_->start();
    cmdStop_->setEnabled(true);
    NextIndex = 0;
    PagesScanned = 0;
    finder_ = std::make_unique<ContactFinder>(StartURL);
    httpContact_->SetRespectRobots(LoadSourceSettings().RespectRobotsTxt);
    tmrNext_->start();
}

void frmContactLocator::nextPageTick() {
    tmrNext_->stop();
    if (bStopped) { // a stop came between two pages
        finishStopped();
        return;
    }
    if (NextIndex < finder_->Queue().size() && !finder_->HasEnoughContacts()) {
        ScanNextPage();
        return;
    }
    messageboxes::Show(this, doneMessage(u"Collection complete!"_s));
    tmrDots_->stop();
    cmdStop_->setEnabled(false);
    Label1_->setText(u"Scan Complete..."_s);
    bStopped = true;
    // An empty or short list from a site that could not be read in full is not the site's
    // last word; with enough contacts listed the pages missed do not matter.
    const QString notRead = finder_->NotReadText();
    if (!notRead.isEmpty() && !finder_->HasEnoughContacts())
        messageboxes::Show(this,
                           {notRead, u"Collection Incomplete"_s, messageboxes::Icon::Exclamation});
}

void frmContactLocator::ScanNextPage() {
    ++PagesScanned;
    lblScanned_->setText(u"Pages Scanned: "_s + QString::number(PagesScanned));
    CurrentPageURL = finder_->Queue().at(NextIndex);
    httpContact_->OpenURL(CurrentPageURL);
}

void frmContactLocator::pageArrived(const QString& document, const QString& url) {
    if (!bStopped)
        list(finder_->FindContacts(document, url));
    pageDone();
}

// A page that cannot be had (refused, timed out, an error status, too large, not allowed
// by the site's robots.txt) is passed over and counted with its reason.
void frmContactLocator::pageSkipped(int /*status*/, const QString& reason) {
    if (!bStopped)
        finder_->PageNotRead(reason);
    pageDone();
}

// After a stop the page in flight ends the collection; otherwise the next one follows.
void frmContactLocator::pageDone() {
    if (bStopped) {
        finishStopped();
        return;
    }
    ++NextIndex;
    tmrNext_->start();
}

void frmContactLocator::finishStopped() {
    Label1_->setText(u"Scan Stopped..."_s);
    tmrDots_->stop();
    cmdStop_->setEnabled(false);
    messageboxes::Show(this, doneMessage(u"Collection Stopped!"_s));
}

// The page in flight, or the next tick when none is, ends the collection.
void frmContactLocator::stopCollecting() {
    bStopped = true;
    cmdStop_->setEnabled(false);
    Label1_->setText(u"Stopping..."_s);
}

// The rows of one page go in together and the list is sorted once, as its last row asks:
// an e-mail row puts e-mail rows before web rows, a web row sorts the list by address.
void frmContactLocator::list(const std::vector<ContactMethod>& found) {
    if (found.empty())
        return;
    int row = lstContact_->AddItems(int(found.size()));
    for (const ContactMethod& contact : found) {
        lstContact_->SetCellText(row, 0, contact.Kind);
        lstContact_->SetCellText(row++, 1, contact.Address);
        if (contact.Kind == ContactFinder::Email && report_.Outreach(row_).ContactEmail.isEmpty())
            storeAddress(contact.Address);
    }
    lstContact_->Sort(found.back().Kind == ContactFinder::Email ? 0 : 1, LynxGrid::SortAscending);
}

void frmContactLocator::showDots() {
    DotCount = DotCount >= kDotsLimit ? 1 : DotCount + 1;
    lblDots_->setText(u" ."_s.repeated(DotCount));
}

void frmContactLocator::contactDoubleClicked() {
    const int row = lstContact_->MouseRow();
    if (row < 0)
        return;
    if (!bStopped)
        stopCollecting();
    const QString address = lstContact_->CellText(row, 1);
    if (lstContact_->CellText(row, 0) == ContactFinder::Email) {
        storeAddress(address);
        ShowSendMail(report_, row_, WithoutMailParameters(address), this);
    } else {
        OpenWithShell(this, address);
    }
}

void frmContactLocator::storeAddress(const QString& address) {
    if (row_ < 0 || row_ >= report_.Count())
        return;
    OutreachHistory outreach = report_.Outreach(row_);
    if (outreach.ContactEmail == address)
        return;
    outreach.ContactEmail = address;
    report_.SetOutreach(row_, outreach);
    report_.MarkChanged();
}

void frmContactLocator::closeEvent(QCloseEvent* event) {
    if (cmdStop_->isEnabled()) { // collecting: the request stops it, the window stays
        event->ignore();
        stopCollecting();
        return;
    }
    QDialog::closeEvent(event);
}

void frmContactLocator::keyPressEvent(QKeyEvent* event) {
    // Esc presses Stop Collecting, and only that.
    if (event->matches(QKeySequence::Cancel)) {
        if (cmdStop_->isEnabled())
            cmdStop_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AttachContactLocator(frmMain& results) {
    QObject::connect(&results, &frmMain::ContactSearchRequested, &results, [&results](int row) {
        if (row < 0 || row >= results.Count())
            return;
        frmContactLocator locator(results, row, &results);
        locator.StartURL = results.URL(row);
        locator.exec();
    });
}
