#pragma once

#include "corvane/campaign/campaign.h"
#include "corvane/campaign/pacing.h"
#include "corvane/platform/smtpclient.h"
#include "corvane/report/reportproperties.h"

#include <functional>
#include <memory>
#include <QObject>
#include <QString>
#include <QTimer>

class QThread;

// How a running campaign reaches the report it writes from.
struct CampaignLinks {
    // Whether an address may be written to: empty for yes, else why not. Asked right
    // before each message.
    std::function<QString(const QString& address)> MayWrite;
    // What outreach learnt of the row of a site; a reply or a bounce ends its follow-ups.
    OutreachLookup Outreach;
    // A message went to the row of this site.
    std::function<void(const QString& url, const SentMail& mail)> Record;
};

// Sends a campaign's messages one at a time as they come due, each beside the event loop
// (the window keeps answering), at the pace allowed; keeps the campaign's file up to date
// after every change, so that it goes on where it stood after a restart.
class CampaignRunner : public QObject {
    Q_OBJECT
public:
    CampaignRunner(Campaign campaign, QString file, ReportProperties sender, SmtpServer server,
                   Pacing pacing, CampaignLinks links, QObject* parent = nullptr);
    // A send under way is cancelled and waited for.
    ~CampaignRunner() override;

    // Sends what is due and waits for what comes due later, unless paused or cancelled.
    void Start();
    void Pause();
    void Resume();
    // Nothing more is sent: the waiting rows are skipped, no follow-up goes.
    void Cancel();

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
    // The campaign's file could not be written (the reason).
    void SaveFailed(const QString& reason);

private:
    // Waits for the next due message.
    void schedule();
    void sendDue();
    void sent(int row, int step, const StepMessage& message, const QString& error);
    void markRow(int row, CampaignState state, const QString& reason);
    void save();

    Campaign campaign_;
    QString file_;
    ReportProperties sender_;
    SmtpClient client_;
    Pacing pacing_;
    CampaignLinks links_;
    QTimer timer_;
    QDateTime nextAt_;
    QThread* sending_ = nullptr;
    std::shared_ptr<SmtpCancel> cancel_;
    bool finished_ = false;
};
