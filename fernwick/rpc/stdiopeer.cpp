#include "stdiopeer.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace rpc {

namespace {
constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
// Bytes read per wake-up at most, so that a flood cannot starve the event loop.
constexpr int kReadsPerWakeUp = 16;
} // namespace

StdioPeer::StdioPeer(QObject* parent) : Peer(parent), notifier_(kInput, QSocketNotifier::Read) {
    std::signal(SIGPIPE, SIG_IGN);
    inputFlags_ = ::fcntl(kInput, F_GETFL);
    if (inputFlags_ != -1)
        ::fcntl(kInput, F_SETFL, inputFlags_ | O_NONBLOCK);
    connect(&notifier_, &QSocketNotifier::activated, this, &StdioPeer::readInput);
}

StdioPeer::~StdioPeer() {
    if (inputFlags_ != -1)
        ::fcntl(kInput, F_SETFL, inputFlags_);
}

void StdioPeer::readInput() {
    std::array<char, 64 * 1024> buffer;
    for (int i = 0; i < kReadsPerWakeUp; ++i) {
        const ssize_t got = ::read(kInput, buffer.data(), buffer.size());
        if (got > 0) {
            Receive(QByteArrayView(buffer.data(), got));
            // A short read emptied the pipe; the notifier wakes us when more comes.
            if (got < ssize_t(buffer.size()))
                return;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        notifier_.setEnabled(false);
        EndOfInput(got == 0 ? u"end of input"_s : u"cannot read the input"_s);
        return;
    }
}

bool StdioPeer::WriteBytes(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(kOutput, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{kOutput, POLLOUT, 0};
            if (::poll(&out, 1, -1) >= 0 || errno == EINTR)
                continue;
            return false;
        }
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

void StdioPeer::ShutDown() {
    notifier_.setEnabled(false);
}

} // namespace rpc
