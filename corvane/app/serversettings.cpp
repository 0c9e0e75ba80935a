/*
 * Reads and writes the mail, FTP and campaign settings kept as plain keys of the settings file,
 * opening the settings anew on each call so that every read sees the file as it is now. Numbers
 * are stored as text and fall back to a default when they do not parse or leave their range.
 */
#include "corvane/app/serversettings.h"

#include "corvane/app/appsettings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kMaxTimeoutSeconds = 3600;

const QString kServerKey = u"SMTPSelfSignedServer"_s;
const QString kFingerprintKey = u"SMTPSelfSignedFingerprint"_s;
const QString kPublicKeyKey = u"SMTPSelfSignedPublicKey"_s;
const QString kTimeoutKey = u"SMTPTimeoutSeconds"_s;
const QString kPlainFtpKey = u"FTPPlainServers"_s;
const QString kPerHourKey = u"CampaignMessagesPerHour"_s;
constexpr int kDefaultPerHour = 30;
constexpr int kMaxPerHour = 3600;

} // namespace

bool AcceptedCertificate::IsFor(const QString& host) const {
    // Letter case and spaces around host are ignored, and an empty stored server matches no host,
    // not even an empty one.
    return !server.isEmpty() && server.compare(host.trimmed(), Qt::CaseInsensitive) == 0;
}

AcceptedCertificate AcceptedCertificate::Load() {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    return {settings->value(kServerKey).toString().trimmed(),
            settings->value(kFingerprintKey).toString(),
            settings->value(kPublicKeyKey).toString().toLatin1()};
}

void AcceptedCertificate::Save() const {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    // Clearing the server removes all three keys together, so no fingerprint or key is left behind
    // without its server.
    if (server.isEmpty()) {
        for (const QString& key : {kServerKey, kFingerprintKey, kPublicKeyKey})
            settings->remove(key);
        return;
    }
    settings->setValue(kServerKey, server);
    settings->setValue(kFingerprintKey, fingerprint);
    settings->setValue(kPublicKeyKey, QString::fromLatin1(publicKeyPin));
}

int SMTPTimeoutSeconds() {
    bool ok = false;
    const int seconds = OpenSettings()->value(kTimeoutKey).toString().toInt(&ok);
    // E.g. "0", "90s" and "4000" all give 60, while "90" gives 90.
    if (!ok || seconds < 1 || seconds > kMaxTimeoutSeconds)
        return kDefaultTimeoutSeconds;
    return seconds;
}

QStringList PlainFtpServers() {
    return OpenSettings()->value(kPlainFtpKey).toStringList();
}

void SavePlainFtpServers(const QStringList& servers) {
    OpenSettings()->setValue(kPlainFtpKey, servers);
}

int CampaignMessagesPerHour() {
    bool ok = false;
    const int perHour = OpenSettings()->value(kPerHourKey).toString().toInt(&ok);
    // Unlike the time-out, 0 is accepted here: it stands for no limit.
    if (!ok || perHour < 0 || perHour > kMaxPerHour)
        return kDefaultPerHour;
    return perHour;
}

void SaveCampaignMessagesPerHour(int perHour) {
    // Stored as text, so the reader above parses it the same way as a value written by hand.
    OpenSettings()->setValue(kPerHourKey, QString::number(perHour));
}
