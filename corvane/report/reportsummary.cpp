/*
 * Builds the report summary from the title and from each row's keyword and status: the distinct
 * keywords in first-seen order, three status counts, and the date text taken from the title.
 */
#include "reportsummary.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

ReportSummary SummarizeReport(const QString& title, const QStringList& keywords,
                              const QStringList& statuses) {
    ReportSummary summary;
    QSet<QString> listed;
    for (const QString& keyword : keywords) {
        if (!listed.contains(keyword)) {
            listed.insert(keyword);
            summary.Keywords += keyword + u"\r\n"_s;
        }
    }
    // Statuses other than these three, including the empty one, are not counted anywhere.
    for (const QString& status : statuses) {
        if (status == u"Refused"_s)
            ++summary.Refused;
        else if (status == u"Linked"_s)
            ++summary.Linked;
        else if (status == u"Contacted"_s)
            ++summary.Contacted;
    }
    const QString dateMarker = u"Data Collected at: "_s;
    // Everything after the first "Data Collected at: " becomes the date; a title without that
    // marker leaves Date empty.
    const qsizetype at = title.indexOf(dateMarker);
    if (at >= 0)
        summary.Date = title.mid(at + dateMarker.size());
    return summary;
}
