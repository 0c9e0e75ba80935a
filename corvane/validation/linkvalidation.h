#pragma once

#include "corvane/report/reportitem.h"

#include <optional>
#include <QString>
#include <vector>

// The rules of the link check: which report rows a list checks, the address of a known
// linking page as the crawler requests it, and what each outcome writes into the report.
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

// The list status of a row whose site could not be read.
QString NotCheckedStatus(const QString& reason);
// Why a partner's site could not be read, naming its host: "a.example: Connection refused".
QString SiteReason(const QString& site, const QString& reason);

// Whether one check read anything of the partner's site. The crawler reports a known page
// it could not read before it announces any page of the site, and the start page is the
// first page it announces. A check that read neither its known page (when it has one) nor
// the start page has learnt nothing about the link: it could not be checked.
class SiteReading {
public:
    // A check begins; hasKnownPage: it looks at a known linking page first.
    void Begin(bool hasKnownPage);
    void PageAnnounced();
    void PageNotRead(const QString& reason);
    // Why the site could not be read (the start page's reason); nothing when the check
    // read a page.
    std::optional<QString> NotCheckedReason() const;

private:
    bool knownPageNotRead_ = false;
    int pagesAnnounced_ = 0;
    std::optional<QString> startPageFailure_;
};

// The partners of a list that could not be checked, for the message at its end.
class NotCheckedTally {
public:
    void Add(const QString& site, const QString& reason);
    int Count() const { return count_; }
    // "2 of 5 partners could not be checked, ..." with the first reason; empty when every
    // partner was checked.
    QString Text(int partners) const;

private:
    int count_ = 0;
    QString firstReason_;
};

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

// The status line of a single check that could not read the site.
inline const QString kNotChecked = QStringLiteral("Site could not be read, link not checked!");

// The status line after a single check spidered the site without the link; linkGone: its
// known linking page no longer linked.
QString CompletedSingleStatus(bool linkGone);
// What Save Changes of a single check writes into the current row, by its status line
// (the found page's Linked On URL is shown in foundText); nothing when the check brought
// no news.
std::optional<RowChange> SaveOutcome(const QString& status, const QString& foundText);

} // namespace linkvalidation
