// The pace of a campaign on a clock that a test moves: never more than the allowed
// messages in any hour, random gaps within their bounds, and no burst after a pause.
#include "corvane/campaign/pacing.h"

#include <gtest/gtest.h>
#include <QTimeZone>
#include <vector>

namespace {

const QDateTime kStart(QDate(2026, 12, 14), QTime(8, 0), QTimeZone::utc());

// A clock that stands until the test moves it, and a random source that repeats values.
struct FastTime {
    QDateTime now = kStart;
    std::vector<double> draws;
    size_t next = 0;

    Pacing PaceOf(int perHour) {
        return Pacing(
            perHour, [this] { return now; }, [this] { return draws[next++ % draws.size()]; });
    }
};

// Sends whenever the pace allows, until the clock reaches end; the times sent.
std::vector<QDateTime> SendUntil(FastTime& time, Pacing& pacing, const QDateTime& end) {
    std::vector<QDateTime> sent;
    for (;;) {
        time.now = std::max(time.now, pacing.NextSendAt());
        if (time.now >= end)
            return sent;
        pacing.Sent(time.now);
        sent.push_back(time.now);
    }
}

int MostInAnyHour(const std::vector<QDateTime>& sent) {
    int most = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        int inHour = 0;
        for (size_t j = i; j < sent.size() && sent[j] < sent[i].addSecs(3600); ++j)
            ++inHour;
        most = std::max(most, inHour);
    }
    return most;
}

TEST(Pacing, NeverMoreThanTheAllowedInAnyHourWithGapsWithinTheirBounds) {
    struct Case {
        int perHour;
        std::vector<double> draws;
    };
    const Case cases[] = {
        {30, {0.0}},                // always the shortest gap: the hour's cap holds
        {30, {0.999}},              // always the longest
        {30, {0.1, 0.9, 0.5, 0.0}}, // spread
        {1, {0.0, 0.7}},
        {120, {0.3, 0.0, 0.0, 0.8}},
    };
    for (const Case& c : cases) {
        FastTime time{.draws = c.draws};
        Pacing pacing = time.PaceOf(c.perHour);
        const std::vector<QDateTime> sent = SendUntil(time, pacing, kStart.addSecs(3 * 3600));
        SCOPED_TRACE(c.perHour);
        EXPECT_LE(MostInAnyHour(sent), c.perHour);
        // Over three hours the pace comes near the allowed one (the mean gap is the even
        // spacing, except where the hour's cap holds it back).
        EXPECT_GE(int(sent.size()), 3 * c.perHour * 2 / 3);
        const qint64 evenMs = 3600 * 1000 / c.perHour;
        for (size_t i = 1; i < sent.size(); ++i) {
            const qint64 gap = sent[i - 1].msecsTo(sent[i]);
            EXPECT_GE(gap, evenMs / 2) << i;
            // Longer only where the cap held the message back.
            if (gap > evenMs * 3 / 2) {
                ASSERT_GE(i, size_t(c.perHour));
                EXPECT_EQ(sent[i], sent[i - size_t(c.perHour)].addSecs(3600)) << i;
            }
        }
    }
}

TEST(Pacing, AfterAPauseTheMessagesGoOneGapApartNotAllAtOnce) {
    FastTime time{.draws = {0.5}};
    Pacing pacing = time.PaceOf(30);
    SendUntil(time, pacing, kStart.addSecs(600));
    // Paused for three hours: the first message may go at once, the next ones keep their gaps.
    time.now = kStart.addSecs(4 * 3600);
    const std::vector<QDateTime> sent = SendUntil(time, pacing, time.now.addSecs(600));
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.front(), kStart.addSecs(4 * 3600));
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(sent[i - 1].secsTo(sent[i]), 120) << "the even spacing of 30 an hour";
}

TEST(Pacing, NoLimitSendsAtOnceAndSendsBeforeARestartCount) {
    FastTime time{.draws = {0.0}};
    Pacing unlimited = time.PaceOf(0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_LE(unlimited.NextSendAt(), time.now);
        unlimited.Sent(time.now);
    }
    // Two of two an hour went in the last hour (before a restart): the next waits for the hour.
    Pacing restarted = time.PaceOf(2);
    restarted.Sent(kStart.addSecs(-1800));
    restarted.Sent(kStart.addSecs(-60));
    EXPECT_EQ(restarted.NextSendAt(), kStart.addSecs(1800));
}

} // namespace
