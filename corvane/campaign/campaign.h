#pragma once

#include "corvane/platform/smtpclient.h"
#include "corvane/report/reportitem.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

struct ReportProperties;

// Where a row of a campaign stands. A row that was sent may still get follow-ups.
enum class CampaignState { Waiting, Sent, Skipped, Failed };

// One partner of a campaign: whom it writes to, the first message as the user reviewed
// it, and what was sent.
struct CampaignRow {
    QString URL;
    QString Keyword;
    QString Address;
    QString Subject; // the first message after the user's edits
    QString Body;    // lines ended by LF
    CampaignState State = CampaignState::Waiting;
    QString Reason;             // why it was skipped or failed
    std::vector<SentMail> Sent; // the first message, then each follow-up sent

    bool operator==(const CampaignRow&) const = default;
};

// A follow-up: its template (a full path) and how many days after the first message it is
// due.
struct FollowUp {
    QString Template;
    int Days = 0;

    bool operator==(const FollowUp&) const = default;
};

// Mail to many partners from one template, with follow-ups to those who do not answer.
struct Campaign {
    QString FirstTemplate; // a full path
    std::vector<FollowUp> FollowUps;
    std::vector<CampaignRow> Rows;
    bool Paused = false;
    bool Cancelled = false;

    bool operator==(const Campaign&) const = default;
};

// What outreach learnt of a partner's site (by its URL): a reply or a bounce ends its
// follow-ups.
using OutreachLookup = std::function<OutreachHistory(const QString& url)>;

// One change to a running campaign: a row's message went, or the row was skipped or
// failed (with the reason), or the campaign was paused, resumed or cancelled.
struct CampaignEvent {
    enum class Kind { Sent, Skipped, Failed, Paused, Resumed, Cancelled };
    Kind What = Kind::Sent;
    int Row = -1;     // Sent, Skipped, Failed
    QString Reason{}; // Skipped, Failed
    SentMail Mail{};  // Sent

    bool operator==(const CampaignEvent&) const = default;
};
// Whether the event fits the campaign (its row is one of the campaign's).
bool Fits(const Campaign& campaign, const CampaignEvent& event);
// Makes the change; cancelling skips every row still waiting. The event must fit.
void Apply(Campaign& campaign, const CampaignEvent& event);

// The file a report's campaign is kept in: beside the report, "<report>.campaign". Changes
// since it was last written whole are kept in its journal beside it (CampaignJournalFor).
QString CampaignFileFor(const QString& reportPath);
// Writes the campaign whole or not at all, and empties its journal; the reason when it
// could not.
std::optional<QString> SaveCampaign(const Campaign& campaign, const QString& path);
// Reads a campaign file and makes the changes its journal holds; throws XmlFileError when
// the file cannot be read. A journal record cut short (by a power cut) ends the journal.
Campaign LoadCampaign(const QString& path);

// The subject and body of a template filled for one row (its keyword, address and site),
// the body's lines ended by LF.
struct FilledMessage {
    QString Subject;
    QString Body;
};
FilledMessage FillForRow(const QString& templatePath, const ReportProperties& report,
                         const CampaignRow& row, const QDateTime& now);

// One message that is due: the row, its step (0 the first message, n the n-th follow-up)
// and from when it may go (null for at once).
struct DueMessage {
    int Row = 0;
    int Step = 0;
    QDateTime At;
};
// The message to send next: the first waiting row's first message, else the follow-up due
// earliest, only to rows without a reply or bounce. None when the campaign has nothing more
// to send (or was cancelled).
std::optional<DueMessage> NextMessage(const Campaign& campaign, const OutreachLookup& outreach);

// The message of a step of a row, in its thread: a new Message-ID of the sender's domain;
// a follow-up answers the first message and refers to every earlier one. error is set when a
// follow-up's template cannot be read.
struct StepMessage {
    MailMessage Message;
    QString Template; // its file name
    QString Error;
};
StepMessage MessageFor(const Campaign& campaign, const DueMessage& due,
                       const ReportProperties& report, const QDateTime& now);

// What the campaign has done and has to do: messages sent, messages still to go (first
// messages and follow-ups to rows without reply), rows that failed and rows skipped.
struct CampaignProgress {
    int Sent = 0;
    int Waiting = 0;
    int Failed = 0;
    int Skipped = 0;

    bool operator==(const CampaignProgress&) const = default;
};
CampaignProgress ProgressOf(const Campaign& campaign, const OutreachLookup& outreach);
