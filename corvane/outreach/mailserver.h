#pragma once

#include "corvane/platform/smtpclient.h"

struct ReportProperties;

// The server the report's mail goes through (its server, port, user and password), with
// two settings of the program's settings file (group "General"):
//   SMTPSelfSignedServer  a server name whose self-signed certificate is accepted (none by
//                         default: every certificate must be signed by an authority the
//                         system trusts)
//   SMTPTimeoutSeconds    how long to wait for the server's connection and each of its
//                         replies (60 by default)
SmtpServer MailServerFor(const ReportProperties& report);
