#include "corvane/outreach/mailserver.h"

#include "corvane/report/reportproperties.h"

SmtpServer MailServerFor(const ReportProperties& report) {
    SmtpServer server;
    server.host = report.SMTPServer.trimmed();
    server.port = report.SMTPPort;
    server.user = report.SMTPUser;
    server.password = report.SMTPPassword;
    ApplyMailSettings(server);
    server.totalTimeout = 3 * server.replyTimeout;
    return server;
}
