#include "corvane/outreach/mailserver.h"

#include "corvane/report/reportproperties.h"

SmtpServer MailServerFor(const ReportProperties& report) {
    const int seconds = SMTPTimeoutSeconds();
    SmtpServer server;
    server.host = report.SMTPServer.trimmed();
    server.port = report.SMTPPort;
    server.user = report.SMTPUser;
    server.password = report.SMTPPassword;
    const AcceptedCertificate accepted = AcceptedCertificate::Load();
    server.allowSelfSigned = accepted.IsFor(server.host);
    if (server.allowSelfSigned)
        server.pinnedPublicKey = accepted.publicKeyPin;
    server.connectTimeout = std::chrono::seconds(seconds);
    server.replyTimeout = std::chrono::seconds(seconds);
    server.totalTimeout = std::chrono::seconds(seconds * 3);
    return server;
}
