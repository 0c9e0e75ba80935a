#pragma once

#include "callerror.h"
#include "frame.h"
#include "lineframer.h"
#include "readyclock.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <set>
#include <vector>

class QEventLoop;

namespace rpc {

// One end of the protocol: frames in and out, synchronous calls, dispatch of the
// other side's calls. A subclass supplies the transport: it hands received bytes to
// Receive, reports the end of input with EndOfInput, and writes bytes in WriteBytes.
//
// Call waits in a nested event loop. Meanwhile the other side's calls are dispatched
// to the handler at once (the handler may Call again, to any depth), and replies are
// matched to their calls by id, so a reply for an outer call may arrive while an inner
// one waits. Everything runs on the thread that owns the peer; there are no threads.
//
// The peer is lost, once and for good, when the input ends, a malformed frame arrives
// (not JSON, not a frame object, a reply to no pending call, a call id not above the
// previous one, a line over the cap), a write fails, or a call time-out passes. Then
// every waiting and later Call throws PeerLost and Lost is emitted exactly once.
//
// A peer must not be destroyed while one of its Calls waits (use deleteLater from
// handlers and from Lost).
class Peer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QJsonValue(const QString& member, const QJsonArray& args)>;

    ~Peer() override;

    // Serves the other side's calls. Whatever the handler throws becomes an error reply:
    // a CallError's Text, a std::exception's what(). Without a handler every call is
    // answered with "unknown member: <member>".
    void SetHandler(Handler handler);

    // How long a Call waits for the other side; zero (the default here) waits forever.
    // Only time the other side owes us counts: while this side serves one of its calls
    // (or anything else sits above the wait), the clock of the waiting call stands
    // still, and it goes on from where it stood afterwards. Nor does time count in which
    // this thread was too busy to hear an answer (see ReadyClock), and an answer that
    // waits unread when the time is up still counts.
    void SetCallTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    std::chrono::milliseconds CallTimeout() const { return timeout_; }

    // Calls `member` on the other side and returns its result. Throws CallError with
    // the other side's error text, or PeerLost.
    QJsonValue Call(const QString& member, const QJsonArray& args = {});

    // Sends a call without waiting for it; its answer, an error too, is dropped.
    void Post(const QString& member, const QJsonArray& args = {});
    // How many frames the other side has sent so far: a sign of life.
    quint64 FramesReceived() const { return framesReceived_; }

    bool IsLost() const { return lost_; }
    QString LostReason() const { return lostReason_; }

    // Gives the other side up (the transport is shut down, Lost emitted).
    void Lose(const QString& reason);
    // Hands bytes that wait unread in the transport to Receive at once; true if any.
    virtual bool ReadPending() { return false; }

signals:
    // The other side is gone; emitted once, after the transport has been shut down.
    void Lost(const QString& reason);

protected:
    explicit Peer(QObject* parent = nullptr);

    // For the transport.
    void Receive(QByteArrayView bytes);
    void EndOfInput(const QString& reason);

    // Writes one whole frame; false when the transport cannot (the peer is then lost).
    virtual bool WriteBytes(const QByteArray& bytes) = 0;
    // Called once, when the peer is lost, before Lost is emitted.
    virtual void ShutDown() {}

private:
    struct Wait {
        qint64 id = 0;
        bool done = false;
        bool failed = false;
        QJsonValue result;
        QString error;
        std::chrono::milliseconds left{0};
        QEventLoop* loop = nullptr;
    };
    class StackEntry;

    void takeReplies();
    void scheduleProcessing();
    void process();
    // The next whole frame received; none when none is whole yet or the peer was lost.
    std::optional<Frame> nextFrame();
    void handleCall(const Frame& call);
    void handleReply(const Frame& frame);
    void dispatch(const Frame& call);
    void send(const Frame& frame);

    // The time-out clock runs for the wait on top of the stack only.
    void push(Wait* wait);
    void pop();
    void pauseClock();
    void resumeClock();
    void onReadyTime(std::chrono::milliseconds ready);

    Handler handler_;
    std::chrono::milliseconds timeout_{0};
    LineFramer framer_;
    bool processingScheduled_ = false;
    std::optional<Frame> heldCall_; // a call taken out of the framer, first for the queued pass
    bool endOfInput_ = false;
    QString endReason_;
    bool lost_ = false;
    QString lostReason_;
    qint64 nextId_ = 1;
    qint64 lastIncomingId_ = 0;
    std::map<qint64, Wait*> waits_;
    std::set<qint64> posted_;
    quint64 framesReceived_ = 0;
    std::vector<Wait*> stack_; // nullptr: serving a call of the other side
    Wait* clockOwner_ = nullptr;
    ReadyClock clock_;
};

} // namespace rpc
