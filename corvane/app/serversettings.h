#pragma once

#include <chrono>
#include <QByteArray>
#include <QString>
#include <QStringList>

// What the settings file keeps about the user's own mail and FTP servers beside the twelve
// settings (group "General", as text).

// The one mail server whose self-signed certificate the user accepted (in the mail
// configuration window), with that certificate's fingerprint and public key:
// SMTPSelfSignedServer, SMTPSelfSignedFingerprint and SMTPSelfSignedPublicKey. A server
// name without a key (as written by hand) accepts any self-signed certificate whose name
// matches.
struct AcceptedCertificate {
    QString server; // empty: none accepted
    QString fingerprint;
    QByteArray publicKeyPin;

    bool IsFor(const QString& host) const;
    static AcceptedCertificate Load();
    void Save() const;
};

// SMTPTimeoutSeconds: how long to wait for the mail server's connection and each of its
// replies; 60 when absent or not a number from 1 to 3600.
int SMTPTimeoutSeconds();

// What every mail server the program reaches (for sending or for reading replies) takes
// from the settings once its host is set: the self-signed certificate accepted for that
// host, pinned by its key, and the time-outs of SMTPTimeoutSeconds.
template <class MailServer> void ApplyMailSettings(MailServer& server) {
    const AcceptedCertificate accepted = AcceptedCertificate::Load();
    server.allowSelfSigned = accepted.IsFor(server.host);
    if (server.allowSelfSigned)
        server.pinnedPublicKey = accepted.publicKeyPin;
    const std::chrono::seconds timeout(SMTPTimeoutSeconds());
    server.connectTimeout = timeout;
    server.replyTimeout = timeout;
}

// FTPPlainServers: the FTP servers the user allowed to take the password without TLS.
QStringList PlainFtpServers();
void SavePlainFtpServers(const QStringList& servers);

// CampaignMessagesPerHour: the most messages a campaign sends in an hour; 0 for no limit
// (a server of the user's own). 30 when absent or not a number from 0 to 3600.
int CampaignMessagesPerHour();
void SaveCampaignMessagesPerHour(int perHour);
