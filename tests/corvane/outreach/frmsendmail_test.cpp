// The send window: a template filled for the prospect, sending to a real SMTP server on
// loopback while the window keeps painting, marking the prospect, and a failed send tried
// again.
#include "corvane/app/appsettings.h"
#include "corvane/outreach/frmsendmail.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/report/frmmain.h"
#include "outreachtest.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"
#include "support/smtpserver.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

const messageboxes::Message kSent{
    u"Send Successful!  Would you like to mark this prospect as contacted?"_s, u"Send Complete!"_s,
    Icon::Question, Buttons::YesNo, Answer::Yes};

messageboxes::Message sendError(const QString& why) {
    return {u"There was an error sending the message: "_s + why, u"Error Sending Mail"_s,
            Icon::Critical};
}

void SetMailSetting(const QString& key, const QString& value) {
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

class SendMail : public testing::Test {
protected:
    void SetUp() override {
        EmptyTemplateFolder();
        SetMailSetting(u"SMTPSelfSignedServer"_s, {});
        SetMailSetting(u"SMTPTimeoutSeconds"_s, u"20"_s);
        results_.EmailFromName = u"Jörg Müller"_s;
        results_.EmailFromAddress = u"joerg@mine.example"_s;
        results_.LinkBackURL = u"http://www.mine.example/"_s;
        results_.SMTPServer = u"127.0.0.1"_s;
        LynxGrid& grid = *results_.grdResults();
        for (const QString& url : {u"http://www.first.example/"_s, u"http://www.them.example/"_s}) {
            const int row = grid.AddItem();
            grid.SetCellText(row, frmMain::ColURL, url);
        }
        grid.SetRow(1);
        results_.Changed = false;
    }
    std::unique_ptr<frmSendMail> open(const QString& to = u"webmaster@them.example"_s) {
        auto window = std::make_unique<frmSendMail>(results_);
        window->ToAddress = to;
        window->show();
        return window;
    }
    static QString subject(QWidget& w) { return w.findChild<QLineEdit*>(u"txtSubject"_s)->text(); }
    static QString body(QWidget& w) {
        return w.findChild<QPlainTextEdit*>(u"rtbEmail"_s)->toPlainText();
    }
    static QComboBox& templates(QWidget& w) { return *w.findChild<QComboBox*>(u"cmbTemplates"_s); }
    static void choose(QWidget& w, int index) {
        templates(w).setCurrentIndex(index);
        emit templates(w).activated(index);
    }
    static void send(QWidget& w) { w.findChild<QPushButton*>(u"cmdSendMessage"_s)->click(); }
    QString status() const { return results_.grdResults()->CellText(1, frmMain::ColStatus); }

    frmMain results_;
};

TEST_F(SendMail, OpensWithTheReportsTemplateFilledForTheProspect) {
    results_.EmailTemplateFile = WriteFile(
        TemplateFolder() + u"/offer.txt"_s,
        "For <<PROSPECTEMAIL>> at <<PROSPECTURL>>\r\nFrom <<FROMEMAILNAME>> <<FROMEMAILADDRESS>>, "
        "see <<MYURL>>; <<myurl>> stays\r\n");
    auto window = open();
    EXPECT_EQ(window->windowTitle(), u"Send Message"_s);
    EXPECT_EQ(subject(*window), u"For webmaster@them.example at http://www.them.example/"_s);
    EXPECT_EQ(body(*window), u"From Jörg Müller joerg@mine.example, see http://www.mine.example/; "
                             u"<<myurl>> stays"_s);

    // A second template replaces the edits; "(None Selected)" changes nothing.
    const QString other = WriteFile(TemplateFolder() + u"/z.txt"_s, "Other\r\nbody\r\n");
    auto second = open();
    ASSERT_EQ(templates(*second).count(), 3);
    second->findChild<QLineEdit*>(u"txtSubject"_s)->setText(u"my edit"_s);
    choose(*second, templates(*second).findText(other));
    EXPECT_EQ(subject(*second), u"Other"_s);
    choose(*second, 0);
    EXPECT_EQ(subject(*second), u"Other"_s);
    EXPECT_EQ(body(*second), u"body"_s);
}

TEST_F(SendMail, WithoutADefaultTemplateOpensEmpty) {
    WriteFile(TemplateFolder() + u"/a.txt"_s, "A\r\nb\r\n");
    auto window = open();
    EXPECT_EQ(templates(*window).currentText(), u"(None Selected)"_s);
    EXPECT_TRUE(subject(*window).isEmpty());
    EXPECT_TRUE(body(*window).isEmpty());
}

TEST_F(SendMail, SendsAndMarksTheProspectContacted) {
    SmtpTestServer server({.startTls = true, .user = u"joerg"_s, .password = u"pässword"_s});
    SetMailSetting(u"SMTPSelfSignedServer"_s, u"127.0.0.1"_s);
    results_.SMTPPort = server.port();
    results_.SMTPUser = u"joerg"_s;
    results_.SMTPPassword = u"pässword"_s;
    const std::pair<Answer, QString> answers[] = {{Answer::No, QString()},
                                                  {Answer::Yes, u"Contacted"_s}};
    for (const auto& [answer, marked] : answers) {
        auto window = open();
        window->findChild<QLineEdit*>(u"txtSubject"_s)->setText(u"Grüße, <<PROSPECTEMAIL>>"_s);
        window->findChild<QPlainTextEdit*>(u"rtbEmail"_s)
            ->setPlainText(u"Zeile eins\nZeile zwei"_s);
        ScriptedPrompts prompts;
        prompts.Expect(kSent, answer);
        send(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(status(), marked);
        EXPECT_EQ(results_.Changed, answer == Answer::Yes);
    }
    const QList<QJsonObject> messages = server.Events(u"message"_s);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][u"subject"_s].toString(), u"Grüße, <<PROSPECTEMAIL>>"_s);
    EXPECT_EQ(messages[0][u"from_name"_s].toString(), u"Jörg Müller"_s);
    EXPECT_EQ(messages[0][u"to"_s].toString(), u"webmaster@them.example"_s);
    EXPECT_EQ(messages[0][u"body"_s].toString().replace(u"\r\n"_s, u"\n"_s),
              u"Zeile eins\nZeile zwei\n"_s);
    EXPECT_TRUE(messages[0][u"tls"_s].toBool());
    EXPECT_EQ(messages[0][u"login"_s].toString(), u"joerg"_s);
}

TEST_F(SendMail, AFailedSendKeepsTheMessageForAnotherTry) {
    SmtpTestServer server({});
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    results_.SMTPPort = closedPort;
    auto window = open();
    window->findChild<QLineEdit*>(u"txtSubject"_s)->setText(u"Hello"_s);
    window->findChild<QPlainTextEdit*>(u"rtbEmail"_s)->setPlainText(u"Body"_s);
    {
        ScriptedPrompts prompts;
        prompts.Expect(sendError(u"The mail server 127.0.0.1 (port %1) could not be reached."_s.arg(
                           closedPort)),
                       Answer::Ok);
        send(*window);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->findChild<QFrame*>(u"fmeMessage"_s)->isEnabled());
    EXPECT_FALSE(window->findChild<QFrame*>(u"picSending"_s)->isVisible());
    EXPECT_EQ(subject(*window), u"Hello"_s);
    EXPECT_EQ(body(*window), u"Body"_s);

    // The configuration changed meanwhile is used by the next try.
    results_.SMTPPort = server.port();
    {
        ScriptedPrompts prompts;
        prompts.Expect(kSent, Answer::No);
        send(*window);
    }
    EXPECT_EQ(server.Events(u"message"_s).size(), 1);
}

TEST_F(SendMail, ARefusedRecipientShowsTheServersReply) {
    SmtpTestServer server({.refuse = {u"nobody@them.example"_s}});
    results_.SMTPPort = server.port();
    auto window = open(u"nobody@them.example"_s);
    ScriptedPrompts prompts;
    prompts.Expect(sendError(u"The mail server 127.0.0.1 (port %1) refused the message. The "
                             u"server replied: 550 5.1.1 <nobody@them.example>: Recipient "
                             u"address rejected: no such user here"_s.arg(server.port())),
                   Answer::Ok);
    send(*window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SendMail, TheWindowPaintsAndAnswersWhileAServerNeverAnswers) {
    SmtpTestServer server({.silent = true});
    SetMailSetting(u"SMTPTimeoutSeconds"_s, u"2"_s);
    results_.SMTPPort = server.port();
    auto window = open();
    auto* frame = window->findChild<QFrame*>(u"fmeMessage"_s);
    auto* panel = window->findChild<QFrame*>(u"picSending"_s);

    // While the send waits, timers fire in this thread: the window is not frozen.
    int ticks = 0;
    bool panelShown = false;
    bool frameDisabled = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        panelShown = panelShown || panel->isVisible();
        frameDisabled = frameDisabled || !frame->isEnabled();
        window->close(); // refused while sending
    });
    tick.start(50);
    ScriptedPrompts prompts;
    prompts.Expect(sendError(u"The mail server 127.0.0.1 (port %1) did not answer in time."_s.arg(
                       server.port())),
                   Answer::Ok);
    send(*window);
    tick.stop();
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(frameDisabled);

    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(frame->isEnabled());
}

TEST_F(SendMail, ShowSendMailOpensTheWindowForTheAddress) {
    results_.EmailTemplateFile =
        WriteFile(TemplateFolder() + u"/t.txt"_s, "To <<PROSPECTEMAIL>>\r\nbody\r\n");
    QString shownSubject;
    WhenModal<frmSendMail> closer([&](frmSendMail& window) {
        shownSubject = subject(window);
        window.reject();
    });
    ShowSendMail(results_, u"info@them.example"_s, &results_);
    EXPECT_EQ(shownSubject, u"To info@them.example"_s);
}

} // namespace
