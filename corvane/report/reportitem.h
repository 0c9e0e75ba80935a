#pragma once

#include <functional>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

// A day on which a partner's link back was found (linked) or found gone.
struct LinkChange {
    QDate day;
    bool linked = false;

    bool operator==(const LinkChange&) const = default;
};

// What the link checks learnt of a row's link back over time. A date that never happened
// is null.
struct LinkHistory {
    enum class Outcome {
        None,       // never checked
        Linked,     // the link was found
        NotLinked,  // the site was read to the end without the link, never seen before
        Lost,       // the link was seen before and is gone now
        NotChecked, // the site could not be read; nothing is known of the link
    };

    QDate FirstSeen;   // the first check that found the link
    QDate LastSeen;    // the latest check that found it
    QDate LostOn;      // the check that found it gone after it was seen; null once found again
    QDate LastChecked; // the latest check, whatever it found
    Outcome LastOutcome = Outcome::None;
    QString LastReason; // why the latest check could not read the site, or what it found
    // The days the link's state changed, oldest first; only the latest few are kept.
    std::vector<LinkChange> Changes;

    bool operator==(const LinkHistory&) const = default;
};

// One message of a campaign sent to a row's partner.
struct SentMail {
    QDateTime SentAt;  // UTC
    QString Template;  // the template's file name
    QString MessageId; // with its angle brackets: "<...@...>"
    int Step = 0;      // 0: the first message; 1, 2, ...: the follow-ups in their order

    bool operator==(const SentMail&) const = default;
};

// What outreach learnt of a row's partner: where to write, what was sent, what came back.
struct OutreachHistory {
    QString ContactEmail;       // the address the contact locator found; empty when none
    std::vector<SentMail> Sent; // oldest first
    QDate RepliedOn;            // the first reply that was not an automatic one; null: none
    QString BounceReason;       // why mail to ContactEmail came back; empty: it did not

    bool operator==(const OutreachHistory&) const = default;
};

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
    LinkHistory History;
    OutreachHistory Outreach;

    bool operator==(const ReportItem&) const = default;
};

// The rows of a report handed out one at a time in their order, each into the same item,
// which fill sets whole: a large report is written out without a list of its rows.
struct ReportItemSource {
    int count = 0;
    std::function<void(int row, ReportItem& item)> fill;
};

// The rows of a list.
inline ReportItemSource ItemsOf(const std::vector<ReportItem>& items) {
    return {int(items.size()),
            [&items](int row, ReportItem& item) { item = items[std::size_t(row)]; }};
}
