/*
 * Decides which chosen report rows get a campaign message so that each site is written to once. A
 * first pass collects the sites for which any row already has a sent mail, each with a reason. A
 * second pass walks the chosen rows in order and keeps only the first row of each site not written
 * to before, recording a reason for every row it skips.
 */
#include "oncepersite.h"

#include "corvane/report/reportmodel.h"
#include "links/urls.h"

#include <QHash>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// The site key is the domain links::GetDomain returns, lowercased so that URLs differing only in
// the case of the domain match.
QString siteOf(const QString& url) {
    return links::GetDomain(url).toLower();
}

} // namespace

SitePlan PlanOncePerSite(const ReportModel& report, const std::vector<int>& chosen) {
    // The sites written to before, each with its first mail and the row it went to.
    QHash<QString, QString> writtenBefore;
    for (int row = 0; row < report.Count(); ++row) {
        const OutreachHistory outreach = report.Outreach(row);
        if (outreach.Sent.empty())
            continue;
        const QString site = siteOf(report.URL(row));
        // Only the first row in the report with sent mail for a site sets the reason, dated by
        // that row's first recorded mail in the local short date format.
        if (!writtenBefore.contains(site))
            writtenBefore.insert(
                site, u"%1 was written to on %2, at %3"_s.arg(
                          site,
                          QLocale().toString(outreach.Sent.front().SentAt.toLocalTime().date(),
                                             QLocale::ShortFormat),
                          report.URL(row)));
    }

    SitePlan plan;
    QHash<QString, int> writtenNow; // site: its row in this campaign
    for (const int row : chosen) {
        // Out-of-range rows are dropped silently: they are neither written nor skipped.
        if (row < 0 || row >= report.Count())
            continue;
        const QString site = siteOf(report.URL(row));
        if (const auto before = writtenBefore.constFind(site); before != writtenBefore.cend())
            plan.skip.push_back({row, *before});
        else if (const auto now = writtenNow.constFind(site); now != writtenNow.cend())
            plan.skip.push_back(
                {row, u"%1 is written to once, at %2"_s.arg(site, report.URL(*now))});
        else {
            writtenNow.insert(site, row);
            plan.write.push_back(row);
        }
    }
    return plan;
}
