#include "readyclock.h"

#include <algorithm>

namespace rpc {

ReadyClock::ReadyClock(std::function<void(std::chrono::milliseconds)> onTick)
    : onTick_(std::move(onTick)) {
    timer_.setInterval(kTick);
    QObject::connect(&timer_, &QTimer::timeout, [this] { onTick_(take()); });
}

void ReadyClock::Start() {
    since_.start();
    timer_.start();
}

std::chrono::milliseconds ReadyClock::Stop() {
    if (!timer_.isActive())
        return std::chrono::milliseconds(0);
    timer_.stop();
    return take();
}

std::chrono::milliseconds ReadyClock::take() {
    const std::chrono::milliseconds gap(since_.restart());
    return std::min(gap, 2 * kTick);
}

} // namespace rpc
