// The mail configuration window: filled from the report, the template list and preview,
// the checks of its boxes, accepting a server's own certificate (read from a real SMTP
// server), Save Changes into the report and Make Default into the settings; and the
// results window's mail menu items.
#include "corvane/app/appsettings.h"
#include "corvane/app/imapsettings.h"
#include "corvane/outreach/frmeditmails.h"
#include "corvane/outreach/frmmailconfig.h"
#include "corvane/outreach/mailserver.h"
#include "corvane/outreach/outreach.h"
#include "corvane/platform/secretstore.h"
#include "corvane/results/frmmain.h"
#include "outreachtest.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"
#include "support/smtpserver.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

// results_ is the report whose mail settings each window reads on opening and writes back on Save
// Changes.
class MailConfig : public testing::Test {
protected:
    // The template folder is emptied so the list starts with only "(None Selected)"; the report
    // gets known values that the window should show.
    void SetUp() override {
        EmptyTemplateFolder();
        results_.EmailFromName = u"Ann Smith"_s;
        results_.EmailFromAddress = u"ann@mine.example"_s;
        results_.SMTPServer = u"mail.mine.example"_s;
        results_.SMTPPort = 587;
        results_.SMTPUser = u"ann"_s;
        results_.SMTPPassword = u"pw-4711"_s;
    }
    // A new window per call; the unique_ptr destroys it at the end of its scope, and tests open a
    // second one to see what the first saved.
    std::unique_ptr<frmMailConfig> open() {
        auto window = std::make_unique<frmMailConfig>(results_);
        window->show();
        return window;
    }
    // Returns nullptr for an unknown name; callers that dereference it rely on the name being
    // right.
    static QLineEdit* box(QWidget& window, const QString& name) {
        return window.findChild<QLineEdit*>(name);
    }
    static QComboBox* templates(QWidget& window) {
        return window.findChild<QComboBox*>(u"cmbTemplates"_s);
    }
    static QStringList entries(QComboBox& list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.itemText(i);
        return texts;
    }
    // Dereferences without a check, so a wrong button name crashes the test rather than failing
    // it.
    static void click(QWidget& window, const QString& name) {
        window.findChild<QPushButton*>(name)->click();
    }

    frmMain results_;
};

TEST_F(MailConfig, ShowsTheReportsSettingsWithTheLoginBoxes) {
    auto window = open();
    EXPECT_EQ(window->windowTitle(), u"Mailing Wizard Configuration"_s);
    // The port is shown as text: the report's int 587 appears as "587".
    const std::pair<QString, QString> boxes[] = {{u"txtEmailName"_s, u"Ann Smith"_s},
                                                 {u"txtEmailAddress"_s, u"ann@mine.example"_s},
                                                 {u"txtSMTPServer"_s, u"mail.mine.example"_s},
                                                 {u"txtSMTPPort"_s, u"587"_s},
                                                 {u"txtSMTPUser"_s, u"ann"_s},
                                                 {u"txtSMTPPassword"_s, u"pw-4711"_s}};
    for (const auto& [name, text] : boxes) {
        QLineEdit* found = box(*window, name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        EXPECT_EQ(found->text(), text) << name.toStdString();
        EXPECT_TRUE(found->isVisible()) << name.toStdString();
    }
    EXPECT_EQ(box(*window, u"txtSMTPPassword"_s)->echoMode(), QLineEdit::Password);
    // No templates: only "(None Selected)", selected, and an empty preview.
    EXPECT_EQ(entries(*templates(*window)), QStringList{u"(None Selected)"_s});
    EXPECT_EQ(templates(*window)->currentIndex(), 0);
    EXPECT_TRUE(box(*window, u"txtSubject"_s)->text().isEmpty());
}

TEST_F(MailConfig, ListsTheTemplatesByNameAndPreviewsTheReportsOwn) {
    const QString top = WriteFile(TemplateFolder() + u"/Top.txt"_s, "Top subject\r\nTop body\r\n");
    // A template in a subfolder is listed by its path relative to the template folder,
    // "more/sub.txt".
    const QString sub = WriteFile(TemplateFolder() + u"/more/sub.txt"_s, "Sub\r\nSub body\r\n");
    const QString apple = WriteFile(TemplateFolder() + u"/apple.txt"_s, "Apple\r\nbody\r\n");
    // The report's path, upper-cased, still matches Top.txt, because letter case is ignored.
    results_.EmailTemplateFile = top.toUpper(); // letter case ignored
    {
        auto window = open();
        QComboBox& list = *templates(*window);
        // Sorted by name, letter case ignored; the full path is the entry's data and tooltip.
        EXPECT_EQ(entries(list), (QStringList{u"(None Selected)"_s, u"apple.txt"_s,
                                              u"more/sub.txt"_s, u"Top.txt"_s}));
        // Listed in the same order as entries 1 to 3: "apple.txt" < "more/sub.txt" < "Top.txt"
        // when case is ignored.
        const QString paths[] = {apple, sub, top};
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(list.itemData(i).toString(), paths[i - 1]);
            EXPECT_EQ(list.itemData(i, Qt::ToolTipRole).toString(), paths[i - 1]);
        }
        // Index 3 is Top.txt, the report's own template, and its subject and body fill the
        // preview.
        EXPECT_EQ(list.currentIndex(), 3);
        EXPECT_EQ(box(*window, u"txtSubject"_s)->text(), u"Top subject"_s);
        EXPECT_EQ(window->findChild<QPlainTextEdit*>(u"rtbEmail"_s)->toPlainText(), u"Top body"_s);

        list.setCurrentIndex(2);
        // setCurrentIndex emits no activated signal, so it is emitted by hand to make the preview
        // follow.
        emit list.activated(2);
        EXPECT_EQ(box(*window, u"txtSubject"_s)->text(), u"Sub"_s);
        list.setCurrentIndex(0);
        emit list.activated(0); // the preview keeps what it showed
        EXPECT_EQ(box(*window, u"txtSubject"_s)->text(), u"Sub"_s);
    }
    // A deleted file is not listed, so the report's template cannot be matched and "(None
    // Selected)" is chosen.
    QFile::remove(top); // a deleted default template
    results_.EmailTemplateFile = top;
    auto window = open();
    EXPECT_EQ(templates(*window)->currentText(), u"(None Selected)"_s);
}

TEST_F(MailConfig, ListsATemplateSavedInItsEditor) {
    const QString chosen = WriteFile(TemplateFolder() + u"/b.txt"_s, "Old\r\nbody\r\n");
    results_.EmailTemplateFile = chosen;
    auto window = open();
    const QString added = TemplateFolder() + u"/a new one.txt"_s;
    // The callback acts on the frmEditMails that the cmdMailEditor click below opens.
    WhenModal<frmEditMails> editor([&](frmEditMails& e) {
        // Changes the chosen template and saves another under a new name.
        MessageTemplate{u"Changed"_s, u"body"_s}.Write(chosen);
        e.findChild<QLineEdit*>(u"txtSubject"_s)->setText(u"New"_s);
        e.findChild<QPlainTextEdit*>(u"rtbEmail"_s)->setPlainText(u"New body"_s);
        // With TemplateFile set, cmdSave writes to that path with no file dialog and closes the
        // editor.
        e.TemplateFile = added;
        e.findChild<QPushButton*>(u"cmdSave"_s)->click();
    });
    click(*window, u"cmdMailEditor"_s);
    EXPECT_EQ(ReadFile(added), "New\r\nNew body\r\n");
    // The list is built again after the editor closes: the new file is in it, sorted by name.
    EXPECT_EQ(entries(*templates(*window)),
              (QStringList{u"(None Selected)"_s, u"a new one.txt"_s, u"b.txt"_s}));
    EXPECT_EQ(templates(*window)->currentText(), u"b.txt"_s) << "the choice is kept";
    // The preview shows the rewritten subject "Changed", read again from b.txt.
    EXPECT_EQ(box(*window, u"txtSubject"_s)->text(), u"Changed"_s);
}

TEST_F(MailConfig, ChecksEachBoxInTurn) {
    struct Case {
        QString name, address, server, port;
        QString message;
        QString focus;
    };
    // Each good value sits at or above its limit: "Ann" has 3 characters, "1234567" exactly 7 and
    // "mail.mx" 7.
    const QString good[] = {u"Ann"_s, u"1234567"_s, u"mail.mx"_s, u"25"_s};
    const Case cases[] = {
        {u"An"_s, good[1], good[2], good[3],
         u"An email from name (at least 3 characters) is required to continue!"_s,
         u"txtEmailName"_s},
        {good[0], u"a@b.cd"_s, good[2], good[3],
         u"An email from address (at least 7 characters) is required to continue!"_s,
         u"txtEmailAddress"_s},
        {good[0], good[1], u"mail.m"_s, good[3],
         u"An SMTP Server (at least 7 characters) is required to continue!"_s, u"txtSMTPServer"_s},
        {good[0], good[1], good[2], u"0"_s,
         u"A numeric SMTP Port (standard is 25) is required to continue!"_s, u"txtSMTPPort"_s},
        {good[0], good[1], good[2], u"40000"_s,
         u"A numeric SMTP Port (standard is 25) is required to continue!"_s, u"txtSMTPPort"_s},
        {good[0], good[1], good[2], u"smtp"_s,
         u"A numeric SMTP Port (standard is 25) is required to continue!"_s, u"txtSMTPPort"_s},
        {u""_s, u""_s, u""_s, u""_s,
         u"An email from name (at least 3 characters) is required to continue!"_s,
         u"txtEmailName"_s},
    };
    auto window = open();
    // The focus checks need the window to be active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Each pass scripts exactly one "Data Required!" message and expects focus on the box that
    // failed.
    for (const Case& c : cases) {
        box(*window, u"txtEmailName"_s)->setText(c.name);
        box(*window, u"txtEmailAddress"_s)->setText(c.address);
        box(*window, u"txtSMTPServer"_s)->setText(c.server);
        box(*window, u"txtSMTPPort"_s)->setText(c.port);
        ScriptedPrompts prompts;
        prompts.Expect({c.message, u"Data Required!"_s, Icon::Critical}, Answer::Ok);
        EXPECT_FALSE(window->ValidateMailSettings()) << c.message.toStdString();
        EXPECT_TRUE(box(*window, c.focus)->hasFocus()) << c.focus.toStdString();
    }
    box(*window, u"txtEmailName"_s)->setText(good[0]);
    box(*window, u"txtEmailAddress"_s)->setText(good[1]);
    box(*window, u"txtSMTPServer"_s)->setText(good[2]);
    box(*window, u"txtSMTPPort"_s)->setText(good[3]);
    // With every box good, the check passes with no prompt scripted.
    EXPECT_TRUE(window->ValidateMailSettings());
}

TEST_F(MailConfig, SaveChangesStoresIntoTheReport) {
    const QString chosen = WriteFile(TemplateFolder() + u"/t.txt"_s, "T\r\nbody\r\n");
    auto window = open();
    box(*window, u"txtEmailName"_s)->setText(u"Bob Jones"_s);
    box(*window, u"txtEmailAddress"_s)->setText(u"bob@b.example"_s);
    box(*window, u"txtSMTPServer"_s)->setText(u"smtp.b.example"_s);
    box(*window, u"txtSMTPPort"_s)->setText(u"465"_s);
    box(*window, u"txtSMTPUser"_s)->setText(u"bob"_s);
    box(*window, u"txtSMTPPassword"_s)->setText(u"secret"_s);
    // Index 1 is t.txt, the only template in the folder.
    templates(*window)->setCurrentIndex(1);
    // cmdSaveProject writes the boxes into the report and closes the window.
    click(*window, u"cmdSaveProject"_s);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(results_.EmailFromName, u"Bob Jones"_s);
    EXPECT_EQ(results_.EmailFromAddress, u"bob@b.example"_s);
    EXPECT_EQ(results_.SMTPServer, u"smtp.b.example"_s);
    // The port text "465" is stored as the int 465.
    EXPECT_EQ(results_.SMTPPort, 465);
    EXPECT_EQ(results_.SMTPUser, u"bob"_s);
    EXPECT_EQ(results_.SMTPPassword, u"secret"_s);
    EXPECT_EQ(results_.EmailTemplateFile, chosen);
    // The report is marked changed after Save Changes.
    EXPECT_TRUE(results_.Changed);

    // Cancel stores nothing.
    auto again = open();
    box(*again, u"txtEmailName"_s)->setText(u"Someone Else"_s);
    // Cancel closes without writing anything into the report.
    click(*again, u"cmdCancel"_s);
    EXPECT_EQ(results_.EmailFromName, u"Bob Jones"_s);
}

TEST_F(MailConfig, SaveChangesKeepsTheMailboxWithItsPasswordOutOfTheSettingsFile) {
    // Saving default ImapSettings resets them; a new window then shows an empty server and port
    // 993.
    ImapSettings{}.Save();
    auto window = open();
    EXPECT_EQ(box(*window, u"txtIMAPServer"_s)->text(), QString());
    EXPECT_EQ(box(*window, u"txtIMAPPort"_s)->text(), u"993"_s);
    EXPECT_EQ(box(*window, u"txtIMAPPassword"_s)->echoMode(), QLineEdit::Password);
    // The spaces around the server name are trimmed on save, as the loaded settings show.
    box(*window, u"txtIMAPServer"_s)->setText(u" imap.mine.example "_s);
    // "x143" is not numeric: Save Changes shows the IMAP port message, the window stays and
    // nothing is stored.
    box(*window, u"txtIMAPPort"_s)->setText(u"x143"_s);
    box(*window, u"txtIMAPUser"_s)->setText(u"ann@mine.example"_s);
    box(*window, u"txtIMAPPassword"_s)->setText(u"imap-pw-0815"_s);
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"A numeric IMAP Port (standard is 993) is required to read replies!"_s,
                        u"Data Required!"_s, Icon::Critical},
                       Answer::Ok);
        click(*window, u"cmdSaveProject"_s);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ImapSettings::Load(), ImapSettings{});

    box(*window, u"txtIMAPPort"_s)->setText(u"143"_s);
    click(*window, u"cmdSaveProject"_s);
    EXPECT_FALSE(window->isVisible());
    // On success, ImapSettings hold the trimmed server, port 143, the user and the password.
    EXPECT_EQ(ImapSettings::Load(), (ImapSettings{u"imap.mine.example"_s, 143,
                                                  u"ann@mine.example"_s, u"imap-pw-0815"_s}));
    // The password is kept in the secret store, and the check below shows it is not written to the
    // settings file.
    EXPECT_EQ(secretstore::Read(u"IMAPPassword"_s), u"imap-pw-0815"_s);
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("IMAPServer=imap.mine.example")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("imap-pw-0815")) << saved.toStdString();

    auto again = open();
    EXPECT_EQ(box(*again, u"txtIMAPPort"_s)->text(), u"143"_s);
    // A new window reads the password back through the settings it loads.
    EXPECT_EQ(box(*again, u"txtIMAPPassword"_s)->text(), u"imap-pw-0815"_s);
}

TEST_F(MailConfig, MakeDefaultAsksThenSavesTheDefaultsAndStaysOpen) {
    const messageboxes::Message question{
        u"Are you sure you want set these email settings as the default for new projects?"_s,
        u"Default Configuration"_s, Icon::Question, Buttons::YesNo, Answer::Yes};
    // Settings are reset and a snapshot is taken, so the No answer can be shown to change nothing.
    AppSettings() = AppSettingsRecord{};
    const AppSettingsRecord before = AppSettings();
    auto window = open();
    {
        ScriptedPrompts prompts;
        prompts.Expect(question, Answer::No);
        click(*window, u"cmdMakeDefault"_s);
    }
    EXPECT_EQ(AppSettings(), before);
    {
        ScriptedPrompts prompts;
        prompts.Expect(question, Answer::Yes);
        // After Yes, a confirmation follows, and the window stays open.
        prompts.Expect({u"Configuration Saved!"_s, u"Saved"_s, Icon::Information}, Answer::Ok);
        click(*window, u"cmdMakeDefault"_s);
    }
    EXPECT_TRUE(window->isVisible());
    // The in-memory settings are cleared before LoadSettings, so the values checked below come
    // from storage.
    AppSettings() = AppSettingsRecord{};
    LoadSettings(); // what was written comes back
    EXPECT_EQ(AppSettings().DefaultEmailFromName, u"Ann Smith"_s);
    EXPECT_EQ(AppSettings().DefaultEmailFromAddress, u"ann@mine.example"_s);
    EXPECT_EQ(AppSettings().DefaultSMTPServer, u"mail.mine.example"_s);
    // The default port is kept as text, "587", while the report keeps an int.
    EXPECT_EQ(AppSettings().DefaultSMTPPort, u"587"_s);
    EXPECT_EQ(AppSettings().DefaultSMTPUser, u"ann"_s);
    EXPECT_EQ(AppSettings().DefaultSMTPPassword, u"pw-4711"_s);
    EXPECT_FALSE(ReadFile(SettingsFilePath()).contains("pw-4711"))
        << "the password is not in the file";
    // Make Default writes only the settings; the report is not marked changed.
    EXPECT_FALSE(results_.Changed);
}

TEST_F(MailConfig, TheResultsWindowsMailMenuOpensTheWindows) {
    // The two menu items looked up below are expected on the results window once AttachOutreach
    // has run on it.
    AttachOutreach(results_);
    results_.show();
    const std::pair<QString, QString> items[] = {{u"mnuMailConfig"_s, u"frmMailConfig"_s},
                                                 {u"mnuTemplateEditor"_s, u"frmEditMails"_s}};
    for (const auto& [item, window] : items) {
        QString opened;
        // The closer records the object name of the modal dialog that opens, then rejects it so
        // that trigger() returns.
        WhenModal<QDialog> closer([&](QDialog& dialog) {
            opened = dialog.objectName();
            dialog.done(QDialog::Rejected);
        });
        results_.findChild<QAction*>(item)->trigger();
        EXPECT_EQ(opened, window) << item.toStdString();
    }
}

// A free loopback port that the window accepts (1 to 32767; the system hands out higher ones).
quint16 FreeLowPort() {
    // Starting at 20000 + pid % 10000 (20000 to 29999) makes parallel test runs less likely to
    // pick the same port; for pid 123456 the probe starts at 23456.
    for (quint16 port = quint16(20000 + QCoreApplication::applicationPid() % 10000); port < 32768;
         ++port) {
        // The probe is destroyed each pass, so a port that listened is free again when returned; 0
        // means none below 32768 was free.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

TEST_F(MailConfig, AcceptsTheServersOwnCertificateShowingItsFingerprint) {
    // A stored certificate from an earlier run is cleared first.
    AcceptedCertificate{}.Save();
    // The server offers STARTTLS on a port below 32768, which the window accepts.
    SmtpTestServer server({.startTls = true, .port = FreeLowPort()});
    results_.SMTPServer = u"127.0.0.1"_s;
    results_.SMTPPort = server.port();
    auto window = open();
    auto* accept = window->findChild<QCheckBox*>(u"chkSelfSigned"_s);
    auto* shown = window->findChild<QLabel*>(u"lblCertificate"_s);
    ASSERT_TRUE(accept && shown);
    EXPECT_FALSE(accept->isChecked());
    // Checking the box connects to the server and reads its certificate.
    accept->click(); // reads the certificate from the server
    EXPECT_TRUE(accept->isChecked());
    const QString fingerprint = TestCertificate::Get().fingerprint;
    EXPECT_TRUE(shown->text().contains(fingerprint)) << shown->text().toStdString();
    // Until Save Changes, the accepted certificate stays in the window only.
    EXPECT_TRUE(AcceptedCertificate::Load().server.isEmpty()) << "stored only on Save Changes";
    click(*window, u"cmdSaveProject"_s);
    const AcceptedCertificate stored = AcceptedCertificate::Load();
    EXPECT_EQ(stored.server, u"127.0.0.1"_s);
    EXPECT_EQ(stored.fingerprint, fingerprint);
    // The settings built from the report allow the self-signed certificate and pin the stored
    // public key.
    const SmtpServer used = MailServerFor(results_);
    EXPECT_TRUE(used.allowSelfSigned);
    EXPECT_EQ(used.pinnedPublicKey, stored.publicKeyPin);
    EXPECT_FALSE(used.pinnedPublicKey.isEmpty());

    // Shown again for the same server; a changed server name clears it; cleared and saved,
    // it is forgotten.
    auto again = open();
    accept = again->findChild<QCheckBox*>(u"chkSelfSigned"_s);
    EXPECT_TRUE(accept->isChecked());
    EXPECT_TRUE(again->findChild<QLabel*>(u"lblCertificate"_s)->text().contains(fingerprint));
    QTest::keyClick(box(*again, u"txtSMTPServer"_s), Qt::Key_End);
    QTest::keyClicks(box(*again, u"txtSMTPServer"_s), u"1"_s);
    EXPECT_FALSE(accept->isChecked());
    // Removing the "1" restores the name but leaves the box unchecked, so saving forgets the
    // certificate.
    QTest::keyClick(box(*again, u"txtSMTPServer"_s), Qt::Key_Backspace);
    click(*again, u"cmdSaveProject"_s);
    EXPECT_TRUE(AcceptedCertificate::Load().server.isEmpty());
    EXPECT_FALSE(MailServerFor(results_).allowSelfSigned);
}

TEST_F(MailConfig, SaysWhyAServerWithoutTlsHasNoCertificate) {
    // Without startTls, the server offers no encryption and so has no certificate to read.
    SmtpTestServer server({});
    results_.SMTPServer = u"127.0.0.1"_s;
    results_.SMTPPort = server.port();
    auto window = open();
    ScriptedPrompts prompts;
    // The message names the server and its port.
    prompts.Expect({u"The certificate of the mail server could not be read: The mail server "
                    u"127.0.0.1 (port %1) offers no encrypted connection (TLS), so it has no "
                    u"certificate."_s.arg(server.port()),
                    u"Certificate"_s, Icon::Critical},
                   Answer::Ok);
    window->findChild<QCheckBox*>(u"chkSelfSigned"_s)->click();
    // A failed read leaves the box unchecked.
    EXPECT_FALSE(window->findChild<QCheckBox*>(u"chkSelfSigned"_s)->isChecked());
}

} // namespace
