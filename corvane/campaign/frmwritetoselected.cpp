#include "corvane/campaign/frmwritetoselected.h"

#include "corvane/app/serversettings.h"
#include "corvane/campaign/campaignhost.h"
#include "corvane/outreach/templatechoice.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/report/reportmodel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

const QString kCaption = u"Write to Selected"_s;

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

frmWriteToSelected::frmWriteToSelected(ReportModel& report, std::vector<CampaignRow> candidates,
                                       CampaignHost& host, QWidget* parent)
    : QDialog(parent), report_(report), host_(host) {
    setObjectName(u"frmWriteToSelected"_s);
    setWindowTitle(kCaption);
    PaintGreyBackground(*this);

    fmeReview_ = new QFrame(this);
    fmeReview_->setObjectName(u"fmeReview"_s);
    cmbTemplate_ = new QComboBox(fmeReview_);
    cmbTemplate_->setObjectName(u"cmbTemplate"_s);
    cmbTemplate_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbTemplate_->setMinimumContentsLength(30);
    PopulateTemplates(*cmbTemplate_, report_.EmailTemplateFile);
    auto* followUps = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        cmbFollowUp_[i] = new QComboBox(fmeReview_);
        cmbFollowUp_[i]->setObjectName(u"cmbFollowUp%1"_s.arg(i + 1));
        cmbFollowUp_[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbFollowUp_[i]->setMinimumContentsLength(16);
        PopulateTemplates(*cmbFollowUp_[i], {});
        spnDays_[i] = new QSpinBox(fmeReview_);
        spnDays_[i]->setObjectName(u"spnDays%1"_s.arg(i + 1));
        spnDays_[i]->setRange(1, 365);
        spnDays_[i]->setValue(4 * (i + 1));
        followUps->addWidget(Label(u"Follow-up &%1:"_s.arg(i + 1), cmbFollowUp_[i], fmeReview_), i,
                             0);
        followUps->addWidget(cmbFollowUp_[i], i, 1);
        followUps->addWidget(spnDays_[i], i, 2);
        followUps->addWidget(
            new QLabel(u"days after the first message if no reply came"_s, fmeReview_), i, 3);
    }
    followUps->setColumnStretch(1, 1);
    spnPerHour_ = new QSpinBox(fmeReview_);
    spnPerHour_->setObjectName(u"spnPerHour"_s);
    spnPerHour_->setRange(0, 3600);
    spnPerHour_->setSpecialValueText(u"No limit"_s);
    spnPerHour_->setValue(CampaignMessagesPerHour());

    lstSkipped_ = new QListWidget(fmeReview_);
    lstSkipped_->setObjectName(u"lstSkipped"_s);
    lstSkipped_->setMaximumHeight(LynxGrid::TwipsToPixels(1000));
    for (CampaignRow& row : candidates) {
        if (row.State == CampaignState::Skipped)
            lstSkipped_->addItem(u"%1 (%2)"_s.arg(row.URL, row.Reason));
        else if (row.Address.trimmed().isEmpty())
            lstSkipped_->addItem(u"%1 (no e-mail address)"_s.arg(row.URL));
        else
            rows_.push_back(std::move(row));
    }
    skipped_.assign(rows_.size(), false);

    lblPosition_ = new QLabel(fmeReview_);
    lblPosition_->setObjectName(u"lblPosition"_s);
    txtTo_ = new QLineEdit(fmeReview_);
    txtTo_->setObjectName(u"txtTo"_s);
    txtSubject_ = new QLineEdit(fmeReview_);
    txtSubject_->setObjectName(u"txtSubject"_s);
    rtbBody_ = new QPlainTextEdit(fmeReview_);
    rtbBody_->setObjectName(u"rtbBody"_s);
    rtbBody_->setMinimumHeight(LynxGrid::TwipsToPixels(2400));
    cmdPrevious_ = Button(u"&Previous"_s, u"cmdPrevious"_s, fmeReview_);
    cmdNext_ = Button(u"&Next"_s, u"cmdNext"_s, fmeReview_);
    cmdSkip_ = Button(u"S&kip"_s, u"cmdSkip"_s, fmeReview_);
    cmdSendAll_ = Button(u"Send &All"_s, u"cmdSendAll"_s, fmeReview_);
    cmdSendAll_->setDefault(true);
    auto* cmdClose = Button(u"&Close"_s, u"cmdClose"_s, this);

    auto* review = new QGridLayout(fmeReview_);
    review->setContentsMargins(0, 0, 0, 0);
    review->addWidget(HeaderBand(u" Templates"_s, u"lblTemplates"_s, fmeReview_), 0, 0, 1, 2);
    review->addWidget(Label(u"&First message:"_s, cmbTemplate_, fmeReview_), 1, 0);
    review->addWidget(cmbTemplate_, 1, 1);
    review->addLayout(followUps, 2, 0, 1, 2);
    auto* pace = new QHBoxLayout;
    pace->addWidget(spnPerHour_);
    pace->addWidget(new QLabel(u"(a random spacing between messages)"_s, fmeReview_), 1);
    review->addWidget(Label(u"Messages an &hour:"_s, spnPerHour_, fmeReview_), 3, 0);
    review->addLayout(pace, 3, 1);
    review->addWidget(
        HeaderBand(u" Rows skipped: no e-mail address, or their site is written to once"_s,
                   u"lblNoAddress"_s, fmeReview_),
        4, 0, 1, 2);
    review->addWidget(lstSkipped_, 5, 0, 1, 2);
    review->addWidget(
        HeaderBand(u" Messages (you may edit each before sending)"_s, u"lblMessages"_s, fmeReview_),
        6, 0, 1, 2);
    review->addWidget(lblPosition_, 7, 0, 1, 2);
    review->addWidget(Label(u"&To:"_s, txtTo_, fmeReview_), 8, 0);
    review->addWidget(txtTo_, 8, 1);
    review->addWidget(Label(u"&Subject:"_s, txtSubject_, fmeReview_), 9, 0);
    review->addWidget(txtSubject_, 9, 1);
    review->addWidget(rtbBody_, 10, 0, 1, 2);
    auto* moves = new QHBoxLayout;
    moves->addWidget(cmdPrevious_);
    moves->addWidget(cmdNext_);
    moves->addWidget(cmdSkip_);
    moves->addStretch();
    moves->addWidget(cmdSendAll_);
    review->addLayout(moves, 11, 0, 1, 2);
    review->setColumnStretch(1, 1);

    fmeProgress_ = new QFrame(this);
    fmeProgress_->setObjectName(u"fmeProgress"_s);
    lblProgress_ = new QLabel(fmeProgress_);
    lblProgress_->setObjectName(u"lblProgress"_s);
    cmdPause_ = Button(u"&Pause"_s, u"cmdPause"_s, fmeProgress_);
    cmdCancelCampaign_ = Button(u"Cancel Ca&mpaign"_s, u"cmdCancelCampaign"_s, fmeProgress_);
    auto* progress = new QHBoxLayout(fmeProgress_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(lblProgress_, 1);
    progress->addWidget(cmdPause_);
    progress->addWidget(cmdCancelCampaign_);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(fmeReview_);
    outer->addWidget(fmeProgress_);
    outer->addWidget(cmdClose, 0, Qt::AlignRight);
    setMinimumWidth(LynxGrid::TwipsToPixels(9660));

    connect(cmbTemplate_, &QComboBox::activated, this, &frmWriteToSelected::templateChosen);
    connect(cmdPrevious_, &QPushButton::clicked, this, [this] { showMessage(shown_ - 1); });
    connect(cmdNext_, &QPushButton::clicked, this, [this] { showMessage(shown_ + 1); });
    connect(cmdSkip_, &QPushButton::clicked, this, &frmWriteToSelected::toggleSkip);
    connect(cmdSendAll_, &QPushButton::clicked, this, &frmWriteToSelected::sendAll);
    connect(cmdPause_, &QPushButton::clicked, this, &frmWriteToSelected::pauseOrResume);
    connect(cmdCancelCampaign_, &QPushButton::clicked, this, &frmWriteToSelected::cancelCampaign);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    templateChosen();
    showProgress();
}

void frmWriteToSelected::templateChosen() {
    const QString chosen = ChosenTemplate(*cmbTemplate_);
    const bool none = chosen == kNoTemplate;
    const QDateTime now = QDateTime::currentDateTime();
    for (CampaignRow& row : rows_) {
        const FilledMessage filled = none ? FilledMessage{} : FillForRow(chosen, report_, row, now);
        row.Subject = filled.Subject;
        row.Body = filled.Body;
    }
    shown_ = -1;
    showMessage(0);
}

void frmWriteToSelected::keepEdits() {
    if (shown_ < 0 || shown_ >= int(rows_.size()))
        return;
    CampaignRow& row = rows_[size_t(shown_)];
    row.Address = txtTo_->text().trimmed();
    row.Subject = txtSubject_->text();
    row.Body = rtbBody_->toPlainText();
}

void frmWriteToSelected::showMessage(int index) {
    keepEdits();
    const int count = int(rows_.size());
    shown_ = std::clamp(index, 0, std::max(0, count - 1));
    const bool any = count > 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{txtTo_, txtSubject_, rtbBody_, cmdSkip_})
        widget->setEnabled(any);
    cmdPrevious_->setEnabled(shown_ > 0);
    cmdNext_->setEnabled(shown_ + 1 < count);
    if (!any) {
        lblPosition_->setText(u"None of the selected rows has an e-mail address."_s);
        return;
    }
    const CampaignRow& row = rows_[size_t(shown_)];
    const bool skipped = skipped_[size_t(shown_)];
    lblPosition_->setText(u"Message %1 of %2, to %3%4"_s.arg(shown_ + 1)
                              .arg(count)
                              .arg(row.URL, skipped ? u" (skipped)"_s : QString()));
    cmdSkip_->setText(skipped ? u"&Include"_s : u"S&kip"_s);
    txtTo_->setText(row.Address);
    txtSubject_->setText(row.Subject);
    rtbBody_->setPlainText(row.Body);
}

void frmWriteToSelected::toggleSkip() {
    if (shown_ < 0 || shown_ >= int(rows_.size()))
        return;
    skipped_[size_t(shown_)] = !skipped_[size_t(shown_)];
    showMessage(skipped_[size_t(shown_)] ? shown_ + 1 : shown_);
}

void frmWriteToSelected::sendAll() {
    keepEdits();
    const QString first = ChosenTemplate(*cmbTemplate_);
    if (first == kNoTemplate) {
        messageboxes::Show(
            this, {u"Choose the template of the first message."_s, kCaption, Icon::Exclamation});
        return;
    }
    Campaign campaign;
    campaign.FirstTemplate = first;
    for (int i = 0; i < 2; ++i)
        if (const QString path = ChosenTemplate(*cmbFollowUp_[i]); path != kNoTemplate)
            campaign.FollowUps.push_back({path, spnDays_[i]->value()});
    // Each follow-up goes after the one before, so a second one due sooner would go right
    // after the first rather than when the user meant.
    if (campaign.FollowUps.size() == 2 &&
        campaign.FollowUps[1].Days <= campaign.FollowUps[0].Days) {
        messageboxes::Show(this, {u"Follow-up 2 must come more days after the first message than "
                                  u"follow-up 1."_s,
                                  kCaption, Icon::Exclamation});
        return;
    }
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!skipped_[i])
            campaign.Rows.push_back(rows_[i]);
    if (campaign.Rows.empty()) {
        messageboxes::Show(this, {u"No message is left to send."_s, kCaption, Icon::Exclamation});
        return;
    }
    SaveCampaignMessagesPerHour(spnPerHour_->value());
    if (const std::optional<QString> failure = host_.Start(std::move(campaign))) {
        messageboxes::Show(this, {u"The campaign could not be saved beside the report, so "
                                  u"nothing was sent: "_s +
                                      *failure,
                                  kCaption, Icon::Critical});
        return;
    }
    showProgress();
}

void frmWriteToSelected::showProgress() {
    CampaignRunner* runner = host_.Runner();
    const bool running = runner != nullptr && !runner->Done();
    fmeReview_->setVisible(!running);
    fmeProgress_->setVisible(runner != nullptr);
    if (runner == nullptr)
        return;
    // One connection per runner: a new campaign brings a new runner.
    disconnect(runner, nullptr, this, nullptr);
    connect(runner, &CampaignRunner::Changed, this, &frmWriteToSelected::showProgress);
    connect(runner, &CampaignRunner::Finished, this, &frmWriteToSelected::showProgress);
    lblProgress_->setText(ProgressText(*runner));
    cmdPause_->setText(runner->Paused() ? u"&Resume"_s : u"&Pause"_s);
    cmdPause_->setEnabled(running);
    cmdCancelCampaign_->setEnabled(running);
}

void frmWriteToSelected::pauseOrResume() {
    if (CampaignRunner* runner = host_.Runner()) {
        if (runner->Paused())
            runner->Resume();
        else
            runner->Pause();
    }
}

void frmWriteToSelected::cancelCampaign() {
    CampaignRunner* runner = host_.Runner();
    if (runner == nullptr)
        return;
    if (messageboxes::Show(this, {u"Cancel the campaign? The messages still waiting will not be "
                                  u"sent, and no follow-up will be."_s,
                                  kCaption, Icon::Question, Buttons::YesNo, Answer::No}) ==
        Answer::Yes)
        runner->Cancel();
}
