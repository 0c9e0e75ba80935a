#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real IMAP server (Dovecot) on free loopback ports, living as long as this object: its
// own configuration, log and state in a temporary folder, one user from a passwd-file, and
// that user's Maildir beside them. Messages are placed by writing Maildir files, as a
// delivery agent would. Runs as the current user; run as root, the mail and login processes
// take the unprivileged "nobody" (Dovecot runs neither as root).
class ImapTestServer {
public:
    struct Options {
        // TLS with the test certificate (TestCertificate): from the first byte on
        // implicitTlsPort(), after STARTTLS on port(). Without it the server offers no TLS
        // and takes the login in plain text.
        bool tls = true;
        QString user = QStringLiteral("tester");
        QString password = QStringLiteral("secret");
        quint16 implicitTlsPort = 0; // 0: a free one
    };

    // Throws std::runtime_error with the server's log when it does not start.
    explicit ImapTestServer(const Options& options);
    ImapTestServer() : ImapTestServer(Options{}) {}
    ~ImapTestServer();
    ImapTestServer(const ImapTestServer&) = delete;
    ImapTestServer& operator=(const ImapTestServer&) = delete;

    quint16 port() const { return port_; }
    quint16 implicitTlsPort() const { return implicitTlsPort_; }

    // What the server logged (logins, refusals).
    QString Log() const;
    // Puts one message (its whole text, CR LF line ends) in the inbox as new mail.
    void Deliver(const QByteArray& message);
    // Forgets the inbox's UIDs, so the next session sees a new UIDVALIDITY and numbers the
    // messages afresh, as after the mailbox was rebuilt.
    void RenumberInbox();

private:
    void writeConfiguration(const Options& options);
    bool waitUntilListening();
    [[noreturn]] void fail(const QString& why);

    QTemporaryDir folder_;
    QString maildir_;
    QProcess process_;
    quint16 port_ = 0;
    quint16 implicitTlsPort_ = 0;
    int delivered_ = 0;
};
