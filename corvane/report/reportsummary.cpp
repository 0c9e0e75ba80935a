#include "reportsummary.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

ReportSummary SummarizeReport(const QString& title, const std::vector<ReportItem>& items) {
    ReportSummary summary;
    QSet<QString> listed;
    for (const ReportItem& item : items) {
        if (!listed.contains(item.Keyword)) {
            listed.insert(item.Keyword);
            summary.Keywords += item.Keyword + u"\r\n"_s;
        }
        if (item.Status == u"Refused"_s)
            ++summary.Refused;
        else if (item.Status == u"Linked"_s)
            ++summary.Linked;
        else if (item.Status == u"Contacted"_s)
            ++summary.Contacted;
    }
    const QString dateMarker = u"Data Collected at: "_s;
    const qsizetype at = title.indexOf(dateMarker);
    if (at >= 0)
        summary.Date = title.mid(at + dateMarker.size());
    return summary;
}
