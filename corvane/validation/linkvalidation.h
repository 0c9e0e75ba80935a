#pragma once

#include "corvane/report/reportitem.h"

#include <optional>
#include <QString>
#include <vector>

// What the link validation window decides without widgets: which report rows a list
// checks, the address of a known linking page as the crawler requests it, and what each
// outcome writes into the report.
namespace linkvalidation {

// A report row to check: its index in the results grid, its site and its Linked On URL.
struct Target {
    int reportRow = -1;
    QString url;
    QString linkedOn;

    bool operator==(const Target&) const = default;
};

// Every row marked exactly "Contacted", in report order.
std::vector<Target> ContactedTargets(const std::vector<ReportItem>& items);
// Every row marked exactly "Linked" that has a Linked On URL, in report order.
std::vector<Target> KnownLinkTargets(const std::vector<ReportItem>& items);

// A Linked On URL written here carries the page's rank after its address, as in
// "http://a.example/links.html (PR: 4)"; the crawler is given the address alone.
QString KnownPageAddress(const QString& linkedOn);
// The Linked On URL of a page found to carry the link.
QString LinkedOnText(const QString& page, int pageRank);

// The status and Linked On URL a report row gets.
struct RowChange {
    QString status;
    QString linkedOn;

    bool operator==(const RowChange&) const = default;
};

// Texts of the list's Status column.
inline const QString kChecking = QStringLiteral("...");
inline const QString kGood = QStringLiteral("Good");
inline const QString kUnlinked = QStringLiteral("Unlinked");
inline const QString kNotFound = QStringLiteral("Not Found");

// The list status of a row whose site was spidered to the end without the link: a row
// with a known page has lost its link; a row without one was simply not found.
QString CompletedListStatus(const QString& linkedOn);
// What a finished list writes into the report row of a list row ("Good": linked on the
// list row's Linked On URL; "Unlinked": unlinked, with no Linked On URL); nothing for
// any other status.
std::optional<RowChange> ListOutcome(const QString& listStatus, const QString& linkedOn);

// Texts of the single check's status line.
inline const QString kSearching = QStringLiteral("Searching...");
inline const QString kPreviousGoneSearching = QStringLiteral("Previous Link gone!  Searching...");
inline const QString kPreviousValid = QStringLiteral("Previous Link Valid!");
inline const QString kLinkFoundOn = QStringLiteral("Link Found On:");
inline const QString kPreviousGone = QStringLiteral("Previously Valid Link Gone!");
inline const QString kNotFoundOnSite = QStringLiteral("Site spidered, link not found!");

// The status line after a single check spidered the site without the link.
QString CompletedSingleStatus(const QString& statusBefore);
// What Save Changes of a single check writes into the current row, by its status line
// (the found page's Linked On URL is shown in foundText); nothing when the check brought
// no news.
std::optional<RowChange> SaveOutcome(const QString& status, const QString& foundText);

} // namespace linkvalidation
