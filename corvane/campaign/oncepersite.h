#pragma once

#include <QString>
#include <vector>

class ReportModel;

// Which of the rows chosen for a campaign are written to when each site (by its site key:
// "http://www.a.example/x" and "https://shop.a.example/" are the same site) gets at most
// one message, whichever rows carry it.
struct SitePlan {
    struct Skip {
        int row = 0;
        QString reason;

        bool operator==(const Skip&) const = default;
    };

    std::vector<int> write; // the first chosen row of each site, in the order chosen
    std::vector<Skip> skip; // the other chosen rows, in the order chosen, each with why

    bool operator==(const SitePlan&) const = default;
};

// Plans the rows chosen, in their order: the first row of a site is written to, the
// later ones of the same site are skipped; so is every row of a site that an earlier
// campaign wrote to (any row of that site in the report has a mail sent). Rows that do not
// exist are passed over.
SitePlan PlanOncePerSite(const ReportModel& report, const std::vector<int>& chosen);
