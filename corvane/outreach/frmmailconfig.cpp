#include "corvane/outreach/frmmailconfig.h"

#include "corvane/app/appsettings.h"
#include "corvane/app/imapsettings.h"
#include "corvane/app/modmain.h"
#include "corvane/outreach/frmeditmails.h"
#include "corvane/outreach/messagetemplate.h"
#include "corvane/outreach/templatechoice.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/platform/workerwait.h"
#include "corvane/report/reportmodel.h"

#include <QApplication>
#include <QCheckBox>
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

namespace {

QLineEdit* TextBox(const QString& name, int maxLength, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    return box;
}

QLabel* Caption(const QString& text, const QString& name, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

} // namespace

frmMailConfig::frmMailConfig(ReportModel& report, QWidget* parent)
    : QDialog(parent), report_(report) {
    setObjectName(u"frmMailConfig"_s);
    setWindowTitle(u"Mailing Wizard Configuration"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    PaintGreyBackground(*this);

    auto* frame = new QFrame(this);
    frame->setObjectName(u"fmeMailing"_s);
    txtEmailName_ = TextBox(u"txtEmailName"_s, 50, frame);
    txtEmailAddress_ = TextBox(u"txtEmailAddress"_s, 50, frame);
    txtSMTPServer_ = TextBox(u"txtSMTPServer"_s, 50, frame);
    txtSMTPPort_ = TextBox(u"txtSMTPPort"_s, 5, frame);
    txtSMTPUser_ = TextBox(u"txtSMTPUser"_s, 50, frame);
    txtSMTPPassword_ = TextBox(u"txtSMTPPassword"_s, 50, frame);
    txtSMTPPassword_->setEchoMode(QLineEdit::Password);
    chkSelfSigned_ = new QCheckBox(u"Accept this server's self-signed certificate"_s, frame);
    chkSelfSigned_->setObjectName(u"chkSelfSigned"_s);
    lblCertificate_ = new QLabel(frame);
    lblCertificate_->setObjectName(u"lblCertificate"_s);
    lblCertificate_->setWordWrap(true);
    lblCertificate_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtIMAPServer_ = TextBox(u"txtIMAPServer"_s, 255, frame);
    txtIMAPPort_ = TextBox(u"txtIMAPPort"_s, 5, frame);
    txtIMAPUser_ = TextBox(u"txtIMAPUser"_s, 255, frame);
    txtIMAPPassword_ = TextBox(u"txtIMAPPassword"_s, 255, frame);
    txtIMAPPassword_->setEchoMode(QLineEdit::Password);
    cmbTemplates_ = new QComboBox(frame);
    cmbTemplates_->setObjectName(u"cmbTemplates"_s);
    cmbTemplates_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbTemplates_->setMinimumContentsLength(40);
    txtSubject_ = TextBox(u"txtSubject"_s, 32767, frame);
    txtSubject_->setReadOnly(true);
    rtbEmail_ = new QPlainTextEdit(frame);
    rtbEmail_->setObjectName(u"rtbEmail"_s);
    rtbEmail_->setMinimumHeight(LynxGrid::TwipsToPixels(1500));

    auto* cmdMakeDefault = new QPushButton(u"&Make Default"_s, frame);
    cmdMakeDefault->setObjectName(u"cmdMakeDefault"_s);
    auto* cmdMailEditor = new QPushButton(u"&Launch Email Template Editor"_s, frame);
    cmdMailEditor->setObjectName(u"cmdMailEditor"_s);
    auto* cmdSaveProject = new QPushButton(u"&Save Changes"_s, frame);
    cmdSaveProject->setObjectName(u"cmdSaveProject"_s);
    cmdSaveProject->setDefault(true);
    auto* cmdCancel = new QPushButton(u"&Cancel"_s, frame);
    cmdCancel->setObjectName(u"cmdCancel"_s);

    // Sender and server on the left, their login on the right.
    auto* fields = new QGridLayout;
    fields->addWidget(Caption(u"Email From Name"_s, u"Label3"_s, txtEmailName_, frame), 0, 0);
    fields->addWidget(txtEmailName_, 0, 1);
    fields->addWidget(Caption(u"From Email Address"_s, u"Label7"_s, txtEmailAddress_, frame), 1, 0);
    fields->addWidget(txtEmailAddress_, 1, 1);
    fields->addWidget(Caption(u"SMTP Server"_s, u"Label4"_s, txtSMTPServer_, frame), 2, 0);
    fields->addWidget(txtSMTPServer_, 2, 1);
    fields->addWidget(Caption(u"SMTP Port"_s, u"Label5"_s, txtSMTPPort_, frame), 3, 0);
    fields->addWidget(txtSMTPPort_, 3, 1);
    fields->addWidget(
        Caption(u"SMTP Authorized User (If Required)"_s, u"Label9"_s, txtSMTPUser_, frame), 0, 2);
    fields->addWidget(txtSMTPUser_, 0, 3);
    fields->addWidget(
        Caption(u"SMTP Authorized Password (If Required)"_s, u"Label10"_s, txtSMTPPassword_, frame),
        1, 2);
    fields->addWidget(txtSMTPPassword_, 1, 3);
    fields->addWidget(chkSelfSigned_, 2, 2, 1, 2);
    fields->addWidget(cmdMakeDefault, 3, 3, Qt::AlignRight);
    fields->addWidget(lblCertificate_, 4, 0, 1, 4);
    fields->addWidget(
        Caption(u"Default Message Template for this Project:"_s, u"Label2"_s, cmbTemplates_, frame),
        5, 0, 1, 2);
    fields->addWidget(cmbTemplates_, 5, 2, 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    // Where replies arrive, read over TLS only (993, or STARTTLS on another port).
    auto* mailbox = new QGridLayout;
    mailbox->addWidget(Caption(u"IMAP Server"_s, u"lblIMAPServer"_s, txtIMAPServer_, frame), 0, 0);
    mailbox->addWidget(txtIMAPServer_, 0, 1);
    mailbox->addWidget(Caption(u"IMAP Port (993: TLS)"_s, u"lblIMAPPort"_s, txtIMAPPort_, frame), 1,
                       0);
    mailbox->addWidget(txtIMAPPort_, 1, 1);
    mailbox->addWidget(Caption(u"IMAP User"_s, u"lblIMAPUser"_s, txtIMAPUser_, frame), 0, 2);
    mailbox->addWidget(txtIMAPUser_, 0, 3);
    mailbox->addWidget(Caption(u"IMAP Password"_s, u"lblIMAPPassword"_s, txtIMAPPassword_, frame),
                       1, 2);
    mailbox->addWidget(txtIMAPPassword_, 1, 3);
    mailbox->setColumnStretch(1, 1);
    mailbox->setColumnStretch(3, 1);

    auto* preview = new QHBoxLayout;
    preview->addWidget(Caption(u"Subject:"_s, u"Label8"_s, txtSubject_, frame));
    preview->addWidget(txtSubject_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdMailEditor);
    buttons->addStretch();
    buttons->addWidget(cmdSaveProject);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HeaderBand(u" Mailing Options"_s, u"Label1"_s, frame));
    layout->addLayout(fields);
    layout->addWidget(HeaderBand(u" Reading Replies (IMAP)"_s, u"lblIMAPBand"_s, frame));
    layout->addLayout(mailbox);
    layout->addWidget(HeaderBand(u" Message Template Preview"_s, u"Label6"_s, frame));
    layout->addLayout(preview);
    layout->addWidget(rtbEmail_);
    layout->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    frame->setMinimumWidth(LynxGrid::TwipsToPixels(9660) - 2 * outer->contentsMargins().left());

    txtEmailName_->setText(report.EmailFromName);
    txtEmailAddress_->setText(report.EmailFromAddress);
    txtSMTPServer_->setText(report.SMTPServer);
    txtSMTPPort_->setText(QString::number(report.SMTPPort));
    txtSMTPUser_->setText(report.SMTPUser);
    txtSMTPPassword_->setText(report.SMTPPassword);
    if (const AcceptedCertificate accepted = AcceptedCertificate::Load();
        accepted.IsFor(report.SMTPServer))
        certificate_ = accepted;
    chkSelfSigned_->setChecked(!certificate_.server.isEmpty());
    const ImapSettings imap = ImapSettings::Load();
    txtIMAPServer_->setText(imap.server);
    txtIMAPPort_->setText(QString::number(imap.port));
    txtIMAPUser_->setText(imap.user);
    txtIMAPPassword_->setText(imap.password);
    showCertificate();
    PopulateTemplates(*cmbTemplates_, report.EmailTemplateFile);
    templateChosen(cmbTemplates_->currentIndex());

    connect(cmbTemplates_, &QComboBox::activated, this, &frmMailConfig::templateChosen);
    connect(cmdSaveProject, &QPushButton::clicked, this, &frmMailConfig::saveProject);
    connect(cmdMakeDefault, &QPushButton::clicked, this, &frmMailConfig::makeDefault);
    connect(cmdMailEditor, &QPushButton::clicked, this, &frmMailConfig::showTemplateEditor);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkSelfSigned_, &QCheckBox::clicked, this, &frmMailConfig::certificateChosen);
    connect(txtSMTPServer_, &QLineEdit::textEdited, this, &frmMailConfig::serverEdited);
    connect(txtSMTPPort_, &QLineEdit::textEdited, this, &frmMailConfig::serverEdited);
}

void frmMailConfig::certificateChosen(bool accept) {
    certificate_ = {};
    if (accept) {
        SmtpServer server;
        server.host = txtSMTPServer_->text().trimmed();
        server.port = TextToInteger(txtSMTPPort_->text()).value_or(0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const ServerCertificate shown = RunWhileWaiting([&] { return FetchCertificate(server); });
        QApplication::restoreOverrideCursor();
        if (shown.error.isEmpty()) {
            certificate_ = {server.host, shown.fingerprint, shown.publicKeyPin};
        } else {
            messageboxes::Show(
                this, {u"The certificate of the mail server could not be read: "_s + shown.error,
                       u"Certificate"_s, Icon::Critical});
            chkSelfSigned_->setChecked(false);
        }
    }
    showCertificate();
}

void frmMailConfig::serverEdited() {
    // An accepted certificate belongs to the server it was read from.
    if (!chkSelfSigned_->isChecked())
        return;
    chkSelfSigned_->setChecked(false);
    certificate_ = {};
    showCertificate();
}

void frmMailConfig::showCertificate() {
    if (certificate_.server.isEmpty())
        lblCertificate_->setText(u"Only certificates signed by an authority this computer trusts "
                                 u"are accepted."_s);
    else if (certificate_.fingerprint.isEmpty())
        lblCertificate_->setText(
            u"Any self-signed certificate for %1 is accepted."_s.arg(certificate_.server));
    else
        lblCertificate_->setText(
            u"Accepted certificate of %1, SHA-256 fingerprint:\n%2\nCompare it with the "
            u"fingerprint your mail provider gives before you save."_s.arg(
                certificate_.server, certificate_.fingerprint));
}

bool frmMailConfig::ValidateMailSettings() {
    struct Rule {
        QLineEdit* box;
        int kind;
        int minLength;
        int maxLength;
        double minValue;
        double maxValue;
        QString message;
    };
    const Rule rules[] = {
        {txtEmailName_, PlainText, 3, 50, kNoBound, kNoBound,
         u"An email from name (at least 3 characters) is required to continue!"_s},
        {txtEmailAddress_, PlainText, 7, 50, kNoBound, kNoBound,
         u"An email from address (at least 7 characters) is required to continue!"_s},
        {txtSMTPServer_, PlainText, 7, 50, kNoBound, kNoBound,
         u"An SMTP Server (at least 7 characters) is required to continue!"_s},
        {txtSMTPPort_, NumberField, 0, 0, 1, 32767,
         u"A numeric SMTP Port (standard is 25) is required to continue!"_s},
    };
    for (const Rule& rule : rules) {
        if (!ValidateField(rule.box->text(), true, rule.kind, rule.minLength, rule.maxLength,
                           rule.minValue, rule.maxValue)) {
            messageboxes::Show(this, {rule.message, u"Data Required!"_s, Icon::Critical});
            rule.box->setFocus();
            return false;
        }
    }
    return true;
}

void frmMailConfig::templateChosen(int index) {
    if (index <= 0)
        return;
    const MessageTemplate chosen = MessageTemplate::Read(cmbTemplates_->itemData(index).toString());
    txtSubject_->setText(chosen.Subject);
    rtbEmail_->setPlainText(chosen.Body);
}

bool frmMailConfig::validateMailbox() {
    if (txtIMAPServer_->text().trimmed().isEmpty() ||
        ValidateField(txtIMAPPort_->text(), true, NumberField, 0, 0, 1, 65535))
        return true;
    messageboxes::Show(this, {u"A numeric IMAP Port (standard is 993) is required to read "
                              u"replies!"_s,
                              u"Data Required!"_s, Icon::Critical});
    txtIMAPPort_->setFocus();
    return false;
}

void frmMailConfig::saveMailbox() {
    const ImapSettings imap{txtIMAPServer_->text().trimmed(),
                            TextToInteger(txtIMAPPort_->text()).value_or(993), txtIMAPUser_->text(),
                            txtIMAPPassword_->text()};
    if (!imap.Save())
        messageboxes::Show(this, {u"The IMAP password could not be stored in the keyring or the "
                                  u"secrets file; enter it again next time."_s,
                                  u"Password Not Saved"_s, Icon::Exclamation});
}

void frmMailConfig::saveProject() {
    if (!ValidateMailSettings() || !validateMailbox())
        return;
    saveMailbox();
    report_.EmailFromAddress = txtEmailAddress_->text();
    report_.EmailFromName = txtEmailName_->text();
    report_.SMTPPort = TextToInteger(txtSMTPPort_->text()).value_or(0);
    report_.SMTPServer = txtSMTPServer_->text();
    report_.SMTPUser = txtSMTPUser_->text();
    report_.SMTPPassword = txtSMTPPassword_->text();
    report_.EmailTemplateFile = ChosenTemplate(*cmbTemplates_);
    if (!certificate_.server.isEmpty())
        certificate_.Save();
    else if (AcceptedCertificate::Load().IsFor(txtSMTPServer_->text()))
        AcceptedCertificate{}.Save();
    report_.MarkChanged();
    accept();
}

void frmMailConfig::makeDefault() {
    if (!ValidateMailSettings())
        return;
    if (messageboxes::Show(this, {u"Are you sure you want set these email settings as the default "
                                  u"for new projects?"_s,
                                  u"Default Configuration"_s, Icon::Question, Buttons::YesNo,
                                  Answer::Yes}) != Answer::Yes)
        return;
    AppSettingsRecord& settings = AppSettings();
    settings.DefaultEmailFromName = txtEmailName_->text();
    settings.DefaultEmailFromAddress = txtEmailAddress_->text();
    settings.DefaultSMTPServer = txtSMTPServer_->text();
    settings.DefaultSMTPPort = txtSMTPPort_->text();
    settings.DefaultSMTPUser = txtSMTPUser_->text();
    settings.DefaultSMTPPassword = txtSMTPPassword_->text();
    SaveSettings();
    messageboxes::Show(this, {u"Configuration Saved!"_s, u"Saved"_s, Icon::Information});
}

void frmMailConfig::showTemplateEditor() {
    frmEditMails editor(this);
    editor.exec();
    // Templates saved there are listed, and the preview shows the chosen one as it is now.
    PopulateTemplates(*cmbTemplates_, ChosenTemplate(*cmbTemplates_));
    templateChosen(cmbTemplates_->currentIndex());
}
