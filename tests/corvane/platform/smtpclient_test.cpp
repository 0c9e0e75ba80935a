// The SMTP client against a real SMTP server (aiosmtpd) on loopback: the message as a mail
// reader decodes it, TLS and login, refusals, a missing, a silent and an endless server,
// cancelling, the addresses it sends to, a run of messages over one session; and the
// composed message's headers.
#include "corvane/platform/mailaddress.h"
#include "corvane/platform/smtpclient.h"
#include "qtprinters.h"
#include "support/smtpserver.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QTcpServer>
#include <QTimeZone>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

const MailMessage kMessage{u"Jörg Müller"_s, u"joerg@mine.example"_s,
                           u"webmaster@partner.example"_s,
                           u"Grüße von <<nobody>>: a link exchange?"_s,
                           u"Hallo,\n\nwir würden gern verlinken.\n.single dot line\nJörg"_s};

SmtpServer Loopback(quint16 port) {
    SmtpServer server;
    server.host = u"127.0.0.1"_s;
    server.port = port;
    server.connectTimeout = std::chrono::seconds(10);
    server.replyTimeout = std::chrono::seconds(10);
    server.totalTimeout = std::chrono::seconds(30);
    return server;
}

TEST(ComposeMail, HeadersAndBodyAsTheStandardsWantThem) {
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 5, 7), QTimeZone::utc());
    const ComposedMail mail = ComposeMail(kMessage, now);
    ASSERT_TRUE(mail.error.isEmpty()) << mail.error.toStdString();
    const QString text = QString::fromLatin1(mail.text);
    EXPECT_TRUE(text.startsWith(u"Date: 13 Dec 2026 09:05:07 +0000\r\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\r\nMessage-ID: <"_s));
    EXPECT_TRUE(text.contains(u"@mine.example>\r\n"_s));
    EXPECT_TRUE(text.contains(u"\r\nFrom: =?UTF-8?B?"_s)) << "a non-ASCII sender name is encoded";
    EXPECT_TRUE(text.contains(u"?= <joerg@mine.example>\r\n"_s));
    EXPECT_TRUE(text.contains(u"\r\nTo: <webmaster@partner.example>\r\n"_s));
    EXPECT_TRUE(text.contains(u"\r\nSubject: =?UTF-8?B?"_s));
    EXPECT_TRUE(text.contains(u"\r\nContent-Type: text/plain; charset=UTF-8\r\n"_s));
    EXPECT_TRUE(text.endsWith(u"\r\nJ=C3=B6rg\r\n"_s)) << text.toStdString();
    // Every line ends in CR LF, and none is longer than a mail line may be.
    for (const QByteArray& line : mail.text.split('\n')) {
        EXPECT_LE(line.size(), 78);
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith('\r'));
        }
    }
}

TEST(ComposeMail, AsciiTextStaysReadableAndQuotesAreEscaped) {
    const ComposedMail mail =
        ComposeMail({u"Ann \"the\" Smith"_s, u"ann@a.example"_s, u"b@b.example"_s, u"Hello there"_s,
                     QString(100, u'x') + u" =end "_s},
                    QDateTime::currentDateTime());
    const QString text = QString::fromLatin1(mail.text);
    EXPECT_TRUE(text.contains(u"\r\nFrom: \"Ann \\\"the\\\" Smith\" <ann@a.example>\r\n"_s));
    EXPECT_TRUE(text.contains(u"\r\nSubject: Hello there\r\n"_s));
    // A long line is broken softly; "=" and a trailing space are encoded.
    EXPECT_TRUE(text.contains(u"=\r\n"_s));
    EXPECT_TRUE(text.endsWith(u" =3Dend=20\r\n"_s)) << text.toStdString();
}

TEST(ComposeMail, RefusesLineBreaksInHeaderValues) {
    struct Case {
        MailMessage message;
        QString field;
    };
    const Case cases[] = {
        {{u"Ann\r\nBcc: x@y.example"_s, u"a@a.example"_s, u"b@b.example"_s, u"s"_s, {}},
         u"sender name"_s},
        {{u"Ann"_s, u"a@a.example\n"_s, u"b@b.example"_s, u"s"_s, {}}, u"sender address"_s},
        {{u"Ann"_s, u"a@a.example"_s, u"b@b.example\rRCPT TO:<c@c.example>"_s, u"s"_s, {}},
         u"recipient address"_s},
        {{u"Ann"_s, u"a@a.example"_s, u"b@b.example"_s, u"line\nBcc: all@x.example"_s, {}},
         u"subject"_s},
    };
    for (const Case& c : cases) {
        const ComposedMail mail = ComposeMail(c.message, QDateTime::currentDateTime());
        EXPECT_TRUE(mail.text.isEmpty()) << c.field.toStdString();
        EXPECT_EQ(mail.error,
                  u"The %1 holds a line break, which a mail header cannot carry."_s.arg(c.field));
    }
}

TEST(SmtpClient, DeliversThePlainMessageAsAMailReaderReadsIt) {
    SmtpTestServer server({});
    EXPECT_EQ(SmtpClient(Loopback(server.port())).Send(kMessage), QString());
    const QList<QJsonObject> messages = server.Events(u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject& got = messages.front();
    EXPECT_EQ(got[u"mail_from"_s].toString(), u"joerg@mine.example"_s);
    EXPECT_EQ(got[u"rcpt_tos"_s].toArray().at(0).toString(), u"webmaster@partner.example"_s);
    EXPECT_EQ(got[u"subject"_s].toString(), kMessage.subject);
    EXPECT_EQ(got[u"from_name"_s].toString(), u"Jörg Müller"_s);
    EXPECT_EQ(got[u"to"_s].toString(), u"webmaster@partner.example"_s);
    EXPECT_EQ(got[u"content_type"_s].toString(), u"text/plain"_s);
    EXPECT_EQ(got[u"charset"_s].toString(), u"utf-8"_s);
    EXPECT_FALSE(got[u"date"_s].toString().isEmpty());
    EXPECT_FALSE(got[u"message_id"_s].toString().isEmpty());
    EXPECT_EQ(got[u"body"_s].toString().replace(u"\r\n"_s, u"\n"_s),
              u"Hallo,\n\nwir würden gern verlinken.\n.single dot line\nJörg\n"_s);
    EXPECT_FALSE(got[u"tls"_s].toBool());
}

TEST(SmtpClient, AFollowUpArrivesWithOurMessageIdInTheThreadOfTheEarlierOnes) {
    SmtpTestServer server({});
    MailMessage followUp = kMessage;
    followUp.messageId = u"<third@mine.example>"_s;
    followUp.inReplyTo = u"<first@mine.example>"_s;
    followUp.references = {u"<first@mine.example>"_s,
                           u"<second.0123456789.0123456789@mine.example>"_s, u"<x@mine.example>"_s};
    EXPECT_EQ(SmtpClient(Loopback(server.port())).Send(followUp), QString());
    const QList<QJsonObject> messages = server.Events(u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject& got = messages.front();
    EXPECT_EQ(got[u"message_id"_s].toString(), followUp.messageId);
    EXPECT_EQ(got[u"in_reply_to"_s].toString(), followUp.inReplyTo);
    QStringList references;
    for (const QJsonValue& id : got[u"references"_s].toArray())
        references << id.toString();
    EXPECT_EQ(references, followUp.references);
    EXPECT_EQ(got[u"subject"_s].toString(), kMessage.subject);
}

TEST(ComposeMail, AFirstMessageHasNoThreadHeadersAndAMadeUpIdOfTheSendersDomain) {
    const ComposedMail mail = ComposeMail(kMessage, QDateTime::currentDateTime());
    const QString text = QString::fromLatin1(mail.text);
    EXPECT_FALSE(text.contains(u"In-Reply-To:"_s));
    EXPECT_FALSE(text.contains(u"References:"_s));
    const QString id = NewMessageId(u"ann@Mine.Example"_s);
    EXPECT_TRUE(id.startsWith(u'<') && id.endsWith(u"@mine.example>"_s)) << id.toStdString();
    EXPECT_NE(id, NewMessageId(u"ann@mine.example"_s));
}

TEST(ComposeMail, RefusesAMessageIdThatIsNotOne) {
    struct Case {
        QString field;
        QString id;
    };
    const Case cases[] = {
        {u"Message-ID"_s, u"no-brackets@mine.example"_s},
        {u"Message-ID"_s, u"<no-at-sign>"_s},
        {u"In-Reply-To"_s, u"<a@b>\r\nBcc: all@x.example"_s},
        {u"In-Reply-To"_s, u"<two@b> <ids@b>"_s},
        {u"References"_s, u"<@b>"_s},
        {u"References"_s, u"<ü@b.example>"_s},
    };
    for (const Case& c : cases) {
        MailMessage message = kMessage;
        if (c.field == u"Message-ID"_s)
            message.messageId = c.id;
        else if (c.field == u"In-Reply-To"_s)
            message.inReplyTo = c.id;
        else
            message.references = {u"<fine@mine.example>"_s, c.id};
        const ComposedMail mail = ComposeMail(message, QDateTime::currentDateTime());
        EXPECT_TRUE(mail.text.isEmpty()) << c.id.toStdString();
        EXPECT_TRUE(mail.error.startsWith(u"The "_s + c.field + u" “"_s))
            << mail.error.toStdString();
    }
}

TEST(SmtpClient, LogsInOverStartTlsWithTheAllowedSelfSignedCertificate) {
    SmtpTestServer server({.startTls = true, .user = u"mailer"_s, .password = u"s3cret pass"_s});
    SmtpServer settings = Loopback(server.port());
    settings.user = u"mailer"_s;
    settings.password = u"s3cret pass"_s;
    settings.allowSelfSigned = true;
    EXPECT_EQ(SmtpClient(settings).Send(kMessage), QString());
    const QList<QJsonObject> logins = server.Events(u"auth"_s);
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins.front()[u"success"_s].toBool());
    EXPECT_TRUE(logins.front()[u"tls"_s].toBool());
    const QList<QJsonObject> messages = server.Events(u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front()[u"tls"_s].toBool());
    EXPECT_EQ(messages.front()[u"login"_s].toString(), u"mailer"_s);
}

TEST(SmtpClient, UsesStartTlsWheneverOfferedAndVerifiesTheCertificate) {
    SmtpTestServer server({.startTls = true});
    // Without the exception the self-signed certificate is refused: nothing is sent.
    const QString refused = SmtpClient(Loopback(server.port())).Send(kMessage);
    EXPECT_TRUE(refused.startsWith(u"The certificate of the mail server 127.0.0.1 (port %1) could "
                                   u"not be verified"_s.arg(server.port())))
        << refused.toStdString();
    EXPECT_TRUE(server.Events(u"message"_s).isEmpty());

    SmtpServer allowed = Loopback(server.port());
    allowed.allowSelfSigned = true;
    EXPECT_EQ(SmtpClient(allowed).Send(kMessage), QString());
    const QList<QJsonObject> messages = server.Events(u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front()[u"tls"_s].toBool()) << "upgraded without a login as well";
}

TEST(SmtpClient, SendsNoPasswordToAServerWithoutTls) {
    SmtpTestServer server({.user = u"mailer"_s, .password = u"s3cret"_s});
    SmtpServer settings = Loopback(server.port());
    settings.user = u"mailer"_s;
    settings.password = u"s3cret"_s;
    const QString error = SmtpClient(settings).Send(kMessage);
    EXPECT_EQ(error, u"The mail server 127.0.0.1 (port %1) offers no encrypted connection (TLS), "
                     u"so your user name and password were not sent to it. Use a port on which the "
                     u"server offers TLS (often 587 with STARTTLS, or 465), or clear the user name "
                     u"to send without logging in."_s.arg(server.port()));
    EXPECT_TRUE(server.Events(u"auth"_s).isEmpty());
    EXPECT_TRUE(server.Events(u"message"_s).isEmpty());
}

TEST(SmtpClient, ShowsTheServersReplyWhenItRefuses) {
    SmtpTestServer server({.startTls = true,
                           .user = u"mailer"_s,
                           .password = u"right"_s,
                           .refuse = {u"webmaster@partner.example"_s}});
    SmtpServer settings = Loopback(server.port());
    settings.allowSelfSigned = true;
    settings.user = u"mailer"_s;

    settings.password = u"wrong"_s;
    const QString badLogin = SmtpClient(settings).Send(kMessage);
    EXPECT_TRUE(badLogin.startsWith(u"The mail server 127.0.0.1 (port %1) refused the user name or "
                                    u"password. The server replied: 535"_s.arg(server.port())))
        << badLogin.toStdString();

    settings.password = u"right"_s;
    EXPECT_EQ(
        SmtpClient(settings).Send(kMessage),
        u"The mail server 127.0.0.1 (port %1) refused the message. The server replied: 550 "
        u"5.1.1 <webmaster@partner.example>: Recipient address rejected: no such user here"_s.arg(
            server.port()));
    EXPECT_TRUE(server.Events(u"message"_s).isEmpty());
}

TEST(SmtpClient, TellsWhenTheServerIsNotThereOrNeverAnswers) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QString missing = SmtpClient(Loopback(closedPort)).Send(kMessage);
    EXPECT_EQ(missing,
              u"The mail server 127.0.0.1 (port %1) could not be reached."_s.arg(closedPort));

    SmtpTestServer silent({.silent = true});
    SmtpServer settings = Loopback(silent.port());
    settings.replyTimeout = std::chrono::seconds(1);
    EXPECT_EQ(SmtpClient(settings).Send(kMessage),
              u"The mail server 127.0.0.1 (port %1) did not answer in time."_s.arg(silent.port()));
    EXPECT_EQ(silent.Events(u"connection"_s).size(), 1);

    SmtpServer unnamed = Loopback(25);
    unnamed.host = u"no-such-host.invalid"_s;
    EXPECT_EQ(SmtpClient(unnamed).Send(kMessage),
              u"The mail server no-such-host.invalid could not be found."_s);
}

TEST(SmtpClient, ImplicitTlsOnPort465) {
    SmtpTestServer::Options options{.implicitTls = true, .port = 465};
    std::unique_ptr<SmtpTestServer> server;
    try {
        server = std::make_unique<SmtpTestServer>(options);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "port 465 is not available here: " << e.what();
    }
    SmtpServer settings = Loopback(465);
    settings.allowSelfSigned = true;
    EXPECT_EQ(SmtpClient(settings).Send(kMessage), QString());
    const QList<QJsonObject> messages = server->Events(u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front()[u"tls"_s].toBool());
}

TEST(MailAddress, AcceptsExactlyOneMailboxWithItsDomainInAscii) {
    struct Case {
        QString text;
        QString sent;   // empty: refused
        QString reason; // the end of the refusal
        bool smtpUtf8 = false;
    };
    const Case cases[] = {
        {u"webmaster@partner.example"_s, u"webmaster@partner.example"_s, {}},
        {u"  info@them.example "_s, u"info@them.example"_s, {}},
        {u"info@Bücher.example"_s, u"info@xn--bcher-kva.example"_s, {}},
        {u"jörg@mine.example"_s, u"jörg@mine.example"_s, {}, true},
        {u"a>, <evil@x.example>"_s, {}, u"it holds the character “>”."_s},
        {u"a@b.example, c@d.example"_s, {}, u"it holds the character “,”."_s},
        {u"a@b.example"_s + QChar(0) + u"x"_s, {}, u"it holds a control character."_s},
        {u"a b@c.example"_s, {}, u"it holds a space."_s},
        {u"a@b@c.example"_s, {}, u"it holds more than one “@”."_s},
        {u"nobody"_s, {}, u"it has no “@”."_s},
        {u"a..b@c.example"_s,
         {},
         u"the name before the “@” is empty, too long or has misplaced dots."_s},
        {u"@c.example"_s,
         {},
         u"the name before the “@” is empty, too long or has misplaced dots."_s},
        {u"a@-bad-.example"_s, {}, u"“-bad-.example” is not a domain name."_s},
        {u"a@"_s, {}, u"“” is not a domain name."_s},
    };
    for (const Case& c : cases) {
        const MailAddress address = MailAddress::Parse(c.text, u"recipient address"_s);
        EXPECT_EQ(address.IsValid(), !c.sent.isEmpty()) << c.text.toStdString();
        if (address.IsValid()) {
            EXPECT_EQ(address.Text(), c.sent);
            EXPECT_EQ(address.NeedsSmtpUtf8(), c.smtpUtf8) << c.text.toStdString();
        } else {
            EXPECT_TRUE(address.Error().startsWith(u"The recipient address “"_s));
            EXPECT_TRUE(address.Error().endsWith(u"” is not one e-mail address: "_s + c.reason))
                << address.Error().toStdString();
            EXPECT_FALSE(address.Error().contains(QChar(0)));
        }
    }
    EXPECT_EQ(MailAddress::Parse(u" "_s, u"recipient address"_s).Error(),
              u"There is no recipient address."_s);
}

TEST(SmtpClient, RefusesARecipientThatIsNotOneAddressBeforeConnecting) {
    SmtpTestServer server({});
    MailMessage message = kMessage;
    for (const QString& to : {u"a>, <evil@x.example>"_s, u"a@b.example"_s + QChar(0)}) {
        message.toAddress = to;
        const QString error = SmtpClient(Loopback(server.port())).Send(message);
        EXPECT_TRUE(error.startsWith(u"The recipient address “"_s)) << error.toStdString();
    }
    message = kMessage;
    message.fromAddress = u"me@mine.example>, <evil@x.example"_s;
    EXPECT_TRUE(
        SmtpClient(Loopback(server.port())).Send(message).startsWith(u"The sender address “"_s));
    EXPECT_TRUE(server.Events().isEmpty()) << "nothing reached the server";
}

TEST(SmtpClient, SendsAnInternationalDomainInAsciiAndALocalPartOnlyWithSmtpUtf8) {
    SmtpTestServer server({});
    MailMessage message = kMessage;
    message.toAddress = u"info@bücher.example"_s;
    EXPECT_EQ(SmtpClient(Loopback(server.port())).Send(message), QString());
    message.toAddress = u"jörg@bücher.example"_s;
    EXPECT_EQ(SmtpClient(Loopback(server.port())).Send(message), QString());
    const QList<QJsonObject> messages = server.Events(u"message"_s);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][u"rcpt_tos"_s].toArray().at(0).toString(),
              u"info@xn--bcher-kva.example"_s);
    EXPECT_EQ(messages[0][u"to"_s].toString(), u"info@xn--bcher-kva.example"_s);
    EXPECT_EQ(messages[1][u"rcpt_tos"_s].toArray().at(0).toString(),
              u"jörg@xn--bcher-kva.example"_s);

    SmtpTestServer plain({.smtpUtf8 = false});
    EXPECT_EQ(SmtpClient(Loopback(plain.port())).Send(message),
              u"The recipient address “jörg@xn--bcher-kva.example” has letters outside ASCII "
              u"before the “@”, and the mail server 127.0.0.1 (port %1) does not accept such "
              u"addresses (it does not offer SMTPUTF8). Nothing was sent."_s.arg(plain.port()));
    EXPECT_TRUE(plain.Events(u"message"_s).isEmpty());
}

TEST(SmtpClient, AnEndlessGreetingEndsWithAShortMessage) {
    SmtpTestServer server({.endlessGreeting = true});
    const QString error = SmtpClient(Loopback(server.port())).Send(kMessage);
    EXPECT_TRUE(error.startsWith(u"The mail server 127.0.0.1 (port %1) sent a reply longer than 64 "
                                 u"KiB, which no mail server sends; nothing was sent. It begins: "
                                 u"220-welcome welcome"_s.arg(server.port())))
        << error.left(500).toStdString();
    EXPECT_LT(error.size(), 500);
}

TEST(SmtpClient, ACancelEndsTheWaitForASilentServer) {
    SmtpTestServer silent({.silent = true});
    SmtpServer settings = Loopback(silent.port());
    settings.replyTimeout = std::chrono::seconds(60);
    settings.totalTimeout = std::chrono::seconds(180);
    SmtpCancel cancel;
    std::thread canceller([&] {
        // Once the server holds the connection, the send is waiting for its greeting.
        while (silent.Events(u"connection"_s).isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel.Cancel();
    });
    EXPECT_EQ(SmtpClient(settings).Send(kMessage, cancel), u"Sending was cancelled."_s);
    canceller.join();

    // A cancel that comes first keeps the connection from opening.
    SmtpTestServer server({});
    SmtpCancel early;
    early.Cancel();
    EXPECT_EQ(SmtpClient(Loopback(server.port())).Send(kMessage, early),
              u"Sending was cancelled."_s);
    EXPECT_TRUE(server.Events(u"message"_s).isEmpty());
}

// A run of messages over one session: one connection (one login) while the server keeps
// it; a server that closes it between messages, with a "421" once it takes no more on it
// or without a word after an idle time, still gets every message, over a new one.
TEST(SmtpSession, SendsARunOverOneConnectionAndReconnectsWhenTheServerClosedIt) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        SmtpTestServer::Options options;
        std::chrono::milliseconds pause; // between messages
        qsizetype connections;
    };
    const Case cases[] = {
        {"kept open", {}, 0ms, 1},
        {"STARTTLS and login",
         {.startTls = true, .user = u"mailer"_s, .password = u"pw"_s},
         0ms,
         1},
        {"421 after two messages", {.messagesPerConnection = 2}, 0ms, 3},
        {"idle time-out", {.idleTimeout = 200ms}, 800ms, 5},
    };
    // The third needs SMTPUTF8, which the server offered when the connection opened.
    const QStringList recipients{u"r0@partner.example"_s, u"r1@partner.example"_s,
                                 u"jörg@partner.example"_s, u"r3@partner.example"_s,
                                 u"r4@partner.example"_s};
    for (const Case& c : cases) {
        SmtpTestServer server(c.options);
        SmtpServer settings = Loopback(server.port());
        settings.user = c.options.user;
        settings.password = c.options.password;
        settings.allowSelfSigned = c.options.startTls;
        {
            SmtpSession session(settings);
            for (const QString& to : recipients) {
                MailMessage message = kMessage;
                message.toAddress = to;
                SmtpCancel cancel;
                EXPECT_EQ(session.Send(message, cancel), QString()) << c.name;
                std::this_thread::sleep_for(c.pause);
            }
        }
        QStringList received;
        for (const QJsonObject& message : server.Events(u"message"_s)) {
            received << message[u"rcpt_tos"_s].toArray().at(0).toString();
            EXPECT_EQ(message[u"tls"_s].toBool(), c.options.startTls) << c.name;
        }
        EXPECT_EQ(received, recipients) << c.name;
        EXPECT_EQ(server.Events(u"connection"_s).size(), c.connections) << c.name;
        if (c.options.startTls) {
            EXPECT_EQ(server.Events(u"auth"_s).size(), 1) << c.name;
        }
    }
}

TEST(SmtpSession, ACancelEndsASendOnTheKeptConnectionAtOnceAndTheSessionGoesOn) {
    SmtpTestServer server({.stallAfter = 1});
    SmtpServer settings = Loopback(server.port());
    settings.replyTimeout = std::chrono::seconds(120);
    settings.totalTimeout = std::chrono::seconds(180);
    SmtpSession session(settings);
    SmtpCancel first;
    ASSERT_EQ(session.Send(kMessage, first), QString());

    // A cancel that comes first keeps the open connection from being used.
    SmtpCancel early;
    early.Cancel();
    EXPECT_EQ(session.Send(kMessage, early), u"Sending was cancelled."_s);
    EXPECT_TRUE(server.Events(u"stalled"_s).isEmpty());

    SmtpCancel cancel;
    std::thread canceller([&] {
        while (server.Events(u"stalled"_s).isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel.Cancel();
    });
    EXPECT_EQ(session.Send(kMessage, cancel), u"Sending was cancelled."_s);
    canceller.join();

    SmtpCancel after;
    EXPECT_EQ(session.Send(kMessage, after), QString());
    EXPECT_EQ(server.Events(u"message"_s).size(), 2);
    EXPECT_EQ(server.Events(u"connection"_s).size(), 2);
}

TEST(SmtpClient, ReadsTheServersCertificateAndSendsOnlyWhileItIsTheSame) {
    SmtpTestServer server({.startTls = true});
    const ServerCertificate shown = FetchCertificate(Loopback(server.port()));
    ASSERT_EQ(shown.error, QString());
    EXPECT_EQ(shown.fingerprint, TestCertificate::Get().fingerprint);
    EXPECT_TRUE(shown.publicKeyPin.startsWith("sha256//"));
    EXPECT_TRUE(server.Events(u"message"_s).isEmpty());

    SmtpServer pinned = Loopback(server.port());
    pinned.allowSelfSigned = true;
    pinned.pinnedPublicKey = shown.publicKeyPin;
    EXPECT_EQ(SmtpClient(pinned).Send(kMessage), QString());
    pinned.pinnedPublicKey = "sha256//" + QByteArray(32, 'x').toBase64();
    EXPECT_EQ(SmtpClient(pinned).Send(kMessage),
              u"The mail server 127.0.0.1 (port %1) showed another certificate than the one you "
              u"accepted, so nothing was sent to it. If the server's certificate was renewed, "
              u"accept the new one in Mailing Wizard > Mail Configuration; otherwise someone may "
              u"be standing between you and the server."_s.arg(server.port()));
    EXPECT_EQ(server.Events(u"message"_s).size(), 1);

    SmtpTestServer plain({});
    EXPECT_EQ(FetchCertificate(Loopback(plain.port())).error,
              u"The mail server 127.0.0.1 (port %1) offers no encrypted connection (TLS), so it "
              u"has no certificate."_s.arg(plain.port()));
}

} // namespace
