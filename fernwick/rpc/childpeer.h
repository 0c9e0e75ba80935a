#pragma once

#include "peer.h"

#include <QProcess>
#include <QStringList>

namespace rpc {

// The client end: starts a child program and talks to it over its stdin and stdout;
// the child's stderr goes to ours. Calls time out after 10 s by default (only time the
// child owes us counts, see Peer::SetCallTimeout).
//
// A child that cannot be started makes the peer lost from the event loop (or at the
// first Call, whichever comes first). When the child exits, writes a malformed frame or does not
// answer in time, it is killed if still running and reaped before Lost is emitted. Destroying the
// peer closes the child's stdin, gives it two seconds to exit, then kills and reaps it; no Lost is
// emitted then.
class ChildPeer : public Peer {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultCallTimeout{10000};
    static constexpr std::chrono::milliseconds kExitGrace{2000};

    ChildPeer(const QString& program, const QStringList& arguments, QObject* parent = nullptr);
    ~ChildPeer() override;

    // The child's process id as started (0 when it did not start); it stays known
    // after the child has been reaped.
    qint64 ProcessId() const { return pid_; }
    bool IsRunning() const { return process_.state() != QProcess::NotRunning; }
    bool ReadPending() override;

protected:
    bool WriteBytes(const QByteArray& bytes) override;
    void ShutDown() override;

private:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void reap();

    QProcess process_;
    qint64 pid_ = 0;
    QString startError_;
};

} // namespace rpc
