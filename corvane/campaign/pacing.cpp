/*
 * Computes when a campaign's next message may leave. NextSendAt takes the later of the random gap
 * after the last send and an hour after the oldest of the last perHour sends. Sent records each
 * send and draws the next gap.
 */
#include "corvane/campaign/pacing.h"

#include <memory>
#include <random>

namespace {
constexpr qint64 kHourMs = 3600 * 1000;
} // namespace

Pacing::Pacing(int perHour, Clock clock, Random random)
    : perHour_(perHour), clock_(std::move(clock)), random_(std::move(random)) {}

Pacing Pacing::Live(int perHour) {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return Pacing(
        perHour, [] { return QDateTime::currentDateTimeUtc(); },
        [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); });
}

QDateTime Pacing::NextSendAt() const {
    QDateTime at = gapEnds_.isValid() ? gapEnds_ : Now();
    if (perHour_ > 0 && int(lastSends_.size()) == perHour_)
        at = std::max(at, lastSends_.front().addMSecs(kHourMs));
    return at;
}

void Pacing::Sent(const QDateTime& at) {
    if (perHour_ <= 0)
        return;
    lastSends_.push_back(at);
    if (int(lastSends_.size()) > perHour_)
        lastSends_.pop_front();
    const double evenMs = double(kHourMs) / perHour_;
    // For example, perHour 12 gives an even gap of 300000 ms, and a random 0.2 gives 0.7 × 300000
    // = 210000 ms.
    gapEnds_ = at.addMSecs(qint64(evenMs * (0.5 + random_())));
}
