#pragma once

#include "reportitem.h"

#include <QString>
#include <vector>

// What the report summary shows: each distinct keyword once, in the order of its first
// row, each followed by CR LF; the date the data was collected (empty when the title
// holds none); and the rows with each counted status.
struct ReportSummary {
    QString Keywords;
    QString Date;
    int Contacted = 0;
    int Linked = 0;
    int Refused = 0;

    bool operator==(const ReportSummary&) const = default;
};

// title: the results title, "Results Displayed: N  Data Collected at: <date>".
ReportSummary SummarizeReport(const QString& title, const std::vector<ReportItem>& items);
