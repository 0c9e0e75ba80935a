#pragma once

#include "corvane/report/reportitem.h"

#include <QString>

class frmMain;
class ReportModel;

// Connects the results window's Item > Write to Selected to the review window, and takes
// up a report's saved campaign when the report is opened.
void AttachCampaign(frmMain& results);

// Where a campaign meets the report's rows (found by their URL): the outreach history of a
// row, and a message sent to it.
OutreachHistory OutreachOfSite(const ReportModel& report, const QString& url);
void RecordSentMail(ReportModel& report, const QString& url, const SentMail& mail);
