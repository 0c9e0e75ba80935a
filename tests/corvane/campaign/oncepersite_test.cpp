// The once-per-site rule of a campaign: of the rows chosen, the first of each site is
// written to; later rows of the same site and every row of a site an earlier campaign
// wrote to are skipped, each with why.
#include "corvane/campaign/oncepersite.h"
#include "corvane/report/reportmodel.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

// Read by GoogleTest through the plan's namespace.
void PrintTo(const SitePlan& plan, std::ostream* os) {
    *os << "write";
    for (const int row : plan.write)
        *os << ' ' << row;
    *os << "; skip";
    for (const SitePlan::Skip& skip : plan.skip)
        *os << ' ' << skip.row << " (" << skip.reason.toStdString() << ')';
}

namespace {

TEST(OncePerSite, EachSiteIsWrittenToOnceAndNeverAgain) {
    ReportModel report;
    for (const QString& url : {u"http://www.a.example/"_s,    // 0
                               u"https://shop.a.example/x"_s, // 1: same site as 0
                               u"http://b.example/"_s,        // 2
                               u"http://www.c.example/"_s,    // 3: written to before
                               u"http://c.example/page"_s,    // 4: same site as 3
                               u"HTTP://Shop.A.Example/"_s,   // 5: same site as 0
                               u"http://www.d.example/"_s})   // 6
        report.AddResult(url, 1, 1, u"k"_s, 1, 1);
    const QDateTime sent(QDate(2026, 11, 20), QTime(12, 0), QTimeZone::utc());
    report.SetOutreach(3, {.ContactEmail = u"info@c.example"_s,
                           .Sent = {{sent, u"t.txt"_s, u"<1@mine.example>"_s, 0}}});
    // An address found but nothing sent is no earlier campaign.
    report.SetOutreach(6, {.ContactEmail = u"info@d.example"_s});
    const QString once = u"a.example is written to once, at "_s;
    const QString before = u"c.example was written to on %1, at http://www.c.example/"_s.arg(
        QLocale().toString(sent.toLocalTime().date(), QLocale::ShortFormat));

    const struct {
        const char* name;
        std::vector<int> chosen;
        SitePlan expected;
    } cases[] = {
        {"first of a site in the order chosen",
         {1, 0, 2},
         {{1, 2}, {{0, once + u"https://shop.a.example/x"_s}}}},
        {"scheme, host and case do not matter",
         {5, 0, 6, 1},
         {{5, 6},
          {{0, once + u"HTTP://Shop.A.Example/"_s}, {1, once + u"HTTP://Shop.A.Example/"_s}}}},
        {"the site of an earlier campaign", {4, 6, 3}, {{6}, {{4, before}, {3, before}}}},
        {"rows that do not exist", {-1, 2, 7}, {{2}, {}}},
        {"nothing chosen", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanOncePerSite(report, c.chosen), c.expected) << c.name;
}

} // namespace
