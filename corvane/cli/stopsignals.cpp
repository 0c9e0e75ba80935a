/*
 * Turns SIGINT and SIGTERM into the Received signal with a self-pipe. The handler writes the
 * signal number into a non-blocking pipe, a socket notifier on the read end wakes the event loop,
 * and takePending empties the pipe. The file-wide writeEnd both gives the handler its descriptor
 * and stops a second instance from being made.
 */
#include "stopsignals.h"

#include <cerrno>
#include <fcntl.h>
#include <QSocketNotifier>
#include <stdexcept>
#include <unistd.h>

namespace {

// The write end of the pipe of the one StopSignals there is.
volatile std::sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber) {
    // errno is restored because a write inside the handler could otherwise change it under the
    // interrupted code.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    if (writeEnd != -1)
        throw std::logic_error("only one StopSignals at a time");
    // Neither end goes to the child processes, and a full pipe never blocks the handler.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the stop signals");
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::takePending);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInterrupt_);
    ::sigaction(SIGTERM, &action, &previousTerminate_);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    // Cleared after the old handlers are back, so a new instance may be made.
    writeEnd = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void StopSignals::takePending() {
    unsigned char number = 0;
    // Reads until the non-blocking pipe is empty, so signals that arrived together each give one
    // Received.
    while (::read(pipe_[0], &number, 1) == 1)
        emit Received(number);
}
