#pragma once

#include <QString>

// One row of a report: every value as the results grid shows it (the Keyword with
// "Links to: ", Links Out "No Data" where it was not counted), and the row's Linked On
// URL, the page of the site that links back (empty when none).
struct ReportItem {
    QString Status;
    QString URL;
    QString PR;
    QString GoogleResult; // the position in the search results
    QString Keyword;
    QString LinksIn;
    QString LinksOut;
    QString Score;
    QString LinkedOn;

    bool operator==(const ReportItem&) const = default;
};
