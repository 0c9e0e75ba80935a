#include "corvane/outreach/frmsendmail.h"

#include "corvane/outreach/frmeditmails.h"
#include "corvane/outreach/frmmailconfig.h"
#include "corvane/outreach/mailserver.h"
#include "corvane/outreach/messagetemplate.h"
#include "corvane/outreach/templatechoice.h"
#include "corvane/outreach/templatefill.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/mailaddress.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/readableexcerpt.h"
#include "corvane/platform/smtpclient.h"
#include "corvane/platform/windowlook.h"
#include "corvane/platform/workerwait.h"
#include "corvane/report/reportmodel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

frmSendMail::frmSendMail(ReportModel& report, int row, QWidget* parent)
    : QDialog(parent), report_(report), row_(row) {
    setObjectName(u"frmSendMail"_s);
    setWindowTitle(u"Send Message"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    PaintGreyBackground(*this);

    frame_ = new QFrame(this);
    frame_->setObjectName(u"fmeMessage"_s);
    auto* label7 = new QLabel(u"To:"_s, frame_);
    label7->setObjectName(u"Label7"_s);
    txtTo_ = new QLineEdit(frame_);
    txtTo_->setObjectName(u"txtTo"_s);
    txtTo_->setReadOnly(true);
    label7->setBuddy(txtTo_);
    auto* label2 = new QLabel(u"Select Template for this message:"_s, frame_);
    label2->setObjectName(u"Label2"_s);
    cmbTemplates_ = new QComboBox(frame_);
    cmbTemplates_->setObjectName(u"cmbTemplates"_s);
    cmbTemplates_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbTemplates_->setMinimumContentsLength(40);
    label2->setBuddy(cmbTemplates_);
    auto* label3 = new QLabel(u"Subject:"_s, frame_);
    label3->setObjectName(u"Label3"_s);
    txtSubject_ = new QLineEdit(frame_);
    txtSubject_->setObjectName(u"txtSubject"_s);
    txtSubject_->setMaxLength(32767);
    label3->setBuddy(txtSubject_);
    rtbEmail_ = new QPlainTextEdit(frame_);
    rtbEmail_->setObjectName(u"rtbEmail"_s);
    rtbEmail_->setMinimumHeight(LynxGrid::TwipsToPixels(1800));

    auto* cmdMailConfig = new QPushButton(u"&Change Mail Configuration"_s, frame_);
    cmdMailConfig->setObjectName(u"cmdMailConfig"_s);
    auto* cmdMailEditor = new QPushButton(u"&Launch Email Template Editor"_s, frame_);
    cmdMailEditor->setObjectName(u"cmdMailEditor"_s);
    auto* cmdSendMessage = new QPushButton(u"&Send Message"_s, frame_);
    cmdSendMessage->setObjectName(u"cmdSendMessage"_s);
    cmdSendMessage->setDefault(true);
    auto* cmdCancel = new QPushButton(u"&Cancel"_s, frame_);
    cmdCancel->setObjectName(u"cmdCancel"_s);

    picSending_ = new QFrame(this);
    picSending_->setObjectName(u"picSending"_s);
    picSending_->setFrameShape(QFrame::Box);
    auto* label6 = new QLabel(u"Please Wait..."_s, picSending_);
    label6->setObjectName(u"Label6"_s);
    label6->setAlignment(Qt::AlignCenter);
    QFont large = label6->font();
    large.setPointSizeF(13.5);
    label6->setFont(large);
    auto* cmdCancelSend = new QPushButton(u"&Cancel"_s, picSending_);
    cmdCancelSend->setObjectName(u"cmdCancelSend"_s);
    auto* sendingLayout = new QVBoxLayout(picSending_);
    sendingLayout->setContentsMargins(0, 0, 0, 0);
    sendingLayout->addWidget(
        HeaderBand(u" Attempting to send message"_s, u"Label5"_s, picSending_));
    sendingLayout->addWidget(label6);
    sendingLayout->addWidget(cmdCancelSend, 0, Qt::AlignHCenter);
    sendingLayout->addSpacing(4);
    picSending_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdMailConfig);
    buttons->addWidget(cmdMailEditor);
    buttons->addStretch();
    buttons->addWidget(cmdSendMessage);
    buttons->addWidget(cmdCancel);

    auto* layout = new QGridLayout(frame_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HeaderBand(u" Mailing Options"_s, u"Label1"_s, frame_), 0, 0, 1, 2);
    layout->addWidget(label2, 1, 0);
    layout->addWidget(cmbTemplates_, 1, 1);
    layout->addWidget(
        HeaderBand(u" Outbound Message (You may edit this message prior to sending, changes will "
                   u"not affect message template)"_s,
                   u"Label4"_s, frame_),
        2, 0, 1, 2);
    layout->addWidget(label7, 3, 0);
    layout->addWidget(txtTo_, 3, 1);
    layout->addWidget(label3, 4, 0);
    layout->addWidget(txtSubject_, 4, 1);
    layout->addWidget(rtbEmail_, 5, 0, 1, 2);
    layout->addLayout(buttons, 6, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame_);
    outer->addWidget(picSending_);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    frame_->setMinimumWidth(LynxGrid::TwipsToPixels(9660) - 2 * outer->contentsMargins().left());

    connect(cmbTemplates_, &QComboBox::activated, this, &frmSendMail::templateChosen);
    connect(cmdSendMessage, &QPushButton::clicked, this, &frmSendMail::sendMessage);
    connect(cmdMailConfig, &QPushButton::clicked, this, &frmSendMail::showMailConfig);
    connect(cmdMailEditor, &QPushButton::clicked, this, &frmSendMail::showTemplateEditor);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSendMail::reject);
    connect(cmdCancelSend, &QPushButton::clicked, this, &frmSendMail::cancelSending);
}

void frmSendMail::showEvent(QShowEvent* event) {
    // ToAddress is set after construction, so the template is filled on showing.
    if (!populated_)
        PopulateTemplates();
    QDialog::showEvent(event);
}

void frmSendMail::PopulateTemplates() {
    populated_ = true;
    txtTo_->setText(ReadableExcerpt(ToAddress, 1000));
    txtTo_->setCursorPosition(0);
    ::PopulateTemplates(*cmbTemplates_, report_.EmailTemplateFile);
    templateChosen(cmbTemplates_->currentIndex());
}

void frmSendMail::templateChosen(int index) {
    if (index <= 0)
        return;
    const MessageTemplate chosen = MessageTemplate::Read(cmbTemplates_->itemData(index).toString());
    const TemplateValues values =
        TemplateValues::At(QDateTime::currentDateTime(), report_, ToAddress, report_.URL(row_),
                           report_.Text(row_, ReportModel::ColKeyword));
    txtSubject_->setText(FillTemplate(chosen.Subject, values));
    rtbEmail_->setPlainText(FillTemplate(chosen.Body, values));
    emptyFields_ = EmptyTemplateFields(chosen.Subject + u'\n' + chosen.Body, values);
}

bool frmSendMail::readyToSend() {
    const MailAddress recipient = MailAddress::Parse(ToAddress, u"recipient address"_s);
    if (!recipient.IsValid()) {
        messageboxes::Show(this, {u"There was an error sending the message: "_s +
                                      recipient.Error() + u" Nothing was sent."_s,
                                  u"Error Sending Mail"_s, Icon::Critical});
        return false;
    }
    if (emptyFields_.isEmpty())
        return true;
    return messageboxes::Show(
               this, {u"The message template uses fields that were empty, so the message has "
                      u"gaps where they stand:\n\n"_s +
                          emptyFields_.join(u'\n') + u"\n\nSend the message anyway?"_s,
                      u"Empty Template Fields"_s, Icon::Question, Buttons::YesNo, Answer::No}) ==
           Answer::Yes;
}

void frmSendMail::sendMessage() {
    if (!readyToSend())
        return;
    frame_->setEnabled(false);
    // The waiting panel paints while the message goes out.
    picSending_->show();

    const SmtpClient client(MailServerFor(report_));
    const MailMessage message{report_.EmailFromName, report_.EmailFromAddress, ToAddress,
                              txtSubject_->text(), rtbEmail_->toPlainText()};
    SmtpCancel cancel;
    cancel_ = &cancel;
    const QString error = RunWhileWaiting([&] { return client.Send(message, cancel); });
    cancel_ = nullptr;

    if (error.isEmpty()) {
        const Answer answer = messageboxes::Show(
            this, {u"Send Successful!  Would you like to mark this prospect as contacted?"_s,
                   u"Send Complete!"_s, Icon::Question, Buttons::YesNo, Answer::Yes});
        if (answer == Answer::Yes && row_ >= 0 && row_ < report_.Count()) {
            report_.SetStatus(row_, u"Contacted"_s);
            report_.MarkChanged();
        }
        accept();
        return;
    }
    // A cancelled send goes back to the message without a word: the user asked for it.
    if (!cancel.Cancelled())
        messageboxes::Show(this, {u"There was an error sending the message: "_s + error,
                                  u"Error Sending Mail"_s, Icon::Critical});
    picSending_->hide();
    frame_->setEnabled(true);
}

void frmSendMail::cancelSending() {
    if (cancel_ != nullptr)
        cancel_->Cancel();
}

void frmSendMail::reject() {
    // The send under way finishes first (its time-outs bound the wait; the Cancel button of
    // the waiting panel ends it at once).
    if (cancel_ == nullptr)
        QDialog::reject();
}

void frmSendMail::showMailConfig() {
    frmMailConfig config(report_, this);
    config.exec();
}

void frmSendMail::showTemplateEditor() {
    frmEditMails editor(this);
    editor.exec();
    // Templates saved there are listed; the message written here stays as it is.
    ::PopulateTemplates(*cmbTemplates_, ChosenTemplate(*cmbTemplates_));
}

void ShowSendMail(ReportModel& report, int row, const QString& toAddress, QWidget* parent) {
    frmSendMail window(report, row, parent);
    window.ToAddress = toAddress;
    window.exec();
}
