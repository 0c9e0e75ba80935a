#pragma once

#include <QByteArray>
#include <QProcess>

// An IMAP server that misbehaves on purpose (tests/support/hostileimap.py under Debian's
// python3) on a free loopback port, living as long as this object: STARTTLS with the test
// certificate (TestCertificate), any login, then answers as its mode says ("literal:N",
// "endless-search", "endless-fetch", "trickle"; see the script). Throws
// std::runtime_error when it does not start.
class HostileImapServer {
public:
    explicit HostileImapServer(const QByteArray& mode);
    ~HostileImapServer();
    HostileImapServer(const HostileImapServer&) = delete;
    HostileImapServer& operator=(const HostileImapServer&) = delete;

    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};
