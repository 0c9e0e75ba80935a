// Telling what an inbox message says about our mails: replies, automatic replies and
// bounces, from header fields and a delivery status notification's text.
#include "corvane/campaign/mailboxfindings.h"

#include <gtest/gtest.h>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// The arrival time that ClassifyMessage is given; a message without a readable Date is dated by
// it.
const QDateTime kReceived(QDate(2026, 12, 20), QTime(8, 0), QTimeZone::utc());

// a@ got a first mail and, later, a follow-up; b@ one mail.
SentMailIndex Ours() {
    // 09:00 UTC on day d of December 2026.
    const auto day = [](int d) {
        return QDateTime(QDate(2026, 12, d), QTime(9, 0), QTimeZone::utc());
    };
    // a@ has m1 on day 1 and m3 on day 5, so m3 is the latest mail to a@.
    OutreachHistory a{u"a@partner.example"_s,
                      {{day(1), u"first"_s, u"<m1@mine.example>"_s, 0},
                       {day(5), u"again"_s, u"<m3@mine.example>"_s, 1}}};
    OutreachHistory b{u"B@Partner.example"_s, {{day(2), u"first"_s, u"<m2@mine.example>"_s, 0}}};
    return SentMailIndex::FromHistories({a, b});
}

// Builds a multipart/report of delivery status for one recipient and action, with a fixed status
// and diagnostic. A third part with the returned header, carrying returnedId, is added only when
// returnedId is not empty.
QByteArray Dsn(const QByteArray& action, const QByteArray& recipient,
               const QByteArray& returnedId) {
    QByteArray text = "From: Mail Delivery System <MAILER-DAEMON@mx.partner.example>\r\n"
                      "Content-Type: multipart/report; report-type=delivery-status;\r\n"
                      "\tboundary=\"B0UND\"\r\n"
                      "\r\n"
                      "This is a MIME-encapsulated message.\r\n"
                      "\r\n--B0UND\r\n"
                      "Content-Type: text/plain\r\n\r\nYour message could not be delivered.\r\n"
                      "\r\n--B0UND\r\n"
                      "Content-Type: message/delivery-status\r\n\r\n"
                      "Reporting-MTA: dns; mx.partner.example\r\n\r\n"
                      "Final-Recipient: rfc822; " +
                      recipient +
                      "\r\n"
                      "Action: " +
                      action +
                      "\r\n"
                      "Status: 5.1.1\r\n"
                      "Diagnostic-Code: smtp; 550 5.1.1 <" +
                      recipient + ">: Recipient address rejected: User unknown\r\n";
    // Without a returned Message-ID, only the failed recipient can tie the report to one of our
    // mails.
    if (!returnedId.isEmpty())
        text += "\r\n--B0UND\r\nContent-Type: text/rfc822-headers\r\n\r\n"
                "From: me@mine.example\r\nMessage-ID: " +
                returnedId + "\r\nSubject: Link exchange?\r\n";
    return text + "\r\n--B0UND--\r\n";
}

// Keeps the header up to and including the CRLF that ends its last field. For "A: 1\r\n\r\nbody",
// indexOf gives 4 and left(6) keeps "A: 1\r\n".
QByteArray HeaderOf(const QByteArray& message) {
    return message.left(message.indexOf("\r\n\r\n") + 2);
}

// An empty kind means that no finding is expected, and an empty reason means the reason is not
// checked.
struct Case {
    const char* name;
    QByteArray header;
    QByteArray text = {};
    std::optional<FindingKind> kind = std::nullopt;
    QString messageId = {};
    QString reason = {};
};

class Classify : public testing::TestWithParam<Case> {};

TEST_P(Classify, TellsWhatTheMessageIsAbout) {
    const Case& c = GetParam();
    const std::optional<MailboxFinding> finding =
        ClassifyMessage(c.header, c.text, Ours(), kReceived);
    // When a finding is made where none is expected, its reason is printed to show why.
    ASSERT_EQ(finding.has_value(), c.kind.has_value())
        << (finding ? finding->reason.toStdString() : "no finding");
    if (!finding)
        return;
    EXPECT_EQ(finding->kind, *c.kind) << finding->reason.toStdString();
    EXPECT_EQ(finding->messageId, c.messageId);
    if (!c.reason.isEmpty()) {
        EXPECT_EQ(finding->reason, c.reason);
    }
}

// The sender of most cases, who is b@, the address our m2 went to.
const QByteArray kFrom = "From: Bea <b@partner.example>\r\n";
const QByteArray kAnswersM2 = kFrom + "In-Reply-To: <m2@mine.example>\r\n";

// A reply is found from In-Reply-To, or from a folded References field where the latest of our
// mails named wins (m3, day 5, over m1, day 1). "Auto-Submitted: no", a vacation subject alone and
// "Precedence: list" still count as a person. Auto-Submitted other than no, X-Autoreply,
// X-Autorespond, Precedence bulk or auto_reply in any case, and an empty Return-Path make an
// automatic reply. Mail naming no mail in the index gives nothing, even from our own domain. A
// "failed" report bounces, and a "delayed" one gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Messages, Classify,
    testing::Values(
        Case{"ReplyByInReplyTo",
             kAnswersM2 + "Subject: Re: Link exchange?\r\n",
             {},
             FindingKind::Reply,
             u"<m2@mine.example>"_s,
             u"Reply from b@partner.example"_s},
        Case{"ReplyByFoldedReferencesTheLatestOfOursCounts",
             kFrom + "In-Reply-To: <theirs@partner.example>\r\n"
                     "References: <m1@mine.example>\r\n <theirs@partner.example>\r\n"
                     "\t<m3@mine.example>\r\n",
             {},
             FindingKind::Reply,
             u"<m3@mine.example>"_s},
        Case{"AutoSubmittedNoIsAPerson",
             kAnswersM2 + "Auto-Submitted: no\r\n",
             {},
             FindingKind::Reply,
             u"<m2@mine.example>"_s},
        Case{"AVacationSubjectAloneIsAPerson",
             kAnswersM2 + "Subject: Out of office: Re: Link exchange?\r\n",
             {},
             FindingKind::Reply,
             u"<m2@mine.example>"_s},
        Case{"PrecedenceListIsAPerson",
             kAnswersM2 + "Precedence: list\r\n",
             {},
             FindingKind::Reply,
             u"<m2@mine.example>"_s},
        Case{"AutoSubmitted",
             kAnswersM2 + "Auto-Submitted: auto-replied; owner-email=b@x\r\n",
             {},
             FindingKind::AutomaticReply,
             u"<m2@mine.example>"_s,
             u"Automatic reply from b@partner.example (Auto-Submitted: auto-replied)"_s},
        Case{"XAutoreply",
             kAnswersM2 + "X-Autoreply: yes\r\n",
             {},
             FindingKind::AutomaticReply,
             u"<m2@mine.example>"_s},
        Case{"XAutorespond",
             kAnswersM2 + "X-Autorespond: vacation\r\n",
             {},
             FindingKind::AutomaticReply,
             u"<m2@mine.example>"_s},
        Case{"PrecedenceBulk",
             kAnswersM2 + "Precedence: Bulk\r\n",
             {},
             FindingKind::AutomaticReply,
             u"<m2@mine.example>"_s},
        Case{"PrecedenceAutoReply",
             kAnswersM2 + "Precedence: auto_reply\r\n",
             {},
             FindingKind::AutomaticReply,
             u"<m2@mine.example>"_s},
        Case{"EmptyReturnPath",
             "Return-Path: <>\r\n" + kAnswersM2,
             {},
             FindingKind::AutomaticReply,
             u"<m2@mine.example>"_s},
        Case{"UnrelatedMail", kFrom + "Subject: Our newsletter\r\n"},
        Case{"AnAnswerToAnotherMail", kFrom + "In-Reply-To: <m2@elsewhere.example>\r\n"},
        Case{"AutomaticReplyToAnotherMail",
             kFrom + "In-Reply-To: <other@mine.example>\r\nAuto-Submitted: auto-replied\r\n"},
        Case{"BounceByReturnedMessageId",
             HeaderOf(Dsn("failed", "b@partner.example", "<m2@mine.example>")),
             Dsn("failed", "b@partner.example", "<m2@mine.example>"), FindingKind::Bounce,
             u"<m2@mine.example>"_s,
             u"Delivery to b@partner.example failed: 550 5.1.1 <b@partner.example>: Recipient "
             u"address rejected: User unknown"_s},
        Case{"BounceByFailedRecipientTakesTheLatestMailToIt",
             HeaderOf(Dsn("failed", "A@partner.example", {})),
             Dsn("failed", "A@partner.example", {}), FindingKind::Bounce, u"<m3@mine.example>"_s},
        Case{"BounceOfAMailNotOurs", HeaderOf(Dsn("failed", "c@elsewhere.example", "<x@y>")),
             Dsn("failed", "c@elsewhere.example", "<x@y>")},
        Case{"DelayedIsNoBounce",
             HeaderOf(Dsn("delayed", "b@partner.example", "<m2@mine.example>")),
             Dsn("delayed", "b@partner.example", "<m2@mine.example>")}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// "14:30 +0100" is 13:30 UTC. A Date that cannot be read gives way to the arrival time.
TEST(Classify, DateIsTheMessagesOwnOrWhenItArrived) {
    const std::optional<MailboxFinding> dated = ClassifyMessage(
        kAnswersM2 + "Date: Tue, 15 Dec 2026 14:30:00 +0100\r\n", {}, Ours(), kReceived);
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->date.toUTC(), QDateTime(QDate(2026, 12, 15), QTime(13, 30), QTimeZone::utc()));
    const std::optional<MailboxFinding> undated =
        ClassifyMessage(kAnswersM2 + "Date: sometime soon\r\n", {}, Ours(), kReceived);
    ASSERT_TRUE(undated);
    EXPECT_EQ(undated->date, kReceived);
}

// The type and its parameters are matched whatever their case, order or quoting. Only report-type
// delivery-status counts: a disposition notification does not, and neither does multipart/mixed.
TEST(IsDeliveryReport, OnlyAMultipartReportOfDeliveryStatus) {
    EXPECT_TRUE(IsDeliveryReport(HeaderOf(Dsn("failed", "a@b", {}))));
    EXPECT_TRUE(IsDeliveryReport("content-type: Multipart/Report; boundary=x; "
                                 "report-type=\"delivery-status\"\r\n"));
    EXPECT_FALSE(IsDeliveryReport("Content-Type: multipart/report; "
                                  "report-type=disposition-notification\r\n"));
    EXPECT_FALSE(IsDeliveryReport("Content-Type: multipart/mixed; boundary=x\r\n"));
}

} // namespace
