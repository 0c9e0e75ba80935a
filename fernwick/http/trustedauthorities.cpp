#include "trustedauthorities.h"

#include <QFile>
#include <QSslCertificate>

using namespace Qt::Literals::StringLiterals;

namespace {

// Loaded once: the system's store does not change while the program runs.
const QList<QSslCertificate>& systemAuthorities() {
    static const QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    return authorities;
}

} // namespace

TrustedAuthorities TrustedAuthorities::FromEnvironment() {
    TrustedAuthorities trusted{QSslConfiguration::defaultConfiguration(), {}};
    const QString path = qEnvironmentVariable(kVariable);
    if (path.isEmpty())
        return trusted;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        trusted.error = u"%1 names %2, which cannot be read: %3"_s.arg(QLatin1StringView(kVariable),
                                                                       path, file.errorString());
        return trusted;
    }
    const QList<QSslCertificate> extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (extra.isEmpty()) {
        trusted.error = u"%1 names %2, which holds no certificate in PEM form"_s.arg(
            QLatin1StringView(kVariable), path);
        return trusted;
    }
    // Setting the list replaces the system's store, so it is part of the list.
    trusted.configuration.setCaCertificates(systemAuthorities() + extra);
    return trusted;
}
