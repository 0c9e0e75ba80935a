#include "corvane/campaign/campaignrunner.h"

#include <algorithm>
#include <QFile>
#include <QPointer>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {
// A wait longer than this is taken in steps, so that a due date days away is met.
constexpr qint64 kLongestWaitMs = 3600 * 1000;
// The connection to the mail server is kept open for a message due within this time;
// a server is not held waiting longer than that for nothing.
constexpr qint64 kKeepConnectionMs = 30 * 1000;
// A follow-up goes only after the mailbox was looked at within this time, so that a reply
// that came in since stops it.
constexpr qint64 kRepliesFreshMs = 2 * 60 * 1000;
} // namespace

CampaignRunner::CampaignRunner(Campaign campaign, QString file, ReportProperties sender,
                               SmtpServer server, Pacing pacing, CampaignLinks links,
                               QObject* parent)
    : QObject(parent), campaign_(std::move(campaign)),
      store_(std::make_unique<CampaignStore>(std::move(file))), sender_(std::move(sender)),
      pacing_(std::move(pacing)), links_(std::move(links)), mail_(std::move(server)) {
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
    connect(&mail_, &MailSender::Sent, this, &CampaignRunner::sent);
}

CampaignRunner::~CampaignRunner() {
    disconnect(&mail_, nullptr, this, nullptr);
    if (cancel_)
        cancel_->Cancel();
}

void CampaignRunner::Start() {
    fold();
    schedule();
}

void CampaignRunner::Pause() {
    if (campaign_.Paused || campaign_.Cancelled)
        return;
    timer_.stop();
    nextAt_ = {};
    mail_.Close();
    keep({CampaignEvent::Kind::Paused});
    emit Changed();
}

void CampaignRunner::Resume() {
    if (!campaign_.Paused)
        return;
    keep({CampaignEvent::Kind::Resumed});
    emit Changed();
    schedule();
}

void CampaignRunner::Cancel() {
    if (campaign_.Cancelled)
        return;
    timer_.stop();
    nextAt_ = {};
    if (cancel_)
        cancel_->Cancel();
    keep({CampaignEvent::Kind::Cancelled});
    emit Changed();
    schedule();
}

CampaignProgress CampaignRunner::Progress() const {
    return ProgressOf(campaign_, links_.Outreach);
}

bool CampaignRunner::Done() const {
    return !sending_ && !NextMessage(campaign_, links_.Outreach);
}

QDateTime CampaignRunner::NextSendAt() const {
    return nextAt_;
}

void CampaignRunner::schedule() {
    if (sending_ || campaign_.Paused)
        return;
    const std::optional<DueMessage> due = NextMessage(campaign_, links_.Outreach);
    if (!due) {
        nextAt_ = {};
        if (!finished_) {
            finished_ = true;
            mail_.Close();
            fold();
            emit Finished();
        }
        return;
    }
    nextAt_ = pacing_.NextSendAt();
    if (due->At.isValid())
        nextAt_ = std::max(nextAt_, due->At);
    const qint64 wait = std::clamp<qint64>(pacing_.Now().msecsTo(nextAt_), 0, kLongestWaitMs);
    if (wait > kKeepConnectionMs)
        mail_.Close();
    timer_.start(std::chrono::milliseconds(wait));
}

void CampaignRunner::sendDue() {
    const QDateTime now = pacing_.Now();
    const std::optional<DueMessage> due = NextMessage(campaign_, links_.Outreach);
    if (!due || now < pacing_.NextSendAt() || (due->At.isValid() && now < due->At)) {
        schedule();
        return;
    }
    if (due->Step > 0 && checkingRepliesFirst(now))
        return;
    const CampaignRow& row = campaign_.Rows[size_t(due->Row)];
    const QString refusal = links_.MayWrite(row.Address);
    if (!refusal.isEmpty()) {
        keep({CampaignEvent::Kind::Skipped, due->Row, refusal});
        emit Changed();
        schedule();
        return;
    }
    StepMessage message = MessageFor(campaign_, *due, sender_, now);
    if (!message.Error.isEmpty()) {
        keep({CampaignEvent::Kind::Failed, due->Row, message.Error});
        emit Changed();
        schedule();
        return;
    }
    nextAt_ = {};
    cancel_ = std::make_shared<SmtpCancel>();
    // The server cannot take it before the changes up to the message before the latest are
    // synced: the disk's sync (a few milliseconds, longer than a message to a near server)
    // overlaps two messages, and a power cut loses the record of at most the two sent last,
    // a crash of the program none.
    mail_.Send(message.Message, cancel_, store_->OnDisk(1));
    sending_ = Sending{*due, std::move(message)};
}

void CampaignRunner::sent(const QString& error) {
    const Sending done = std::move(*sending_);
    sending_.reset();
    cancel_.reset();
    if (error.isEmpty()) {
        const QDateTime at = pacing_.Now().toUTC();
        const SentMail mail{at, done.Message.Template, done.Message.Message.messageId,
                            done.Due.Step};
        pacing_.Sent(at);
        // On the disk before anything else, so that a restart does not send it again.
        keep({CampaignEvent::Kind::Sent, done.Due.Row, {}, mail});
        links_.Record(campaign_.Rows[size_t(done.Due.Row)].URL, mail);
        emit Changed();
    } else if (!campaign_.Cancelled) {
        keep({CampaignEvent::Kind::Failed, done.Due.Row, error});
        emit Changed();
    }
    schedule();
}

void CampaignRunner::keep(const CampaignEvent& event) {
    Apply(campaign_, event);
    if (const std::optional<QString> failure = store_->Record(campaign_, event))
        holdAfterFailure(*failure);
}

void CampaignRunner::fold() {
    if (const std::optional<QString> failure = store_->Fold(campaign_))
        holdAfterFailure(*failure);
}

void CampaignRunner::holdAfterFailure(const QString& reason) {
    if (!campaign_.Paused && !campaign_.Cancelled) {
        campaign_.Paused = true;
        timer_.stop();
        nextAt_ = {};
        mail_.Close();
    }
    emit SaveFailed(reason);
}

std::optional<QString> CampaignRunner::MoveTo(const QString& file) {
    if (file == store_->Path())
        return std::nullopt;
    auto moved = std::make_unique<CampaignStore>(file);
    if (std::optional<QString> failure = moved->Fold(campaign_))
        return failure;
    const QString old = std::exchange(store_, std::move(moved))->Path();
    QFile::remove(CampaignJournalFor(old));
    QFile::remove(old);
    return std::nullopt;
}

bool CampaignRunner::checkingRepliesFirst(const QDateTime& now) {
    if (checkingReplies_)
        return true;
    if (!links_.CheckReplies ||
        (repliesCheckedAt_.isValid() && repliesCheckedAt_.msecsTo(now) < kRepliesFreshMs))
        return false;
    checkingReplies_ = true;
    repliesCheckedAt_ = now;
    // Not straight on to the send: the campaign may have been paused meanwhile.
    links_.CheckReplies([self = QPointer(this)] {
        if (self) {
            self->checkingReplies_ = false;
            self->schedule();
        }
    });
    return true;
}
