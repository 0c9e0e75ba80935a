// The child of rpc_bench. Plain: a protocol server whose "echo" returns its arguments.
// With --echo: reads lines from stdin through the same kind of event-loop notifier and
// writes each straight back, the bare pipe round trip the protocol is compared with.
#include "fernwick/rpc/stdiopeer.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool writeAll(const char* data, ssize_t left) {
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

int runEcho() {
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&notifier] {
        std::array<char, 64 * 1024> buffer;
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0 || !writeAll(buffer.data(), got)) {
            notifier.setEnabled(false);
            QCoreApplication::exit(0);
        }
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().contains(u"--echo"_s))
        return runEcho();
    rpc::StdioPeer peer;
    QObject::connect(&peer, &rpc::Peer::Lost, &app, [] { QCoreApplication::exit(0); });
    peer.SetHandler([](const QString& member, const QJsonArray& args) -> QJsonValue {
        if (member == "echo"_L1)
            return args;
        throw rpc::CallError(u"unknown member: "_s + member);
    });
    return QCoreApplication::exec();
}
