#pragma once

#include "peer.h"

#include <QSocketNotifier>

namespace rpc {

// The server end, for a program started by a ChildPeer: reads calls from fd 0 (made
// non-blocking and watched by the event loop; partial lines are buffered) and writes
// to fd 1, one whole frame per write, unbuffered. Nothing else in the program may
// write to stdout. End of input on stdin (the client released us or went away) and a
// failed write make the peer lost; the program then normally exits. SIGPIPE is ignored
// from construction on, so a vanished reader shows as a failed write. Calls wait
// without a time-out unless one is set.
class StdioPeer : public Peer {
    Q_OBJECT
public:
    explicit StdioPeer(QObject* parent = nullptr);
    ~StdioPeer() override;

protected:
    bool WriteBytes(const QByteArray& bytes) override;
    void ShutDown() override;

private:
    void readInput();

    int inputFlags_ = -1; // fd 0's flags before we made it non-blocking
    QSocketNotifier notifier_;
};

} // namespace rpc
