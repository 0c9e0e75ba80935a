#include "childpeer.h"

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace rpc {

namespace {
constexpr int kKillWaitMs = 5000;
}

ChildPeer::ChildPeer(const QString& program, const QStringList& arguments, QObject* parent)
    : Peer(parent) {
    SetCallTimeout(kDefaultCallTimeout);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this,
            [this] { Receive(process_.readAllStandardOutput()); });
    connect(&process_, &QProcess::finished, this, &ChildPeer::onFinished);
    connect(&process_, &QProcess::errorOccurred, this, &ChildPeer::onError);
    // The child keeps out of the terminal's process group: Ctrl+C reaches the program,
    // which ends its children in order, rather than killing them under it. A child whose
    // parent is gone sees its input close and ends.
    process_.setChildProcessModifier([] { ::setpgid(0, 0); });
    process_.start(program, arguments);
    if (process_.waitForStarted())
        pid_ = process_.processId();
    else // reported from the event loop, so that the owner can connect to Lost first
        QMetaObject::invokeMethod(
            this, [this] { Lose(startError_); }, Qt::QueuedConnection);
}

ChildPeer::~ChildPeer() {
    disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(int(kExitGrace.count())))
        reap();
}

bool ChildPeer::WriteBytes(const QByteArray& bytes) {
    if (!startError_.isEmpty()) {
        Lose(startError_);
        return false;
    }
    return process_.state() == QProcess::Running && process_.write(bytes) == bytes.size();
}

void ChildPeer::ShutDown() {
    reap();
}

bool ChildPeer::ReadPending() {
    // Reads what the pipe holds now; readyRead hands it to Receive.
    return process_.state() == QProcess::Running && process_.waitForReadyRead(0);
}

void ChildPeer::onFinished(int exitCode, QProcess::ExitStatus status) {
    if (IsLost())
        return;
    // Replies written just before the exit still count.
    Receive(process_.readAllStandardOutput());
    EndOfInput(status == QProcess::CrashExit ? u"the child crashed"_s
                                             : u"the child exited with code %1"_s.arg(exitCode));
}

void ChildPeer::onError(QProcess::ProcessError error) {
    switch (error) {
    case QProcess::FailedToStart:
        startError_ = u"cannot start the child: "_s + process_.errorString();
        break;
    case QProcess::WriteError:
    case QProcess::ReadError:
        Lose(u"the pipe to the child broke: "_s + process_.errorString());
        break;
    case QProcess::Crashed: // finished follows
    case QProcess::Timedout:
    case QProcess::UnknownError:
        break;
    }
}

void ChildPeer::reap() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(kKillWaitMs);
}

} // namespace rpc
