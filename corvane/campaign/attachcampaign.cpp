/*
 * Wires the results window to the mail campaign. AttachCampaign creates a CampaignHost owned by
 * the window and hands it callbacks that check a recipient, read and record a site's outreach in
 * the report, and look in the mailbox for replies before a follow-up. It then connects the
 * window's load, rename, Write to Selected and Check for Replies signals to the host and keeps the
 * campaign's progress in the status bar. A site's row is the one whose URL column matches exactly,
 * and a mailbox scan runs either while the window waits or on a thread of its own.
 */
#include "corvane/campaign/attachcampaign.h"

#include "corvane/app/imapsettings.h"
#include "corvane/app/serversettings.h"
#include "corvane/campaign/campaignhost.h"
#include "corvane/campaign/donotcontact.h"
#include "corvane/campaign/frmwritetoselected.h"
#include "corvane/campaign/mailboxscan.h"
#include "corvane/campaign/oncepersite.h"
#include "corvane/campaign/replywatch.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/mailaddress.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/workerwait.h"
#include "corvane/results/frmmain.h"

#include <functional>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

int RowOfSite(const ReportModel& report, const QString& url) {
    // The first row whose URL text equals url exactly, or -1 when there is none, which the callers
    // treat as an unknown site.
    return int(report.ColumnTexts(ReportModel::ColURL).indexOf(url));
}

} // namespace

OutreachHistory OutreachOfSite(const ReportModel& report, const QString& url) {
    const int row = RowOfSite(report, url);
    // An unknown site has an empty history.
    return row < 0 ? OutreachHistory{} : report.Item(row).Outreach;
}

void RecordSentMail(ReportModel& report, const QString& url, const SentMail& mail) {
    const int row = RowOfSite(report, url);
    if (row < 0)
        return;
    // The history is copied, extended and written back whole through SetOutreach.
    OutreachHistory outreach = report.Outreach(row);
    outreach.Sent.push_back(mail);
    report.SetOutreach(row, outreach);
    // Only a mail with Step 0 changes the status; every mail is added to the history and marks the
    // report changed.
    if (mail.Step == 0)
        report.SetStatus(row, u"Contacted"_s);
    report.MarkChanged();
}

namespace {

// A look at the mailbox of the settings for replies and bounces to the report's campaign
// mails, taken on the window's thread; none without a mailbox in the settings.
struct ReplyCheck {
    ImapServer server;
    // Run uses only these copies, so a scan on another thread needs nothing from the report.
    SentMailIndex ours;

    MailboxScan Run() const {
        return ScanMailbox(server, {}, ours, QDateTime::currentDateTimeUtc());
    }
};
std::optional<ReplyCheck> ReplyCheckOf(const ReportModel& report) {
    const ImapSettings settings = ImapSettings::Load();
    // A blank server name in the mailbox settings means no check at all.
    if (settings.server.trimmed().isEmpty())
        return std::nullopt;
    return ReplyCheck{MailboxServer(settings), SentMailsOf(report)};
}
// Marks the rows the scan found answers to.
RepliesApplied TakeFindings(ReportModel& report, const MailboxScan& scan) {
    const RepliesApplied applied = ApplyFindings(report, scan.findings);
    // The report is marked changed only when something was applied, so a scan with no findings
    // leaves it as it was.
    if (applied != RepliesApplied{})
        report.MarkChanged();
    return applied;
}

// Item > Check for Replies: the window waits for the answer. The reason when the mailbox
// could not be read or none is set.
std::optional<QString> CheckReplies(ReportModel& report, RepliesApplied& applied) {
    const std::optional<ReplyCheck> check = ReplyCheckOf(report);
    if (!check)
        return u"No mailbox for replies is set: enter it under Mailing Wizard > Mail "
               u"Configuration."_s;
    // RunWhileWaiting returns only with the scan's result.
    const MailboxScan scan = RunWhileWaiting([&] { return check->Run(); });
    // On a failed scan nothing is applied and its error becomes the reason.
    if (!scan.error.isEmpty())
        return scan.error;
    applied = TakeFindings(report, scan);
    return std::nullopt;
}

// Before a follow-up, quietly and on a thread of its own: a mailbox that cannot be read
// leaves the rows as they are. done comes from the event loop, unless the window went.
void CheckRepliesBeside(frmMain& results, std::function<void()> done) {
    const std::optional<ReplyCheck> check = ReplyCheckOf(results);
    // With no mailbox, done runs at once, inside this call.
    if (!check) {
        done();
        return;
    }
    // The result is shared by the thread and the finished handler, and lives until both have let
    // it go.
    auto scan = std::make_shared<MailboxScan>();
    // The thread gets its own copy of the check.
    QThread* thread = QThread::create([check = *check, scan] { *scan = check.Run(); });
    // The thread object deletes itself once it has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With results as the context, the handler runs on the window's thread and is dropped if the
    // window is destroyed first, so done is then never called.
    QObject::connect(thread, &QThread::finished, &results,
                     [&results, scan, done = std::move(done)] {
                         // A failed scan changes no row, but done still runs and the follow-up
                         // goes ahead.
                         if (scan->error.isEmpty())
                             TakeFindings(results, *scan);
                         done();
                     });
    thread->start();
}

// The selected rows for a campaign: the first of each site (once per site), those of
// other sites skipped with the reason.
std::vector<CampaignRow> CampaignCandidates(frmMain& results) {
    std::vector<int> chosen;
    const LynxGrid& grid = *results.grdResults();
    for (int row = 0; row < grid.ItemCount(); ++row)
        if (grid.ItemSelected(row))
            chosen.push_back(row);
    const SitePlan plan = PlanOncePerSite(results, chosen);
    std::vector<CampaignRow> candidates;
    // The rows to write come first, in the plan's order, then the skipped ones with their reason.
    for (const int row : plan.write) {
        const ReportItem item = results.Item(row);
        candidates.push_back({item.URL, item.Keyword, item.Outreach.ContactEmail});
    }
    for (const SitePlan::Skip& skip : plan.skip) {
        candidates.push_back({.URL = results.Item(skip.row).URL,
                              .State = CampaignState::Skipped,
                              .Reason = skip.reason});
    }
    return candidates;
}

// The report's campaign, while it has one, stands at the foot of the results window.
std::function<void()> ShowProgressIn(frmMain& results, CampaignHost& host) {
    // The label is owned by the window; the bar starts hidden and shows only while the host has a
    // runner.
    auto* label = new QLabel(&results);
    label->setObjectName(u"lblCampaign"_s);
    QStatusBar& bar = *results.statusBar();
    bar.addWidget(label, 1);
    bar.hide();
    // show asks the host for its runner on every call, so it stays right whatever changed.
    auto show = [&bar, &host, label] {
        const CampaignRunner* runner = host.Runner();
        bar.setVisible(runner != nullptr);
        label->setText(runner != nullptr ? u"Campaign: "_s + ProgressText(*runner) : QString());
    };
    QObject::connect(&host, &CampaignHost::RunnerChanged, label, [&host, label, show] {
        if (CampaignRunner* runner = host.Runner()) {
            // Earlier links from this runner to the label are removed first, so a runner announced
            // twice does not update the label twice.
            QObject::disconnect(runner, nullptr, label, nullptr);
            QObject::connect(runner, &CampaignRunner::Changed, label, show);
            QObject::connect(runner, &CampaignRunner::Finished, label, show);
        }
        show();
    });
    // Returned so that Check for Replies can refresh the line after it has applied its findings.
    return show;
}

} // namespace

void AttachCampaign(frmMain& results) {
    CampaignLinks links{
        [notListed = DoNotContactCheck()](const QString& address) {
            const MailAddress recipient = MailAddress::Parse(address, u"recipient address"_s);
            return recipient.IsValid() ? notListed(address) : recipient.Error();
        },
        [&results](const QString& url) { return OutreachOfSite(results, url); },
        [&results](const QString& url, const SentMail& mail) {
            RecordSentMail(results, url, mail);
        },
        [&results](std::function<void()> done) { CheckRepliesBeside(results, std::move(done)); }};
    // The host is a child of the window. The pacing callback reads the hourly rate from the
    // settings each time it is called, not once here.
    auto* host = new CampaignHost(
        results, std::move(links), [] { return Pacing::Live(CampaignMessagesPerHour()); },
        &results);
    const std::function<void()> showProgress = ShowProgressIn(results, *host);
    // A report being loaded lets the host take up the campaign saved for it.
    QObject::connect(&results, &frmMain::ReportLoaded, host, &CampaignHost::TakeUpSaved);
    QObject::connect(&results, &frmMain::ReportRenamed, host, [&results, host](const QString& old) {
        // FollowReport gives a reason when the campaign could not move, and the message names the
        // old file it stays beside.
        if (const std::optional<QString> failure = host->FollowReport())
            messageboxes::Show(&results, {u"The report's campaign could not be kept beside its new "
                                          u"file, so it stays beside %1: %2"_s.arg(old, *failure),
                                          u"Write to Selected"_s, messageboxes::Icon::Exclamation});
    });
    QObject::connect(host, &CampaignHost::SaveFailed, &results, [&results](const QString& reason) {
        messageboxes::Show(&results,
                           {u"The campaign is paused: its file could not be written (%1). "
                            u"A message sent now could go twice after a restart. Resume it "
                            u"with Item > Write to Selected... once the file can be "
                            u"written."_s.arg(reason),
                            u"Write to Selected"_s, messageboxes::Icon::Exclamation});
    });
    QObject::connect(&results, &frmMain::WriteToSelectedRequested, host, [&results, host] {
        // The campaign is kept beside the report file, so a report that does not exist as a file
        // on disk cannot have one.
        if (!QFileInfo(results.ReportName).isFile()) {
            messageboxes::Show(&results, {u"Save the report first: its campaign is kept beside "
                                          u"the report file."_s,
                                          u"Write to Selected"_s, messageboxes::Icon::Exclamation});
            return;
        }
        // The candidates are taken from the selection at this moment, and the dialog is modal:
        // exec returns only when it closes.
        frmWriteToSelected(results, CampaignCandidates(results), *host, &results).exec();
    });
    // A reply ends its row's follow-ups: fewer messages wait.
    QObject::connect(&results, &frmMain::CheckRepliesRequested, host, [&results, showProgress] {
        RepliesApplied applied;
        const std::optional<QString> error = CheckReplies(results, applied);
        // The status line is refreshed before any message, error or not.
        showProgress();
        if (error) {
            messageboxes::Show(&results,
                               {*error, u"Check for Replies"_s, messageboxes::Icon::Exclamation});
            return;
        }
        messageboxes::Show(
            &results,
            {u"Replies found: %1. Undeliverable: %2."_s.arg(applied.replied).arg(applied.bounced),
             u"Check for Replies"_s, messageboxes::Icon::Information});
    });
}
