#include "corvane/app/appsettings.h"

#include "corvane/platform/secretstore.h"

#include <limits>
#include <memory>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPasswordKey = u"DefaultSMTPPassword"_s;

// Hand-edited text with a comma reads back as a list; the field wants the whole text.
QString ReadText(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s);
    return value.toString();
}

template <class Integer>
Integer ReadInteger(const QSettings& settings, const QString& key, Integer fallback) {
    bool ok = false;
    const qlonglong number = ReadText(settings, key).toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<Integer>::min() ||
        number > std::numeric_limits<Integer>::max())
        return fallback;
    return static_cast<Integer>(number);
}

bool ReadBool(const QSettings& settings, const QString& key, bool fallback) {
    const QString text = ReadText(settings, key).trimmed();
    if (text.compare(u"True"_s, Qt::CaseInsensitive) == 0 || text == u"1"_s)
        return true;
    if (text.compare(u"False"_s, Qt::CaseInsensitive) == 0 || text == u"0"_s)
        return false;
    return fallback;
}

QString ReadString(const QSettings& settings, const QString& key, const QString& fallback) {
    return settings.contains(key) ? ReadText(settings, key) : fallback;
}

// Files written before the password moved to the secret store still hold it; it leaves
// the file once the store has it.
QString TakeOldPassword(QSettings& settings) {
    const QString password = ReadText(settings, kPasswordKey);
    if (secretstore::Write(kPasswordKey, password)) {
        settings.remove(kPasswordKey);
        settings.sync();
    }
    return password;
}

QString ReadPassword(QSettings& settings) {
    if (settings.contains(kPasswordKey))
        return TakeOldPassword(settings);
    return secretstore::Read(kPasswordKey).value_or(QString());
}

} // namespace

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/Corvane/Corvane.conf"_s;
}

AppSettingsRecord& AppSettings() {
    static AppSettingsRecord record;
    return record;
}

bool LoadSettings() {
    const std::unique_ptr<QSettings> file = OpenSettings();
    QSettings& settings = *file;
    const AppSettingsRecord defaults;
    AppSettingsRecord& s = AppSettings();
    s.MaxRank = ReadInteger(settings, u"MaxRank"_s, defaults.MaxRank);
    s.MaxResults = ReadInteger(settings, u"MaxResults"_s, defaults.MaxResults);
    s.MaxThreads = ReadInteger(settings, u"MaxThreads"_s, defaults.MaxThreads);
    s.MinPR = ReadInteger(settings, u"MinPR"_s, defaults.MinPR);
    s.MinInboundLinks = ReadInteger(settings, u"MinInboundLinks"_s, defaults.MinInboundLinks);
    s.CountOutbound = ReadBool(settings, u"CountOutbound"_s, defaults.CountOutbound);
    s.DefaultEmailFromName =
        ReadString(settings, u"DefaultEmailFromName"_s, defaults.DefaultEmailFromName);
    s.DefaultEmailFromAddress =
        ReadString(settings, u"DefaultEmailFromAddress"_s, defaults.DefaultEmailFromAddress);
    s.DefaultSMTPServer = ReadString(settings, u"DefaultSMTPServer"_s, defaults.DefaultSMTPServer);
    s.DefaultSMTPPort = ReadString(settings, u"DefaultSMTPPort"_s, defaults.DefaultSMTPPort);
    s.DefaultSMTPUser = ReadString(settings, u"DefaultSMTPUser"_s, defaults.DefaultSMTPUser);
    s.DefaultSMTPPassword = ReadPassword(settings);
    return !settings.contains(kPasswordKey);
}

void SaveSettings() {
    const std::unique_ptr<QSettings> file = OpenSettings();
    QSettings& settings = *file;
    const AppSettingsRecord& s = AppSettings();
    settings.setValue(u"MaxRank"_s, QString::number(s.MaxRank));
    settings.setValue(u"MaxResults"_s, QString::number(s.MaxResults));
    settings.setValue(u"MaxThreads"_s, QString::number(s.MaxThreads));
    settings.setValue(u"MinPR"_s, QString::number(s.MinPR));
    settings.setValue(u"MinInboundLinks"_s, QString::number(s.MinInboundLinks));
    settings.setValue(u"CountOutbound"_s, s.CountOutbound ? u"True"_s : u"False"_s);
    settings.setValue(u"DefaultEmailFromName"_s, s.DefaultEmailFromName);
    settings.setValue(u"DefaultEmailFromAddress"_s, s.DefaultEmailFromAddress);
    settings.setValue(u"DefaultSMTPPort"_s, s.DefaultSMTPPort);
    settings.setValue(u"DefaultSMTPServer"_s, s.DefaultSMTPServer);
    settings.setValue(u"DefaultSMTPUser"_s, s.DefaultSMTPUser);
    // A password left in the file by an earlier version leaves it once the store has
    // the current one.
    if (secretstore::Write(kPasswordKey, s.DefaultSMTPPassword))
        settings.remove(kPasswordKey);
    settings.sync();
}

void RestoreDefaultSettings() {
    const AppSettingsRecord defaults;
    AppSettingsRecord& s = AppSettings();
    s.MaxRank = defaults.MaxRank;
    s.MaxResults = defaults.MaxResults;
    s.MaxThreads = defaults.MaxThreads;
    s.MinPR = defaults.MinPR;
    s.MinInboundLinks = defaults.MinInboundLinks;
    s.CountOutbound = defaults.CountOutbound;
}

// The file named as QSettings names a NativeFormat file on Linux ("Corvane.conf"; its
// IniFormat would be "Corvane.ini"), written explicitly as INI. Keys at its top level are
// what QSettings writes as the [General] section (a group named "General" would become
// "[%General]").
std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(SettingsFilePath(), QSettings::IniFormat);
}
