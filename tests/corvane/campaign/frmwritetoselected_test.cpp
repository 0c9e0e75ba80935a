// Item > Write to Selected: each row's message reviewed (edited, skipped, gone through with
// Previous and Next) and sent to a real SMTP server on loopback; rows without an address
// listed; a running campaign's progress with Pause/Resume and Cancel; an unsaved report.
#include "corvane/campaign/attachcampaign.h"
#include "corvane/campaign/campaignhost.h"
#include "corvane/campaign/frmwritetoselected.h"
#include "corvane/outreach/messagetemplate.h"
#include "corvane/results/frmmain.h"
#include "qtprinters.h"
#include "support/reportprompts.h"
#include "support/scriptedprompts.h"
#include "support/smtpserver.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

// All the tests here share one SMTP test server on loopback, a report, and a CampaignHost built on
// that report with stub callbacks.
class WriteToSelected : public testing::Test {
protected:
    QTemporaryDir folder_;
    SmtpTestServer server_{{}};
    // report_ is declared before host_, which is constructed with it.
    ReportModel report_;
    CampaignHost host_{report_,
                       {[](const QString&) { return QString(); },
                        [](const QString&) { return OutreachHistory{}; },
                        [](const QString&, const SentMail&) {}},
                       [] { return Pacing::Live(0); }};

    // The template folder is emptied and made again, so each test starts with first.txt alone.
    void SetUp() override {
        QDir(TemplateFolder()).removeRecursively();
        QDir().mkpath(TemplateFolder());
        report_.EmailTemplateFile = TemplateFolder() + u"/first.txt"_s;
        QFile file(report_.EmailTemplateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Links for <<KEYWORD>>\r\nHello <<PROSPECTSITE>>, from <<FROMEMAILNAME>>\r\n");
        file.close();
        // The report's path lies in the temporary folder, and the campaign file is kept beside it
        // through CampaignFileFor.
        report_.ReportName = folder_.filePath(u"report.hvk"_s);
        report_.EmailFromName = u"Ann Smith"_s;
        report_.EmailFromAddress = u"ann@mine.example"_s;
        report_.SMTPServer = u"127.0.0.1"_s;
        // Mail is sent to the test server's own port on 127.0.0.1.
        report_.SMTPPort = server_.port();
    }
    // Five rows: a, c and d have addresses, b has none, and shop.a.example comes already skipped.
    // The review therefore holds three messages, and the skipped list holds b and shop.
    static std::vector<CampaignRow> Candidates() {
        std::vector<CampaignRow> rows;
        for (const auto& [site, address] :
             {std::pair{u"a"_s, u"webmaster@a.example"_s}, std::pair{u"b"_s, QString()},
              std::pair{u"c"_s, u"info@c.example"_s}, std::pair{u"d"_s, u"d@d.example"_s}})
            rows.push_back(
                {u"http://www.%1.example/"_s.arg(site), u"Links to: blue widgets"_s, address});
        // A row the once-per-site rule left out comes skipped, with why.
        rows.push_back({.URL = u"http://shop.a.example/"_s,
                        .Address = u"shop@a.example"_s,
                        .State = CampaignState::Skipped,
                        .Reason = u"a.example is written to once"_s});
        return rows;
    }
    // Finds a child of the window by object name and reports a missing one under that name.
    template <class Widget> static Widget& find(QWidget& window, const QString& name) {
        auto* widget = window.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return *widget;
    }
    static void click(QWidget& window, const QString& name) {
        find<QPushButton>(window, name).click();
    }
    static QString position(QWidget& window) {
        return find<QLabel>(window, u"lblPosition"_s).text();
    }
    // One "to: subject" entry for each message the server received, in the order the server
    // records them.
    QStringList subjectsReceived() const {
        QStringList subjects;
        for (const QJsonObject& message : server_.Events(u"message"_s))
            subjects << message[u"to"_s].toString() + u": "_s + message[u"subject"_s].toString();
        return subjects;
    }
};

TEST_F(WriteToSelected, EachMessageIsReviewedEditedOrSkippedBeforeAllAreSent) {
    frmWriteToSelected window(report_, Candidates(), host_);
    window.show();
    const QListWidget& skipped = find<QListWidget>(window, u"lstSkipped"_s);
    // The skipped rows are listed in candidate order, each with its reason: b for its missing
    // address, shop with the reason it already had.
    ASSERT_EQ(skipped.count(), 2);
    EXPECT_EQ(skipped.item(0)->text(), u"http://www.b.example/ (no e-mail address)"_s);
    EXPECT_EQ(skipped.item(1)->text(), u"http://shop.a.example/ (a.example is written to once)"_s);
    // Only the three rows with an address that are not already skipped are reviewed.
    EXPECT_EQ(position(window), u"Message 1 of 3, to http://www.a.example/"_s);
    EXPECT_EQ(find<QLineEdit>(window, u"txtSubject"_s).text(), u"Links for blue widgets"_s);
    EXPECT_EQ(find<QPlainTextEdit>(window, u"rtbBody"_s).toPlainText(),
              u"Hello www.a.example, from Ann Smith"_s);
    // There is nothing before the first message, so Previous is disabled.
    EXPECT_FALSE(find<QPushButton>(window, u"cmdPrevious"_s).isEnabled());

    find<QLineEdit>(window, u"txtSubject"_s).setText(u"A link for a.example?"_s);
    click(window, u"cmdNext"_s);
    EXPECT_EQ(position(window), u"Message 2 of 3, to http://www.c.example/"_s);
    // Skip marks c as skipped and moves on to the next message.
    click(window, u"cmdSkip"_s); // moves on to the next
    EXPECT_EQ(position(window), u"Message 3 of 3, to http://www.d.example/"_s);
    // On the last message Next is disabled.
    EXPECT_FALSE(find<QPushButton>(window, u"cmdNext"_s).isEnabled());
    find<QLineEdit>(window, u"txtTo"_s).setText(u"owner@d.example"_s);
    click(window, u"cmdPrevious"_s);
    // Going back shows c marked as skipped, and its Skip button now reads Include.
    EXPECT_EQ(position(window), u"Message 2 of 3, to http://www.c.example/ (skipped)"_s);
    EXPECT_EQ(find<QPushButton>(window, u"cmdSkip"_s).text(), u"&Include"_s);
    click(window, u"cmdPrevious"_s);
    // The subject edited on message 1 was kept when the user moved on with Next.
    EXPECT_EQ(find<QLineEdit>(window, u"txtSubject"_s).text(), u"A link for a.example?"_s)
        << "an edit is kept when the user moves on";

    find<QSpinBox>(window, u"spnPerHour"_s).setValue(0);
    // Send All hands the reviewed messages to the host, which starts a runner.
    click(window, u"cmdSendAll"_s);
    ASSERT_NE(host_.Runner(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return host_.Runner()->Done(); }));
    // c was skipped and is not sent. a goes with its edited subject, and d goes to the address
    // typed for it.
    EXPECT_EQ(subjectsReceived(), (QStringList{u"webmaster@a.example: A link for a.example?"_s,
                                               u"owner@d.example: Links for blue widgets"_s}));
    // Rows left out in the review are not counted as skipped in the campaign, so the count shows
    // skipped: 0.
    EXPECT_EQ(find<QLabel>(window, u"lblProgress"_s).text(),
              u"Finished. Sent: 2, waiting: 0, failed: 0, skipped: 0"_s);
    // The campaign saved beside the report is the same as the runner's queue.
    EXPECT_EQ(LoadCampaign(CampaignFileFor(report_.ReportName)), host_.Runner()->Queue());
}

TEST_F(WriteToSelected, ARunningCampaignShowsItsProgressAndIsPausedResumedOrCancelled) {
    Campaign campaign;
    campaign.FirstTemplate = report_.EmailTemplateFile;
    campaign.Paused = true;
    // Only a, c and d pass: b has no address and shop is already skipped. That makes the three
    // rows shown as waiting below.
    for (CampaignRow row : Candidates())
        if (!row.Address.isEmpty() && row.State == CampaignState::Waiting) {
            row.Subject = u"Hello"_s;
            campaign.Rows.push_back(row);
        }
    // Start returns no error text, so the campaign is running, paused.
    ASSERT_EQ(host_.Start(campaign), std::nullopt);

    frmWriteToSelected window(report_, Candidates(), host_);
    window.show();
    // While a campaign runs, the review frame is hidden and only its progress is shown.
    EXPECT_FALSE(find<QFrame>(window, u"fmeReview"_s).isVisible());
    EXPECT_EQ(find<QLabel>(window, u"lblProgress"_s).text(),
              u"Paused. Sent: 0, waiting: 3, failed: 0, skipped: 0"_s);
    // A paused campaign offers Resume on the Pause button.
    EXPECT_EQ(find<QPushButton>(window, u"cmdPause"_s).text(), u"&Resume"_s);

    // Once the first message went, the user cancels the rest.
    ScriptedPrompts prompts;
    // The cancel question is asked with Yes and No, with No as the default, and is answered Yes.
    prompts.Expect({u"Cancel the campaign? The messages still waiting will not be sent, and no "
                    u"follow-up will be."_s,
                    u"Write to Selected"_s, Icon::Question, Buttons::YesNo, Answer::No},
                   Answer::Yes);
    // After each change of the runner, the user cancels once the server has received one message.
    // The Cancelled check keeps a later change from clicking a second time and asking again.
    QObject::connect(host_.Runner(), &CampaignRunner::Changed, host_.Runner(), [&] {
        if (server_.Events(u"message"_s).size() == 1 && !host_.Runner()->Queue().Cancelled)
            click(window, u"cmdCancelCampaign"_s);
    });
    // Clicking the button, which reads Resume, lets the paused campaign send.
    click(window, u"cmdPause"_s);
    ASSERT_TRUE(WaitUntil([&] { return host_.Runner()->Done(); }));
    EXPECT_EQ(server_.Events(u"message"_s).size(), 1);
    // The one sent message is counted, and the two cancelled rows are counted as skipped.
    EXPECT_EQ(find<QLabel>(window, u"lblProgress"_s).text(),
              u"Cancelled. Sent: 1, waiting: 0, failed: 0, skipped: 2"_s);
    // Once the campaign has ended there is nothing left to pause.
    EXPECT_FALSE(find<QPushButton>(window, u"cmdPause"_s).isEnabled());
}

TEST_F(WriteToSelected, ASecondFollowUpMustComeLaterThanTheFirst) {
    frmWriteToSelected window(report_, Candidates(), host_);
    // Choosing index 1 in both combos turns both follow-ups on, as the prompt and the two
    // follow-ups checked below show.
    for (const char* name : {"cmbFollowUp1", "cmbFollowUp2"})
        find<QComboBox>(window, QString::fromLatin1(name)).setCurrentIndex(1);
    find<QSpinBox>(window, u"spnDays1"_s).setValue(5);
    // Equal days are refused: follow-up 2 must come strictly later than follow-up 1.
    find<QSpinBox>(window, u"spnDays2"_s).setValue(5);
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"Follow-up 2 must come more days after the first message than "
                        u"follow-up 1."_s,
                        u"Write to Selected"_s, Icon::Exclamation},
                       Answer::Ok);
        click(window, u"cmdSendAll"_s);
    }
    // The refusal comes before anything starts, so no runner exists.
    EXPECT_EQ(host_.Runner(), nullptr);

    // Six days against five is accepted, and both values reach the runner's queue unchanged.
    find<QSpinBox>(window, u"spnDays2"_s).setValue(6);
    find<QSpinBox>(window, u"spnPerHour"_s).setValue(0);
    click(window, u"cmdSendAll"_s);
    ASSERT_NE(host_.Runner(), nullptr);
    const std::vector<FollowUp>& followUps = host_.Runner()->Queue().FollowUps;
    ASSERT_EQ(followUps.size(), 2u);
    EXPECT_EQ(followUps[0].Days, 5);
    EXPECT_EQ(followUps[1].Days, 6);
}

// A results window with no saved report cannot keep a campaign beside it, so the menu item only
// shows the exclamation prompt.
TEST(WriteToSelectedMenu, AnUnsavedReportIsToBeSavedFirst) {
    frmMain results;
    AttachCampaign(results);
    ScriptedPrompts prompts;
    prompts.Expect({u"Save the report first: its campaign is kept beside the report file."_s,
                    u"Write to Selected"_s, Icon::Exclamation},
                   Answer::Ok);
    results.findChild<QAction*>(u"mnuWriteToSelected"_s)->trigger();
}

TEST(WriteToSelectedMenu, TheReportsCampaignStandsAtTheFootOfTheResultsWindow) {
    QTemporaryDir folder;
    frmMain results;
    AttachCampaign(results);
    results.show();
    auto* bar = results.findChild<QStatusBar*>();
    ASSERT_NE(bar, nullptr);
    // Before any report is loaded, the status bar is hidden.
    EXPECT_FALSE(bar->isVisible()) << "a report without a campaign shows none";

    // One sent row and one skipped row make the counts read below.
    Campaign campaign;
    campaign.FirstTemplate = u"first.txt"_s;
    campaign.Rows.push_back({.URL = u"http://www.a.example/"_s,
                             .Address = u"webmaster@a.example"_s,
                             .State = CampaignState::Sent,
                             .Sent = {{.SentAt = QDateTime::currentDateTimeUtc(),
                                       .Template = u"first.txt"_s,
                                       .MessageId = u"<1@mine.example>"_s}}});
    campaign.Rows.push_back({.URL = u"http://www.b.example/"_s,
                             .State = CampaignState::Skipped,
                             .Reason = u"No address."_s});
    // The campaign is saved beside the report's path before the load is signalled.
    results.ReportName = folder.filePath(u"report.hvk"_s);
    ASSERT_EQ(SaveCampaign(campaign, CampaignFileFor(results.ReportName)), std::nullopt);
    // Emitting ReportLoaded makes the window look for the campaign beside the report and show it
    // at its foot.
    emit results.ReportLoaded();
    EXPECT_TRUE(bar->isVisible());
    // Nothing is waiting, so the campaign counts as finished.
    EXPECT_EQ(results.findChild<QLabel*>(u"lblCampaign"_s)->text(),
              u"Campaign: Finished. Sent: 1, waiting: 0, failed: 0, skipped: 1"_s);
}

TEST(WriteToSelectedMenu, TheCampaignFollowsTheReportSavedUnderAnotherName) {
    QTemporaryDir folder;
    frmMain results;
    AttachCampaign(results);
    results.ReportName = folder.filePath(u"report.hvk"_s);
    Campaign campaign;
    campaign.Paused = true;
    campaign.Rows.push_back({u"http://www.a.example/"_s, {}, u"webmaster@a.example"_s});
    ASSERT_EQ(SaveCampaign(campaign, CampaignFileFor(results.ReportName)), std::nullopt);
    emit results.ReportLoaded();

    const QString renamed = folder.filePath(u"renamed.hvk"_s);
    {
        ScriptedPrompts prompts;
        // The Save As dialog is answered with the new name.
        prompts.ExpectFile(SaveReportAsRequest(), renamed);
        results.findChild<QAction*>(u"mnuSaveAs"_s)->trigger();
    }
    // The campaign file moves with the report: none is left under the old name, and the one under
    // the new name holds the same rows.
    EXPECT_FALSE(QFile::exists(CampaignFileFor(folder.filePath(u"report.hvk"_s))));
    ASSERT_TRUE(QFile::exists(CampaignFileFor(renamed)));
    EXPECT_EQ(LoadCampaign(CampaignFileFor(renamed)).Rows, campaign.Rows);
}

} // namespace
