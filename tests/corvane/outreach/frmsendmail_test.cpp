// The send window: a template filled for the prospect, sending to a real SMTP server on
// loopback while the window keeps painting, marking the prospect, a failed send tried
// again, a cancelled wait, the recipient's check and the question about empty fields.
#include "corvane/app/appsettings.h"
#include "corvane/outreach/frmeditmails.h"
#include "corvane/outreach/frmsendmail.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/results/frmmain.h"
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

// Writes straight into the INI settings file. An empty value removes the key instead of storing an
// empty string, so a test can put a setting back to its absent state.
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
        // Only the TLS test sets this key, naming the loopback host its server runs on.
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
        // Cleared after the rows are added, so a test can tell whether marking the prospect set it
        // again.
        results_.Changed = false;
    }
    // Builds the window for the grid's current row and sets ToAddress before show(). The opening
    // test finds the address in the subject, so the template is filled with it when the window is
    // shown.
    std::unique_ptr<frmSendMail> open(const QString& to = u"webmaster@them.example"_s) {
        auto window = std::make_unique<frmSendMail>(results_, results_.grdResults()->Row());
        window->ToAddress = to;
        window->show();
        return window;
    }
    static QString subject(QWidget& w) { return w.findChild<QLineEdit*>(u"txtSubject"_s)->text(); }
    static QString body(QWidget& w) {
        return w.findChild<QPlainTextEdit*>(u"rtbEmail"_s)->toPlainText();
    }
    static QComboBox& templates(QWidget& w) { return *w.findChild<QComboBox*>(u"cmbTemplates"_s); }
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice. The
    // signal is raised by hand so the window reacts as if the user had picked the entry.
    static void choose(QWidget& w, int index) {
        templates(w).setCurrentIndex(index);
        emit templates(w).activated(index);
    }
    static void send(QWidget& w) { w.findChild<QPushButton*>(u"cmdSendMessage"_s)->click(); }
    // Reads the status cell of row 1, the prospect every window here is opened for.
    QString status() const { return results_.grdResults()->CellText(1, frmMain::ColStatus); }

    frmMain results_;
};

TEST_F(SendMail, OpensWithTheReportsTemplateFilledForTheProspect) {
    // The first line is the subject and the rest is the body. The lower-case <<myurl>> does not
    // match a variable and is expected to stay as written.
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
    // This window lists "(None Selected)" plus the two files, which gives the count of 3.
    auto second = open();
    ASSERT_EQ(templates(*second).count(), 3);
    second->findChild<QLineEdit*>(u"txtSubject"_s)->setText(u"my edit"_s);
    // Choosing a template overwrites the subject typed just before.
    choose(*second, templates(*second).findData(other));
    EXPECT_EQ(subject(*second), u"Other"_s);
    // Going back to "(None Selected)" keeps whatever the last template filled in.
    choose(*second, 0);
    EXPECT_EQ(subject(*second), u"Other"_s);
    EXPECT_EQ(body(*second), u"body"_s);
}

// A template exists in the folder, but EmailTemplateFile is unset, so nothing is chosen and both
// fields stay empty.
TEST_F(SendMail, WithoutADefaultTemplateOpensEmpty) {
    WriteFile(TemplateFolder() + u"/a.txt"_s, "A\r\nb\r\n");
    auto window = open();
    EXPECT_EQ(templates(*window).currentText(), u"(None Selected)"_s);
    EXPECT_TRUE(subject(*window).isEmpty());
    EXPECT_TRUE(body(*window).isEmpty());
}

TEST_F(SendMail, SendsAndMarksTheProspectContacted) {
    // The server requires STARTTLS and a login. The password holds a non-ASCII character, so it
    // checks the credential's encoding.
    SmtpTestServer server({.startTls = true, .user = u"joerg"_s, .password = u"pässword"_s});
    SetMailSetting(u"SMTPSelfSignedServer"_s, u"127.0.0.1"_s);
    results_.SMTPPort = server.port();
    results_.SMTPUser = u"joerg"_s;
    results_.SMTPPassword = u"pässword"_s;
    // Two sends in a row. Answering No leaves the status empty and Changed false. Answering Yes
    // writes "Contacted" into the status column and sets Changed.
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
        // The window hides after a successful send, whichever answer the user gives.
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(status(), marked);
        EXPECT_EQ(results_.Changed, answer == Answer::Yes);
    }
    const QList<QJsonObject> messages = server.Events(u"message"_s);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][u"subject"_s].toString(), u"Grüße, <<PROSPECTEMAIL>>"_s);
    EXPECT_EQ(messages[0][u"from_name"_s].toString(), u"Jörg Müller"_s);
    EXPECT_EQ(messages[0][u"to"_s].toString(), u"webmaster@them.example"_s);
    // The server reports CRLF line ends and a final line end, so they are normalised before
    // comparing with the LF text.
    EXPECT_EQ(messages[0][u"body"_s].toString().replace(u"\r\n"_s, u"\n"_s),
              u"Zeile eins\nZeile zwei\n"_s);
    EXPECT_TRUE(messages[0][u"tls"_s].toBool());
    EXPECT_EQ(messages[0][u"login"_s].toString(), u"joerg"_s);
}

TEST_F(SendMail, AFailedSendKeepsTheMessageForAnotherTry) {
    SmtpTestServer server({});
    // The probe listens on a free loopback port and closes when it leaves the block. That port
    // then has no listener and the connection is refused.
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
    // After a failure the window stays open, the editing frame is enabled again, the sending panel
    // is hidden and the typed text is kept.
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
    // The server refuses this recipient with a 550 reply. The error box quotes the server's reply
    // line in full after the host and port.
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
    // The silent server accepts the connection but never sends a greeting. The timeout is lowered
    // to 2 seconds so the send ends with the timeout error.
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
    // The timer runs in the GUI thread every 50 ms. More than one tick during send() shows the
    // event loop keeps running. The flags record whether the sending panel was ever shown and the
    // frame ever disabled.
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
    // WhenModal runs the lambda once a modal frmSendMail appears. reject() ends that dialog, so
    // ShowSendMail returns and the test goes on.
    WhenModal<frmSendMail> closer([&](frmSendMail& window) {
        shownSubject = subject(window);
        window.reject();
    });
    ShowSendMail(results_, results_.grdResults()->Row(), u"info@them.example"_s, &results_);
    EXPECT_EQ(shownSubject, u"To info@them.example"_s);
}

TEST_F(SendMail, ShowsTheRecipientAndRefusesOneThatIsNotOneAddress) {
    SmtpTestServer server({});
    results_.SMTPPort = server.port();
    struct Case {
        QString to;
        QString shown;
        QString why;
    };
    // The first address holds '>' and a comma, which would smuggle in a second recipient. The
    // second holds a NUL, which the To field shows as U+FFFD, and the error text quotes it that
    // way.
    const Case cases[] = {
        {u"a>, <evil@x.example>"_s, u"a>, <evil@x.example>"_s,
         u"The recipient address “a>, <evil@x.example>” is not one e-mail address: it holds the "
         u"character “>”."_s},
        {u"info@them.example"_s + QChar(0) + u"x"_s, u"info@them.example\ufffdx"_s,
         u"The recipient address “info@them.example\ufffdx” is not one e-mail address: it holds a "
         u"control character."_s},
    };
    for (const Case& c : cases) {
        auto window = open(c.to);
        EXPECT_EQ(window->findChild<QLineEdit*>(u"txtTo"_s)->text(), c.shown);
        ScriptedPrompts prompts;
        prompts.Expect(sendError(c.why + u" Nothing was sent."_s), Answer::Ok);
        send(*window);
        EXPECT_TRUE(window->isVisible());
    }
    // The address is checked before any connection is made: the server records no event of any
    // kind.
    EXPECT_TRUE(server.Events().isEmpty()) << "nothing reached the server";
}

TEST_F(SendMail, AsksBeforeSendingWithEmptyTemplateFields) {
    SmtpTestServer server({});
    results_.SMTPPort = server.port();
    // Both sender fields used by the template are empty. <<MYURL>> appears twice in it but is
    // listed only once in the question.
    results_.LinkBackURL.clear();
    results_.EmailFromName.clear();
    results_.EmailTemplateFile =
        WriteFile(TemplateFolder() + u"/offer.txt"_s,
                  "Link exchange with <<MYURL>>\r\nMy site, <<MYURL>>, covers <<PROSPECTURL>>. "
                  "<<FROMEMAILNAME>>\r\n");
    // The default answer is No, so the message is sent only on an explicit Yes.
    const messageboxes::Message question{
        u"The message template uses fields that were empty, so the message has gaps where they "
        u"stand:\n\n<<FROMEMAILNAME>>: your sender name (Email From Name in Mailing Wizard > Mail "
        u"Configuration)\n<<MYURL>>: your site's address (File > Set Linkback URL)\n\nSend the "
        u"message anyway?"_s,
        u"Empty Template Fields"_s, Icon::Question, Buttons::YesNo, Answer::No};
    auto window = open();
    // The empty <<MYURL>> is replaced by nothing, which leaves the trailing space.
    EXPECT_EQ(subject(*window), u"Link exchange with "_s);
    {
        ScriptedPrompts prompts;
        // Answering No cancels before any connection: the window stays and the server sees
        // nothing.
        prompts.Expect(question, Answer::No);
        send(*window);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(server.Events().isEmpty());
    {
        ScriptedPrompts prompts;
        // Asked again on the next send, and Yes goes on to the normal send and its contacted
        // prompt.
        prompts.Expect(question, Answer::Yes);
        prompts.Expect(kSent, Answer::No);
        send(*window);
    }
    EXPECT_EQ(server.Events(u"message"_s).size(), 1);

    // Filled fields ask nothing.
    results_.LinkBackURL = u"http://www.mine.example/"_s;
    results_.EmailFromName = u"Ann"_s;
    // With both fields filled, the only prompt expected is the contacted question.
    auto filled = open();
    ScriptedPrompts prompts;
    prompts.Expect(kSent, Answer::No);
    send(*filled);
    EXPECT_EQ(server.Events(u"message"_s).size(), 2);
}

TEST_F(SendMail, CancelEndsTheWaitForASilentServer) {
    SmtpTestServer server({.silent = true});
    // A 60-second timeout means only the cancel button can end the wait within the test.
    SetMailSetting(u"SMTPTimeoutSeconds"_s, u"60"_s);
    results_.SMTPPort = server.port();
    auto window = open();
    auto* cancel = window->findChild<QPushButton*>(u"cmdCancelSend"_s);
    ASSERT_NE(cancel, nullptr);
    bool cancelShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Once the server holds the connection, the window waits for its greeting.
        if (server.Events(u"connection"_s).isEmpty())
            return;
        // Records whether cancel was usable during the wait, then presses it once and stops
        // polling.
        cancelShown = cancel->isVisible() && cancel->isEnabled();
        cancel->click();
        poll.stop();
    });
    poll.start(20);
    ScriptedPrompts prompts; // no error box: the user asked for the end
    send(*window);
    poll.stop();
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->findChild<QFrame*>(u"fmeMessage"_s)->isEnabled());
    // After a cancel the window returns to the editing state, as it does after a failed send.
    EXPECT_FALSE(window->findChild<QFrame*>(u"picSending"_s)->isVisible());
}

TEST_F(SendMail, ListsATemplateSavedInItsEditorAndKeepsTheMessage) {
    const QString first = WriteFile(TemplateFolder() + u"/first.txt"_s, "First\r\nbody\r\n");
    results_.EmailTemplateFile = first;
    auto window = open();
    window->findChild<QLineEdit*>(u"txtSubject"_s)->setText(u"my edit"_s);
    // The editor's save path is set to Added.txt in the template folder before its save button is
    // clicked, so the new file lands where the send window lists templates.
    WhenModal<frmEditMails> editor([&](frmEditMails& e) {
        e.findChild<QLineEdit*>(u"txtSubject"_s)->setText(u"Added"_s);
        e.findChild<QPlainTextEdit*>(u"rtbEmail"_s)->setPlainText(u"body"_s);
        e.TemplateFile = TemplateFolder() + u"/Added.txt"_s;
        e.findChild<QPushButton*>(u"cmdSave"_s)->click();
    });
    window->findChild<QPushButton*>(u"cmdMailEditor"_s)->click();
    QStringList names;
    for (int i = 0; i < templates(*window).count(); ++i)
        names << templates(*window).itemText(i);
    // After the editor closes, the list is rebuilt with "(None Selected)" first and the new file
    // sorted in by name. The selection stays on first.txt and the typed subject is kept.
    EXPECT_EQ(names, (QStringList{u"(None Selected)"_s, u"Added.txt"_s, u"first.txt"_s}));
    EXPECT_EQ(templates(*window).currentText(), u"first.txt"_s);
    EXPECT_EQ(subject(*window), u"my edit"_s);
}

} // namespace
