/*
 * Checks that RunWhileWaiting hands back the value its work returns, that queued events such as
 * timer ticks keep running while that work blocks, and that work which ends at once never leaves
 * the call hanging.
 */
#include "corvane/platform/workerwait.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <QTimer>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(RunWhileWaiting, EventsRunWhileTheWorkBlocksAndItsResultComesBack) {
    std::atomic<bool> release{false};
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            release = true;
    });
    timer.start();
    // The work spins until the third timer tick sets release, so the call can only return if timer
    // events are processed during the wait; at a 5 ms interval that is roughly 15 ms.
    const int answer = RunWhileWaiting([&] {
        while (!release)
            std::this_thread::sleep_for(1ms);
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_GE(ticks, 3);
}

TEST(RunWhileWaiting, WorkThatEndsAtOnceDoesNotLeaveTheLoopWaiting) {
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(RunWhileWaiting([i] { return i; }), i);
}

} // namespace
