#pragma once

#include <chrono>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server (tests/support/smtpserver.py, aiosmtpd under Debian's python) on a
// free loopback port, living as long as this object. Its events (connections, logins,
// messages as a mail reader decodes them) are read back with Events().
class SmtpTestServer {
public:
    struct Options {
        bool startTls = false;    // offer STARTTLS with the test certificate
        bool implicitTls = false; // TLS from the first byte
        QString user = {};        // the one login accepted; empty: no AUTH offered
        QString password = {};
        QStringList refuse = {};      // recipients refused with 550
        bool silent = false;          // accepts connections and never answers
        bool endlessGreeting = false; // greets with "220-" lines that never end
        bool smtpUtf8 = true;         // offers SMTPUTF8
        quint16 port = 0;             // 0: a free one
        // After this many messages on one connection the next MAIL is answered "421" and the
        // connection closed; 0: no limit.
        int messagesPerConnection = 0;
        // A connection quiet this long is closed without a word.
        std::chrono::milliseconds idleTimeout = std::chrono::minutes(5);
        // After this many messages on one connection the next MAIL is never answered (a
        // "stalled" event tells when it came); -1: never.
        int stallAfter = -1;
    };

    // Throws std::runtime_error with the server's error output when it does not start.
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    quint16 port() const { return port_; }
    QList<QJsonObject> Events() const;
    // The events of one kind ("auth", "message", "connection", "stalled").
    QList<QJsonObject> Events(const QString& kind) const;

private:
    [[noreturn]] void fail(const QString& why);

    QTemporaryDir folder_;
    QString logPath_;
    QProcess process_;
    quint16 port_ = 0;
};

// A self-signed certificate for 127.0.0.1 (made with openssl in a temporary folder, once
// per test program).
struct TestCertificate {
    QString certificate;
    QString key;
    QString fingerprint = {}; // SHA-256, as openssl shows it: "AB:CD:..."
    static const TestCertificate& Get();
};
