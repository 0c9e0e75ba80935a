#pragma once

#include "corvane/campaign/mailboxfindings.h"

#include <vector>

class ReportModel;

// What a look at the mailbox changed in a report.
struct RepliesApplied {
    int replied = 0; // rows newly marked as replied
    int bounced = 0; // rows whose address newly failed

    bool operator==(const RepliesApplied&) const = default;
};

// The campaign mails the report's rows were sent, to match the inbox against.
SentMailIndex SentMailsOf(const ReportModel& report);

// Marks the rows the findings answer: a reply sets the row's RepliedOn (the first reply
// counts), a bounce its BounceReason (the first one stays); an automatic reply changes
// nothing. A finding for a mail no row was sent is passed over, and so is one a row
// already carries, so a second look at the same inbox changes nothing.
RepliesApplied ApplyFindings(ReportModel& report, const std::vector<MailboxFinding>& findings);
