#include "hostileimapserver.h"

#include "smtpserver.h"

#include <stdexcept>

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kExitTimeoutMs = 3000;

} // namespace

HostileImapServer::HostileImapServer(const QByteArray& mode) {
    const TestCertificate& certificate = TestCertificate::Get();
    process_.setProgram(QStringLiteral(HOSTILEIMAP_PYTHON));
    process_.setArguments({QStringLiteral(HOSTILEIMAP_SCRIPT), QStringLiteral("--cert"),
                           certificate.certificate, QStringLiteral("--key"), certificate.key,
                           QStringLiteral("--mode"), QString::fromLatin1(mode)});
    process_.start();
    if (!process_.waitForStarted(kStartTimeoutMs))
        throw std::runtime_error("cannot start the IMAP server: " +
                                 process_.errorString().toStdString());
    while (!process_.canReadLine() && process_.waitForReadyRead(kStartTimeoutMs)) {
    }
    bool numeric = false;
    port_ = quint16(process_.readLine().trimmed().toUInt(&numeric));
    if (!numeric || port_ == 0)
        throw std::runtime_error("the IMAP server did not start: " +
                                 process_.readAllStandardError().toStdString());
}

HostileImapServer::~HostileImapServer() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kExitTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kExitTimeoutMs);
    }
}
