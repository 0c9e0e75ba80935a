#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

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
    // With allowSelfSigned: when set ("sha256//" and the base64 of the SHA-256 of the key),
    // only a certificate with this public key is accepted.
    QByteArray pinnedPublicKey;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(20);
    // The longest wait for any one reply of the server, and for the whole send.
    std::chrono::seconds replyTimeout{60};
    std::chrono::milliseconds totalTimeout = std::chrono::seconds(180);
};

// One plain-text message. The thread fields are Message-IDs with their angle brackets
// ("<...@...>"); an empty messageId has one made up when the message is composed.
struct MailMessage {
    QString fromName;
    QString fromAddress;
    QString toAddress;
    QString subject;
    QString body;
    QString messageId = {};
    QString inReplyTo = {};      // a follow-up: the message it answers
    QStringList references = {}; // a follow-up: every earlier message of its thread, oldest first
};

// A new Message-ID for mail from this sender address: "<" a random UUID "@" the address's
// domain ">".
QString NewMessageId(const QString& senderAddress);

// The message as it goes over the wire (RFC 5322 with MIME): Date, Message-ID, From with
// the sender name, To, In-Reply-To and References when given, Subject (encoded words when it is not
// plain ASCII), a UTF-8 text/plain body in quoted-printable, CR LF line ends; and its envelope. The
// sender and the recipient must each be exactly one address (see MailAddress); their domains go out
// in ASCII. error names the field when a header value holds a line break or an address is
// not one address, or a Message-ID is not one "<...@...>" of printable ASCII (nothing is
// composed then).
struct ComposedMail {
    QByteArray text = {};
    QString error = {};
    QByteArray envelopeFrom = {}; // <local@domain>
    QByteArray envelopeTo = {};
    // The first address whose local part is not ASCII ("recipient address “…”"), which
    // only a server that offers SMTPUTF8 takes; empty when none is.
    QString needsSmtpUtf8 = {};
};
ComposedMail ComposeMail(const MailMessage& message, const QDateTime& now);

// The certificate a mail server shows (over STARTTLS, or from the first byte on port 465),
// read without trusting it and without a login or a message: for the user to compare and
// accept.
struct ServerCertificate {
    QString fingerprint = {};     // SHA-256 of the certificate: "AB:CD:…" (32 pairs)
    QByteArray publicKeyPin = {}; // for SmtpServer::pinnedPublicKey
    QString error = {};           // why there is none
};
ServerCertificate FetchCertificate(const SmtpServer& server);

// Ends a send under way from another thread: its connection is shut, so the send returns
// at once however long the server would have kept it waiting. A cancel before the send
// starts keeps it from opening a connection or using one that is open. One object serves
// one send.
class SmtpCancel {
public:
    void Cancel();
    bool Cancelled() const;

private:
    friend struct SmtpConnectionHooks;
    // Shuts the open connection, if any (for the send's own use as well).
    void shutLocked();

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    int socket_ = -1;
};

// A run of messages through one server over one connection, kept open between them:
// the handshake, TLS and login are done once. A connection the server closed meanwhile
// (an idle time-out, a "421" when it takes no more on it) is opened anew without the
// caller noticing; one on which a send failed is closed, so that the next starts clean.
// Used by one thread at a time. Closing it says goodbye to the server (QUIT).
class SmtpSession {
public:
    explicit SmtpSession(SmtpServer server);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Empty when the server accepted the message; otherwise why not, in plain words, with
    // the start of the server's own reply when it gave one. cancel may end it early.
    // beforeTheEnd, when set, is called before the message's last bytes go: the server
    // cannot take the message before it returns.
    QString Send(const MailMessage& message, SmtpCancel& cancel,
                 const std::function<void()>& beforeTheEnd = {});

private:
    struct Connection;

    SmtpServer server_;
    std::unique_ptr<Connection> connection_;
};

// Sends one message through one server over libcurl (a session of one message). Send
// blocks until the server took the message or refused it, so callers run it beside the
// window (RunWhileWaiting).
class SmtpClient {
public:
    explicit SmtpClient(SmtpServer server);

    // As SmtpSession::Send.
    QString Send(const MailMessage& message) const;
    QString Send(const MailMessage& message, SmtpCancel& cancel) const;

private:
    SmtpServer server_;
};
