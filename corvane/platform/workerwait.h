#pragma once

#include <functional>
#include <optional>
#include <type_traits>

// Runs a blocking call (a mail or file transfer) on a worker thread while the calling
// thread waits in a nested event loop, so the windows keep painting and answering. The
// steps around the call keep their order: this returns once the call has returned.
void RunWhileWaiting(const std::function<void()>& work);

template <typename Work>
requires(!std::is_void_v<std::invoke_result_t<Work&>>) std::invoke_result_t<Work&> RunWhileWaiting(
    Work work) {
    std::optional<std::invoke_result_t<Work&>> result;
    RunWhileWaiting(std::function<void()>([&] { result.emplace(work()); }));
    return std::move(*result);
}
