#pragma once

#include <QString>

// The mailbox where replies to outreach mail arrive, kept in the settings file as
// IMAPServer, IMAPPort and IMAPUser; the password lives in the secret store (key
// "IMAPPassword"), never in the file.
struct ImapSettings {
    QString server;
    int port = 993;
    QString user;
    QString password;

    bool operator==(const ImapSettings&) const = default;
    // The saved settings; the port is 993 when absent or not a port number.
    static ImapSettings Load();
    // false when the secret store did not take the password (the rest is saved).
    bool Save() const;
};
