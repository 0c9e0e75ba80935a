#include "corvane/outreach/mailserver.h"

#include "corvane/app/appsettings.h"
#include "corvane/report/reportproperties.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kMaxTimeoutSeconds = 3600;
} // namespace

SmtpServer MailServerFor(const ReportProperties& report) {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    const QString selfSigned = settings->value(u"SMTPSelfSignedServer"_s).toString().trimmed();
    bool ok = false;
    int seconds = settings->value(u"SMTPTimeoutSeconds"_s).toString().toInt(&ok);
    if (!ok || seconds < 1 || seconds > kMaxTimeoutSeconds)
        seconds = kDefaultTimeoutSeconds;

    SmtpServer server;
    server.host = report.SMTPServer.trimmed();
    server.port = report.SMTPPort;
    server.user = report.SMTPUser;
    server.password = report.SMTPPassword;
    server.allowSelfSigned =
        !selfSigned.isEmpty() && selfSigned.compare(server.host, Qt::CaseInsensitive) == 0;
    server.connectTimeout = std::chrono::seconds(seconds);
    server.replyTimeout = std::chrono::seconds(seconds);
    server.totalTimeout = std::chrono::seconds(seconds * 3);
    return server;
}
