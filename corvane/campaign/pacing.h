#pragma once

#include <deque>
#include <functional>
#include <QDateTime>

// How fast a campaign sends: at most perHour messages in any hour, each after a random
// gap from the one before, drawn evenly between half and one and a half times the even
// spacing (3600 / perHour seconds). perHour 0 sends without pause. Time and chance come
// from outside, so that a test can run an hour in a moment.
class Pacing {
public:
    using Clock = std::function<QDateTime()>;
    using Random = std::function<double()>; // evenly in [0, 1)

    Pacing(int perHour, Clock clock, Random random);
    // The system clock and a random source seeded by the system.
    static Pacing Live(int perHour);

    QDateTime Now() const { return clock_(); }
    int PerHour() const { return perHour_; }
    // When the next message may go; at once (or in the past) when nothing holds it back.
    QDateTime NextSendAt() const;
    // A message went at this time: the next waits its gap from it.
    void Sent(const QDateTime& at);

private:
    int perHour_;
    Clock clock_;
    Random random_;
    std::deque<QDateTime> lastSends_; // the latest perHour sends, oldest first
    QDateTime gapEnds_;
};
