#pragma once

#include <chrono>
#include <QByteArray>
#include <QDateTime>
#include <QString>

// Where and how mail is sent: the server, its port (465 means TLS from the first byte,
// any other port upgrades with STARTTLS whenever the server offers it), the login (sent
// only over TLS), and the time-outs.
struct SmtpServer {
    QString host;
    int port = 25;
    QString user; // empty: no login
    QString password;
    // Accept a certificate that no authority signed (a self-signed one) from this server.
    // The name in the certificate must still match the host.
    bool allowSelfSigned = false;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(20);
    // The longest wait for any one reply of the server, and for the whole send.
    std::chrono::seconds replyTimeout{60};
    std::chrono::milliseconds totalTimeout = std::chrono::seconds(180);
};

// One plain-text message.
struct MailMessage {
    QString fromName;
    QString fromAddress;
    QString toAddress;
    QString subject;
    QString body;
};

// The message as it goes over the wire (RFC 5322 with MIME): Date, Message-ID, From with
// the sender name, To, Subject (encoded words when it is not plain ASCII), a UTF-8
// text/plain body in quoted-printable, CR LF line ends. error names the field when a
// header value holds a line break (nothing is composed then).
struct ComposedMail {
    QByteArray text;
    QString error;
};
ComposedMail ComposeMail(const MailMessage& message, const QDateTime& now);

// Sends one message through one server over libcurl. Send blocks until the server took the
// message or refused it, so callers run it beside the window (RunWhileWaiting).
class SmtpClient {
public:
    explicit SmtpClient(SmtpServer server);

    // Empty when the server accepted the message; otherwise why not, in plain words, with
    // the server's own reply when it gave one.
    QString Send(const MailMessage& message) const;

private:
    SmtpServer server_;
};
