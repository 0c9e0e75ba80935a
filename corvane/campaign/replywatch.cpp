/*
 * Connects a report's rows to what a mailbox check found. SentMailsOf gathers every row's outreach
 * history into an index for the check. ApplyFindings maps each finding, through the MessageId of
 * the mail it answers, back to the row that sent it, and records it there.
 */
#include "corvane/campaign/replywatch.h"

#include "corvane/report/reportmodel.h"

#include <QHash>

SentMailIndex SentMailsOf(const ReportModel& report) {
    std::vector<OutreachHistory> histories;
    histories.reserve(std::size_t(report.Count()));
    for (int row = 0; row < report.Count(); ++row)
        histories.push_back(report.Outreach(row));
    return SentMailIndex::FromHistories(histories);
}

RepliesApplied ApplyFindings(ReportModel& report, const std::vector<MailboxFinding>& findings) {
    QHash<QString, int> rowOfMail;
    for (int row = 0; row < report.Count(); ++row) {
        for (const SentMail& mail : report.Outreach(row).Sent)
            rowOfMail.insert(mail.MessageId, row);
    }
    RepliesApplied applied;
    for (const MailboxFinding& finding : findings) {
        const auto found = rowOfMail.constFind(finding.messageId);
        if (found == rowOfMail.cend() || finding.kind == FindingKind::AutomaticReply)
            continue;
        OutreachHistory outreach = report.Outreach(*found);
        if (finding.kind == FindingKind::Reply && outreach.RepliedOn.isNull()) {
            // The date kept is the UTC calendar day of the reply.
            outreach.RepliedOn = finding.date.toUTC().date();
            ++applied.replied;
        } else if (finding.kind == FindingKind::Bounce && outreach.BounceReason.isEmpty()) {
            outreach.BounceReason =
                finding.reason.isEmpty() ? QStringLiteral("undeliverable") : finding.reason;
            ++applied.bounced;
        } else {
            continue;
        }
        report.SetOutreach(*found, outreach);
    }
    return applied;
}
