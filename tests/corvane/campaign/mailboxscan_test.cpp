// Reading a real inbox (Dovecot on loopback): the login only over TLS, and a scan that
// finds replies, automatic replies and bounces to our mails, reads only what is new, and
// reads everything again when the inbox was renumbered. And a server that misbehaves on
// purpose: what it sends without end is cut off with a plain error.
#include "corvane/campaign/mailboxscan.h"
#include "qtprinters.h"
#include "support/hostileimapserver.h"
#include "support/imapserver.h"
#include "support/smtpserver.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// The time the scans are run at; our mails in Ours() are dated back from it.
const QDateTime kNow(QDate(2026, 12, 20), QTime(8, 0), QTimeZone::utc());

// Builds a curl-style pin: "sha256//" followed by the base64 SHA-256 of the DER public key of the
// first certificate in the test certificate's file. If no certificate can be read, the pin is
// empty.
QByteArray TestCertificatePin() {
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(TestCertificate::Get().certificate);
    if (certificates.isEmpty())
        return {};
    return "sha256//" + QCryptographicHash::hash(certificates.first().publicKey().toDer(),
                                                 QCryptographicHash::Sha256)
                            .toBase64();
}

// Settings for a test server on loopback that accept its self-signed certificate and pin its key,
// with timeouts that tests lengthen or shorten where they need to.
ImapServer Loopback(quint16 port) {
    ImapServer server;
    server.host = u"127.0.0.1"_s;
    server.port = port;
    server.user = u"tester"_s;
    server.password = u"secret"_s;
    server.allowSelfSigned = true;
    server.pinnedPublicKey = TestCertificatePin();
    server.connectTimeout = std::chrono::seconds(10);
    server.replyTimeout = std::chrono::seconds(10);
    server.totalTimeout = std::chrono::seconds(30);
    return server;
}

MailboxRead ReadAll(const ImapServer& server) {
    // Reads from the default position, asks only for MESSAGE-ID, and gives a callback that answers
    // false for every header it is handed.
    return ImapClient(server).ReadNew({}, {"MESSAGE-ID"}, [](const QByteArray&) { return false; });
}

struct LoginCase {
    const char* name;
    void (*change)(ImapServer&);
    // Only the start of the read's error is compared with it.
    QString error; // empty: the inbox is read
};

// The case's name, for test names that stay the same from build to build.
void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << c.name;
}

class Login : public testing::TestWithParam<LoginCase> {};

TEST_P(Login, OnlyOverTlsWithTheAcceptedCertificate) {
    ImapTestServer dovecot;
    // Only MESSAGE-ID is asked for, so the header comes back as that one field and the blank line,
    // without the Subject.
    dovecot.Deliver("Message-ID: <hello@partner.example>\r\nSubject: hi\r\n\r\nHi\r\n");
    ImapServer server = Loopback(dovecot.port());
    GetParam().change(server);
    const MailboxRead read = ReadAll(server);
    if (GetParam().error.isEmpty()) {
        ASSERT_EQ(read.error, QString());
        ASSERT_EQ(read.mails.size(), 1u);
        EXPECT_EQ(read.mails[0].header, "Message-ID: <hello@partner.example>\r\n\r\n");
    } else {
        EXPECT_TRUE(read.error.startsWith(GetParam().error)) << read.error.toStdString();
        EXPECT_TRUE(read.mails.empty());
    }
}

// With the key pinned, or with no pin at all, the self-signed certificate is accepted because
// allowSelfSigned is set. Refusing self-signed certificates, a pin the key does not match, and a
// wrong password each fail before the inbox is read.
INSTANTIATE_TEST_SUITE_P(
    StartTls, Login,
    testing::Values(
        LoginCase{"PinnedSelfSigned", [](ImapServer&) {}, {}},
        LoginCase{"SelfSignedWithoutPin", [](ImapServer& s) { s.pinnedPublicKey.clear(); }, {}},
        LoginCase{"SelfSignedNotAccepted", [](ImapServer& s) { s.allowSelfSigned = false; },
                  u"The certificate of the IMAP server 127.0.0.1"_s},
        LoginCase{"AnotherPin",
                  [](ImapServer& s) {
                      s.pinnedPublicKey = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
                  },
                  u"The IMAP server 127.0.0.1"_s},
        LoginCase{"WrongPassword", [](ImapServer& s) { s.password = u"wrong"_s; },
                  u"The IMAP server 127.0.0.1"_s}),
    [](const testing::TestParamInfo<LoginCase>& param) { return std::string(param.param.name); });

// The test server is started with TLS from the first byte on port 993. The test is skipped where
// it cannot be started on that port.
TEST(ImapLogin, TlsFromTheFirstByteOnPort993) {
    std::unique_ptr<ImapTestServer> dovecot;
    try {
        dovecot = std::make_unique<ImapTestServer>(ImapTestServer::Options{.implicitTlsPort = 993});
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << "port 993 is not available here: " << e.what();
    }
    const MailboxRead read = ReadAll(Loopback(993));
    EXPECT_EQ(read.error, QString());
    // Both parts of the server's log are needed: a PLAIN login from loopback, made over a TLS
    // session.
    EXPECT_TRUE(dovecot->Log().contains(u"method=PLAIN, rip=127.0.0.1, lip=127.0.0.1, mpid="_s) &&
                dovecot->Log().contains(u", TLS, session"_s))
        << dovecot->Log().toStdString();
}

// The program refuses to log in when no TLS is offered, so the server's log never shows the user
// name.
TEST(ImapLogin, NoLoginToAServerWithoutTls) {
    ImapTestServer dovecot(ImapTestServer::Options{.tls = false});
    const MailboxRead read = ReadAll(Loopback(dovecot.port()));
    EXPECT_EQ(read.error,
              u"The IMAP server 127.0.0.1 (port %1) offers no encrypted connection (TLS), so your "
              u"user name and password were not sent to it. Use a port on which the server offers "
              u"TLS (993, or 143 with STARTTLS)."_s.arg(dovecot.port()));
    EXPECT_FALSE(dovecot.Log().contains(u"user=<tester>"_s)) << dovecot.Log().toStdString();
}

// mode tells the hostile server how to misbehave. totalSeconds becomes the time-out for the whole
// read.
struct HostileCase {
    const char* name;
    QByteArray mode;
    QString error; // how it starts; "%1": the server, "host (port n)"; empty: the inbox is read
    int totalSeconds = 120;
};

// The case's name, for test names that stay the same from build to build.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileServer : public testing::TestWithParam<HostileCase> {};

// The time-out for any one answer is long, so only the limits of size and of the whole read
// can end these; the whole read is given time to spare where the size must end it.
TEST_P(HostileServer, EndsTheReadWithAPlainError) {
    HostileImapServer hostile(GetParam().mode);
    ImapServer server = Loopback(hostile.port());
    server.replyTimeout = std::chrono::seconds(240);
    server.totalTimeout = std::chrono::seconds(GetParam().totalSeconds);
    // At the limit, the literal is taken whole, as a header of exactly kLongestText bytes.
    const MailboxRead read = ReadAll(server);
    if (GetParam().error.isEmpty()) {
        ASSERT_EQ(read.error, QString());
        ASSERT_EQ(read.mails.size(), 1u);
        EXPECT_EQ(read.mails[0].uid, 1u);
        EXPECT_EQ(read.mails[0].header.size(), ImapClient::kLongestText);
        return;
    }
    EXPECT_TRUE(
        read.error.startsWith(GetParam().error.arg(u"127.0.0.1 (port %1)"_s.arg(hostile.port()))))
        << read.error.toStdString();
    EXPECT_TRUE(read.mails.empty());
}

// ReadEach hands each mail to the callback instead of keeping it in read.mails. The mails of the
// first request, uids 1 to 200, are handed over before the second request is refused.
TEST(ImapRead, EachRequestsMessagesAreHandedOverBeforeTheNextIsAskedFor) {
    HostileImapServer hostile("second-refused");
    std::vector<quint32> handedOver;
    const MailboxRead read = ImapClient(Loopback(hostile.port()))
                                 .ReadEach(
                                     {}, {"MESSAGE-ID"}, [](const QByteArray&) { return false; },
                                     [&](FetchedMail&& mail) { handedOver.push_back(mail.uid); });
    EXPECT_TRUE(read.error.contains(u"refused to send the messages' headers: "_s))
        << read.error.toStdString();
    EXPECT_TRUE(read.mails.empty());
    ASSERT_EQ(handedOver.size(), 200u) << "the first request's messages, then the refusal";
    EXPECT_EQ(handedOver.front(), 1u);
    EXPECT_EQ(handedOver.back(), 200u);
}

// kLongestText is 262144, as the error texts show, so a literal of 262144 bytes is read and one of
// 262145 is refused. A message the client did not ask for is still taken. An announced size of
// 99999999999, endless answers over 64 MB, and a trickle past the 3-second whole-read limit each
// end the read. For the endless greeting only the start of the message is fixed.
INSTANTIATE_TEST_SUITE_P(
    Misbehaving, HostileServer,
    testing::Values(
        HostileCase{
            "LiteralAtTheLimit", "literal:" + QByteArray::number(ImapClient::kLongestText), {}},
        HostileCase{
            "MessageNotAskedFor", "uninvited:" + QByteArray::number(ImapClient::kLongestText), {}},
        HostileCase{"LiteralOverTheLimit",
                    "literal:" + QByteArray::number(ImapClient::kLongestText + 1),
                    u"The IMAP server %1 announced a part of a message of 262145 bytes, more than "
                    u"the program asks for (at most 262144 bytes), so the mailbox was not read."_s},
        HostileCase{"HugeLiteralAnnounced", "literal:99999999999",
                    u"The IMAP server %1 announced a part of a message of 99999999999 bytes, "
                    u"more than the program asks for (at most 262144 bytes), so the mailbox was "
                    u"not read."_s},
        HostileCase{"EndlessFetch", "endless-fetch",
                    u"The IMAP server %1 sent more than 64 MB in one answer, more than the mail "
                    u"the program asks for can fill, so the mailbox was not read."_s},
        HostileCase{"EndlessLine", "endless-search",
                    u"The IMAP server %1 sent more than 64 MB in one answer, more than the mail "
                    u"the program asks for can fill, so the mailbox was not read."_s},
        HostileCase{"Trickle", "trickle",
                    u"The IMAP server %1 did not send the mailbox within 3 seconds, so it was "
                    u"not read."_s,
                    3},
        // Before the login, curl reads the server and keeps no more than its own limit.
        HostileCase{"EndlessGreeting", "endless-greeting",
                    u"Reading the mailbox on the IMAP server %1 failed: "_s}),
    [](const testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

// Our mails: <m1@mine.example> and a follow-up <m3@mine.example> to a@, <m2@mine.example>
// to b@, <m4@mine.example> to c@.
SentMailIndex Ours() {
    // Each entry is a Message-ID, the address it went to and when it was sent. a@ got m1 ten days
    // ago and m3 three days ago.
    SentMailIndex ours;
    ours.Add(u"<m1@mine.example>"_s, u"a@partner.example"_s, kNow.addDays(-10));
    ours.Add(u"<m2@mine.example>"_s, u"b@partner.example"_s, kNow.addDays(-10));
    ours.Add(u"<m3@mine.example>"_s, u"a@partner.example"_s, kNow.addDays(-3));
    ours.Add(u"<m4@mine.example>"_s, u"c@partner.example"_s, kNow.addDays(-10));
    return ours;
}

// Answers m3 and names both of a's mails in References.
const QByteArray kReply = "From: Ann <a@partner.example>\r\n"
                          "Date: Fri, 18 Dec 2026 10:00:00 +0000\r\n"
                          "Subject: Re: Link exchange?\r\n"
                          "Message-ID: <r1@partner.example>\r\n"
                          "In-Reply-To: <m3@mine.example>\r\n"
                          "References: <m1@mine.example> <m3@mine.example>\r\n"
                          "\r\nYes, gladly.\r\n";
// An automatic reply to m2, marked by Auto-Submitted.
const QByteArray kAutomaticReply = "From: b@partner.example\r\n"
                                   "Date: Sat, 19 Dec 2026 07:00:00 +0000\r\n"
                                   "Subject: Out of office\r\n"
                                   "Auto-Submitted: auto-replied\r\n"
                                   "In-Reply-To: <m2@mine.example>\r\n"
                                   "\r\nBack in January.\r\n";
// A bounce of m4 to c@ whose returned message comes as message/rfc822, with its body.
const QByteArray kBounce =
    "From: MAILER-DAEMON@mx.partner.example\r\n"
    "Date: Thu, 17 Dec 2026 09:00:00 +0000\r\n"
    "Subject: Undelivered Mail Returned to Sender\r\n"
    "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b1\"\r\n"
    "\r\n--b1\r\nContent-Type: text/plain\r\n\r\nI'm sorry.\r\n"
    "--b1\r\nContent-Type: message/delivery-status\r\n\r\n"
    "Reporting-MTA: dns; mx.partner.example\r\n\r\n"
    "Final-Recipient: rfc822; c@partner.example\r\nAction: failed\r\nStatus: 5.1.1\r\n"
    "Diagnostic-Code: smtp; 550 5.1.1 mailbox unknown\r\n"
    "--b1\r\nContent-Type: message/rfc822\r\n\r\n"
    "From: me@mine.example\r\nMessage-ID: <m4@mine.example>\r\nSubject: Link exchange?\r\n\r\n"
    "Hello\r\n--b1--\r\n";
const QByteArray kUnrelated = "From: news@shop.example\r\nSubject: Offers\r\n"
                              "Message-ID: <n1@shop.example>\r\n\r\nBuy now.\r\n";

// The message and kind of each finding, in the order the scan reports them.
std::vector<std::pair<QString, FindingKind>> Kinds(const MailboxScan& scan) {
    std::vector<std::pair<QString, FindingKind>> kinds;
    for (const MailboxFinding& finding : scan.findings)
        kinds.emplace_back(finding.messageId, finding.kind);
    return kinds;
}

TEST(ScanMailbox, FindsAnswersToOurMailsAndReadsOnlyWhatIsNew) {
    ImapTestServer dovecot;
    // Delivered in this order, the messages get uids 1 to 4. The unrelated first message gives no
    // finding, and the findings follow uid order.
    for (const QByteArray& message : {kUnrelated, kReply, kAutomaticReply, kBounce})
        dovecot.Deliver(message);
    const ImapServer server = Loopback(dovecot.port());

    const MailboxScan first = ScanMailbox(server, {}, Ours(), kNow);
    ASSERT_EQ(first.error, QString());
    using Found = std::vector<std::pair<QString, FindingKind>>;
    EXPECT_EQ(Kinds(first), (Found{{u"<m3@mine.example>"_s, FindingKind::Reply},
                                   {u"<m2@mine.example>"_s, FindingKind::AutomaticReply},
                                   {u"<m4@mine.example>"_s, FindingKind::Bounce}}));
    ASSERT_EQ(first.findings.size(), 3u);
    // A finding is dated by the message's own Date, 18 Dec at 10:00 UTC.
    EXPECT_EQ(first.findings[0].date,
              QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(first.findings[2].reason,
              u"Delivery to c@partner.example failed: 550 5.1.1 mailbox unknown"_s);
    EXPECT_NE(first.position.uidValidity, 0u);
    // lastUid is the highest uid read, 4, the bounce.
    EXPECT_EQ(first.position.lastUid, 4u);

    // Scanning from that position finds nothing new and leaves the position as it was.
    const MailboxScan nothingNew = ScanMailbox(server, first.position, Ours(), kNow);
    EXPECT_EQ(nothingNew.error, QString());
    EXPECT_TRUE(nothingNew.findings.empty());
    EXPECT_EQ(nothingNew.position, first.position);

    // A second reply, with its own Message-ID, that answers m2 instead of m3.
    QByteArray later = kReply;
    later.replace("<r1@partner.example>", "<r2@partner.example>")
        .replace("In-Reply-To: <m3@mine.example>", "In-Reply-To: <m2@mine.example>");
    dovecot.Deliver(later);
    const MailboxScan second = ScanMailbox(server, first.position, Ours(), kNow);
    // Only uid 5 is read, and it gives one reply to m2.
    EXPECT_EQ(Kinds(second), (Found{{u"<m2@mine.example>"_s, FindingKind::Reply}}));
    EXPECT_EQ(second.position.lastUid, 5u);

    // A renumbered inbox (another UIDVALIDITY) is read whole again.
    dovecot.RenumberInbox();
    // After renumbering, all five messages are read again and give four findings: m2 now has both
    // an automatic reply and a reply, since these are kinds of their own.
    const MailboxScan again = ScanMailbox(server, second.position, Ours(), kNow);
    ASSERT_EQ(again.error, QString());
    EXPECT_NE(again.position.uidValidity, second.position.uidValidity);
    EXPECT_EQ(again.findings.size(), 4u);
}

TEST(ScanMailbox, KeepsTheFirstAnswerOfEachKindToEachMailOnly) {
    ImapTestServer dovecot;
    // The same reply to m3 again, a day later and with a new Message-ID.
    QByteArray again = kReply;
    again.replace("<r1@partner.example>", "<r2@partner.example>")
        .replace("Fri, 18 Dec 2026 10:00", "Sat, 19 Dec 2026 11:00");
    for (const QByteArray& message : {kReply, kAutomaticReply, again, kAutomaticReply})
        dovecot.Deliver(message);
    const MailboxScan scan = ScanMailbox(Loopback(dovecot.port()), {}, Ours(), kNow);
    ASSERT_EQ(scan.error, QString());
    using Found = std::vector<std::pair<QString, FindingKind>>;
    // The later reply to m3 and the second automatic reply to m2 are dropped, so two findings
    // remain.
    EXPECT_EQ(Kinds(scan), (Found{{u"<m3@mine.example>"_s, FindingKind::Reply},
                                  {u"<m2@mine.example>"_s, FindingKind::AutomaticReply}}));
    ASSERT_FALSE(scan.findings.empty());
    // The kept reply is the first one, dated 18 Dec, not the one of the 19th.
    EXPECT_EQ(scan.findings[0].date,
              QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone::utc()));
    // The dropped messages were still read, so the position moves past all four.
    EXPECT_EQ(scan.position.lastUid, 4u);
}

TEST(ScanMailbox, AFailedScanKeepsThePosition) {
    ImapTestServer dovecot;
    ImapServer server = Loopback(dovecot.port());
    server.password = u"wrong"_s;
    // A position from an earlier scan, which a failed scan must give back as it was.
    const MailboxPosition since{7, 42};
    const MailboxScan scan = ScanMailbox(server, since, Ours(), kNow);
    // A wrong password gives this error with the server and port.
    EXPECT_EQ(scan.error, u"The IMAP server 127.0.0.1 (port %1) refused the user name or "
                          u"password."_s.arg(dovecot.port()));
    EXPECT_EQ(scan.position, since);
}

} // namespace
