#pragma once

#include <QString>
#include <QStringList>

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

// title: the results title, "Results Displayed: N  Data Collected at: <date>"; the
// keyword and the status of each row, in the rows' order.
ReportSummary SummarizeReport(const QString& title, const QStringList& keywords,
                              const QStringList& statuses);
