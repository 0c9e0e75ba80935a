#pragma once

#include "corvane/campaign/campaign.h"
#include "corvane/campaign/campaignjournal.h"
#include "corvane/campaign/mailsender.h"
#include "corvane/campaign/pacing.h"
#include "corvane/platform/smtpclient.h"
#include "corvane/report/reportproperties.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QTimer>

// How a running campaign reaches the report it writes from.
struct CampaignLinks {
    // Whether an address may be written to: empty for yes, else why not. Asked right
    // before each message.
    std::function<QString(const QString& address)> MayWrite;
    // What outreach learnt of the row of a site; a reply or a bounce ends its follow-ups.
    OutreachLookup Outreach;
    // A message went to the row of this site.
    std::function<void(const QString& url, const SentMail& mail)> Record;
    // Looks at the mailbox for replies and bounces and marks their rows, then calls done
    // (from the event loop); asked before a follow-up when the last look is not recent.
    // Unset: follow-ups go by what the rows know.
    std::function<void(std::function<void()> done)> CheckReplies = {};
};

// Sends a campaign's messages one at a time as they come due, each beside the event loop
// (the window keeps answering), at the pace allowed, over one connection while they follow
// each other closely; keeps every change in the campaign file's journal as it happens
// (synced to the disk while the next message is under way), so that it goes on where it
// stood after a restart or a crash and sends nothing twice.
class CampaignRunner : public QObject {
    Q_OBJECT
public:
    CampaignRunner(Campaign campaign, QString file, ReportProperties sender, SmtpServer server,
                   Pacing pacing, CampaignLinks links, QObject* parent = nullptr);
    // A send under way is cancelled and waited for.
    ~CampaignRunner() override;

    // Writes the campaign's file whole, then sends what is due and waits for what comes due
    // later, unless paused or cancelled.
    void Start();
    void Pause();
    void Resume();
    // Nothing more is sent: the waiting rows are skipped, no follow-up goes.
    void Cancel();
    // The campaign's file is now this one (the report was saved under another name): the
    // campaign is written there whole, and its old file and journal are removed. The reason
    // when it could not be written (the old file stays in use then).
    std::optional<QString> MoveTo(const QString& file);

    const Campaign& Queue() const { return campaign_; }
    CampaignProgress Progress() const;
    bool Paused() const { return campaign_.Paused; }
    // Whether nothing more will be sent.
    bool Done() const;
    // When the next message is to go; null when none is, or while a send is under way.
    QDateTime NextSendAt() const;

signals:
    // A message went, failed or was skipped; paused, resumed, cancelled.
    void Changed();
    // The campaign has nothing more to send.
    void Finished();
    // The campaign's file or its journal could not be written (the reason): the campaign
    // pauses, since a message sent now could go again after a restart.
    void SaveFailed(const QString& reason);

private:
    // The message being sent.
    struct Sending {
        DueMessage Due;
        StepMessage Message;
    };

    // Waits for the next due message.
    void schedule();
    void sendDue();
    void sent(const QString& error);
    // Makes the change and keeps it on the disk.
    void keep(const CampaignEvent& event);
    void fold();
    // Stops sending until Resume, after a change could not be kept (nothing is recorded).
    void holdAfterFailure(const QString& reason);
    // Whether a follow-up waits for a look at the mailbox first (started here).
    bool checkingRepliesFirst(const QDateTime& now);

    Campaign campaign_;
    std::unique_ptr<CampaignStore> store_;
    ReportProperties sender_;
    Pacing pacing_;
    CampaignLinks links_;
    QTimer timer_;
    QDateTime nextAt_;
    MailSender mail_;
    std::optional<Sending> sending_;
    std::shared_ptr<SmtpCancel> cancel_; // of the message being sent
    bool finished_ = false;
    bool checkingReplies_ = false;
    QDateTime repliesCheckedAt_;
};
