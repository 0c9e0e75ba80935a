#include "corvane/campaign/campaignrunner.h"

#include <algorithm>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {
// A wait longer than this is taken in steps, so that a due date days away is met.
constexpr qint64 kLongestWaitMs = 3600 * 1000;
} // namespace

CampaignRunner::CampaignRunner(Campaign campaign, QString file, ReportProperties sender,
                               SmtpServer server, Pacing pacing, CampaignLinks links,
                               QObject* parent)
    : QObject(parent), campaign_(std::move(campaign)), file_(std::move(file)),
      sender_(std::move(sender)), client_(std::move(server)), pacing_(std::move(pacing)),
      links_(std::move(links)) {
    // The messages sent before (in an earlier run) count for the pace.
    std::vector<QDateTime> sentAt;
    for (const CampaignRow& row : campaign_.Rows)
        for (const SentMail& mail : row.Sent)
            sentAt.push_back(mail.SentAt);
    std::sort(sentAt.begin(), sentAt.end());
    for (const QDateTime& at : sentAt)
        pacing_.Sent(at);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CampaignRunner::sendDue);
}

CampaignRunner::~CampaignRunner() {
    if (sending_ == nullptr)
        return;
    disconnect(sending_, nullptr, this, nullptr);
    cancel_->Cancel();
    sending_->wait();
    delete sending_;
}

void CampaignRunner::Start() {
    schedule();
}

void CampaignRunner::Pause() {
    if (campaign_.Paused || campaign_.Cancelled)
        return;
    campaign_.Paused = true;
    timer_.stop();
    nextAt_ = {};
    save();
    emit Changed();
}

void CampaignRunner::Resume() {
    if (!campaign_.Paused)
        return;
    campaign_.Paused = false;
    save();
    emit Changed();
    schedule();
}

void CampaignRunner::Cancel() {
    if (campaign_.Cancelled)
        return;
    campaign_.Cancelled = true;
    timer_.stop();
    nextAt_ = {};
    if (cancel_)
        cancel_->Cancel();
    for (CampaignRow& row : campaign_.Rows)
        if (row.State == CampaignState::Waiting) {
            row.State = CampaignState::Skipped;
            row.Reason = u"The campaign was cancelled."_s;
        }
    save();
    emit Changed();
    schedule();
}

CampaignProgress CampaignRunner::Progress() const {
    return ProgressOf(campaign_, links_.Outreach);
}

bool CampaignRunner::Done() const {
    return sending_ == nullptr && !NextMessage(campaign_, links_.Outreach);
}

QDateTime CampaignRunner::NextSendAt() const {
    return nextAt_;
}

void CampaignRunner::schedule() {
    if (sending_ != nullptr || campaign_.Paused)
        return;
    const std::optional<DueMessage> due = NextMessage(campaign_, links_.Outreach);
    if (!due) {
        nextAt_ = {};
        if (!finished_) {
            finished_ = true;
            emit Finished();
        }
        return;
    }
    nextAt_ = pacing_.NextSendAt();
    if (due->At.isValid())
        nextAt_ = std::max(nextAt_, due->At);
    const qint64 wait = std::clamp<qint64>(pacing_.Now().msecsTo(nextAt_), 0, kLongestWaitMs);
    timer_.start(std::chrono::milliseconds(wait));
}

void CampaignRunner::sendDue() {
    const QDateTime now = pacing_.Now();
    const std::optional<DueMessage> due = NextMessage(campaign_, links_.Outreach);
    if (!due || now < pacing_.NextSendAt() || (due->At.isValid() && now < due->At)) {
        schedule();
        return;
    }
    const CampaignRow& row = campaign_.Rows[size_t(due->Row)];
    const QString refusal = links_.MayWrite(row.Address);
    if (!refusal.isEmpty()) {
        markRow(due->Row, CampaignState::Skipped, refusal);
        schedule();
        return;
    }
    const StepMessage message = MessageFor(campaign_, *due, sender_, now);
    if (!message.Error.isEmpty()) {
        markRow(due->Row, CampaignState::Failed, message.Error);
        schedule();
        return;
    }
    nextAt_ = {};
    cancel_ = std::make_shared<SmtpCancel>();
    auto error = std::make_shared<QString>();
    sending_ = QThread::create([client = client_, mail = message.Message, cancel = cancel_, error] {
        *error = client.Send(mail, *cancel);
    });
    connect(sending_, &QThread::finished, this, [this, due = *due, message, error] {
        sending_->deleteLater();
        sending_ = nullptr;
        sent(due.Row, due.Step, message, *error);
    });
    sending_->start();
}

void CampaignRunner::sent(int row, int step, const StepMessage& message, const QString& error) {
    cancel_.reset();
    CampaignRow& target = campaign_.Rows[size_t(row)];
    if (error.isEmpty()) {
        const QDateTime at = pacing_.Now().toUTC();
        const SentMail mail{at, message.Template, message.Message.messageId, step};
        target.Sent.push_back(mail);
        target.State = CampaignState::Sent;
        pacing_.Sent(at);
        links_.Record(target.URL, mail);
        save();
        emit Changed();
    } else if (!campaign_.Cancelled) {
        markRow(row, CampaignState::Failed, error);
    }
    schedule();
}

void CampaignRunner::markRow(int row, CampaignState state, const QString& reason) {
    CampaignRow& target = campaign_.Rows[size_t(row)];
    target.State = state;
    target.Reason = reason;
    save();
    emit Changed();
}

void CampaignRunner::save() {
    if (const std::optional<QString> failure = SaveCampaign(campaign_, file_))
        emit SaveFailed(*failure);
}
