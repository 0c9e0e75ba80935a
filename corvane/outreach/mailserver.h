#pragma once

#include "corvane/app/serversettings.h"
#include "corvane/platform/smtpclient.h"

struct ReportProperties;

// The server the report's mail goes through (its server, port, user and password), with
// the accepted certificate and the time-out of the settings file (serversettings.h).
SmtpServer MailServerFor(const ReportProperties& report);
