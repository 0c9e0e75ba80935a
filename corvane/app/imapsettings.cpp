#include "corvane/app/imapsettings.h"

#include "corvane/app/appsettings.h"
#include "corvane/platform/secretstore.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kServerKey = u"IMAPServer"_s;
const QString kPortKey = u"IMAPPort"_s;
const QString kUserKey = u"IMAPUser"_s;
const QString kPasswordKey = u"IMAPPassword"_s;

} // namespace

ImapSettings ImapSettings::Load() {
    const std::unique_ptr<QSettings> file = OpenSettings();
    ImapSettings settings;
    settings.server = file->value(kServerKey).toString();
    bool ok = false;
    const int port = file->value(kPortKey).toString().toInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        settings.port = port;
    settings.user = file->value(kUserKey).toString();
    settings.password = secretstore::Read(kPasswordKey).value_or(QString());
    return settings;
}

bool ImapSettings::Save() const {
    const std::unique_ptr<QSettings> file = OpenSettings();
    file->setValue(kServerKey, server);
    file->setValue(kPortKey, QString::number(port));
    file->setValue(kUserKey, user);
    file->sync();
    return secretstore::Write(kPasswordKey, password);
}
