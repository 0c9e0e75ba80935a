// Item > Check for Replies: the mailbox of the settings (Dovecot on loopback) is read and
// the rows its answers are about are marked; without a mailbox the user is told where to
// set one.
#include "corvane/app/imapsettings.h"
#include "corvane/app/serversettings.h"
#include "corvane/campaign/attachcampaign.h"
#include "corvane/results/frmmain.h"
#include "qtprinters.h"
#include "support/imapserver.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Icon;

namespace {

// Each test starts with a results window attached to a campaign with three rows, for a, b and c.
// Each row has one sent message with its own Message-ID. Changed is cleared so a test can see
// whether the check marked anything.
class CheckReplies : public testing::Test {
protected:
    frmMain results_;

    void SetUp() override {
        AttachCampaign(results_);
        const QDateTime sent(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
        for (const QString& site : {u"a"_s, u"b"_s, u"c"_s}) {
            const int row =
                results_.AddResult(u"http://www.%1.example/"_s.arg(site), 1, 1, u"k"_s, 1, 1);
            results_.SetOutreach(
                row, {.ContactEmail = u"info@%1.example"_s.arg(site),
                      .Sent = {{sent, u"first.txt"_s, u"<%1@mine.example>"_s.arg(site), 0}}});
        }
        // This is cleared after the rows are added, so only what check() does can set it again.
        results_.Changed = false;
    }
    // Triggers the menu action found by its object name, as picking the menu item would.
    void check() { results_.findChild<QAction*>(u"mnuCheckReplies"_s)->trigger(); }
};

TEST_F(CheckReplies, AnswersInTheMailboxMarkTheirRows) {
    ImapTestServer dovecot;
    dovecot.Deliver("From: Ann <info@a.example>\r\nDate: Fri, 4 Dec 2026 10:00:00 +0000\r\n"
                    "Subject: Re: Links\r\nIn-Reply-To: <a@mine.example>\r\n\r\nYes.\r\n");
    // The header Auto-Submitted: auto-replied makes this answer automatic. Row 1 therefore stays
    // unmarked, and the summary counts 1 reply, not 2.
    dovecot.Deliver("From: info@b.example\r\nDate: Fri, 4 Dec 2026 11:00:00 +0000\r\n"
                    "Subject: Away\r\nAuto-Submitted: auto-replied\r\n"
                    "In-Reply-To: <b@mine.example>\r\n\r\nBack soon.\r\n");
    ImapSettings{u"127.0.0.1"_s, dovecot.port(), u"tester"_s, u"secret"_s}.Save();
    // A certificate is accepted for the same host as the settings, so the scripted summary is the
    // one prompt expected.
    AcceptedCertificate{u"127.0.0.1"_s, {}, {}}.Save();

    ScriptedPrompts prompts;
    prompts.Expect(
        {u"Replies found: 1. Undeliverable: 0."_s, u"Check for Replies"_s, Icon::Information},
        Answer::Ok);
    check();
    EXPECT_EQ(results_.Outreach(0).RepliedOn, QDate(2026, 12, 4));
    EXPECT_TRUE(results_.Outreach(1).RepliedOn.isNull()) << "an automatic reply is no reply";
    // No mail was delivered that refers to row 2's message.
    EXPECT_TRUE(results_.Outreach(2).RepliedOn.isNull());
    EXPECT_TRUE(results_.Changed);
}

TEST_F(CheckReplies, WithoutAMailboxTheUserIsToldWhereToSetOne) {
    // Empty settings are saved, so no mailbox is set.
    ImapSettings{}.Save();
    ScriptedPrompts prompts;
    prompts.Expect({u"No mailbox for replies is set: enter it under Mailing Wizard > Mail "
                    u"Configuration."_s,
                    u"Check for Replies"_s, Icon::Exclamation},
                   Answer::Ok);
    check();
    // With no mailbox nothing is read, so no row is marked.
    EXPECT_FALSE(results_.Changed);
}

} // namespace
