#pragma once

#include <memory>
#include <QString>
#include <QtGlobal>

class QSettings;

// The program-wide settings: six search limits and six mail defaults, stored in the
// per-user settings file ($XDG_CONFIG_HOME/Corvane/Corvane.conf, group "General") as text
// under the field names. The password is the exception: it lives in the secret store.
struct AppSettingsRecord {
    qint32 MaxRank = 100;
    qint32 MaxResults = 100;
    quint8 MaxThreads = 1;
    quint8 MinPR = 3;
    qint32 MinInboundLinks = 10;
    bool CountOutbound = false;
    QString DefaultEmailFromName;
    QString DefaultEmailFromAddress;
    QString DefaultSMTPServer;
    QString DefaultSMTPPort = QStringLiteral("25");
    QString DefaultSMTPUser;
    QString DefaultSMTPPassword;

    bool operator==(const AppSettingsRecord&) const = default;
};

// The settings file; the few settings other parts of the program keep beside the twelve
// are text under the same group.
QString SettingsFilePath();

// The one record of the program.
AppSettingsRecord& AppSettings();

// Reads every key, each with its default when absent or when its text does not convert.
// A password in the file (written by an earlier version) moves to the secret store;
// false when the store does not take it, so that it stays in the file.
bool LoadSettings();
// Writes every field (MaxRank, MaxResults, MaxThreads, MinPR, MinInboundLinks,
// CountOutbound as "True"/"False", DefaultEmailFromName, DefaultEmailFromAddress,
// DefaultSMTPPort, DefaultSMTPServer, DefaultSMTPUser in this order; the password to the
// secret store, never to the file, and one an earlier version left there is removed once
// the store has taken the password).
void SaveSettings();
// The six search fields back to their defaults; the mail fields stay; writes nothing.
void RestoreDefaultSettings();

// The per-user settings file, for what else the program keeps between runs (in groups of
// their own).
std::unique_ptr<QSettings> OpenSettings();
