#include "peer.h"

#include <exception>
#include <QEventLoop>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace rpc {

// Keeps the stack of waits and served calls balanced, also when a handler throws.
class Peer::StackEntry {
public:
    StackEntry(Peer& peer, Wait* wait) : peer_(peer) { peer_.push(wait); }
    ~StackEntry() { peer_.pop(); }
    StackEntry(const StackEntry&) = delete;
    StackEntry& operator=(const StackEntry&) = delete;

private:
    Peer& peer_;
};

Peer::Peer(QObject* parent)
    : QObject(parent), clock_([this](std::chrono::milliseconds ready) { onReadyTime(ready); }) {}

Peer::~Peer() = default;

void Peer::SetHandler(Handler handler) {
    handler_ = std::move(handler);
}

QJsonValue Peer::Call(const QString& member, const QJsonArray& args) {
    if (lost_)
        throw PeerLost(lostReason_);
    Wait wait;
    wait.id = nextId_++;
    wait.left = timeout_;
    waits_.emplace(wait.id, &wait);
    {
        StackEntry entry(*this, &wait);
        send(Frame::MakeCall(wait.id, member, args));
        while (!wait.done && !lost_) {
            QEventLoop loop;
            wait.loop = &loop;
            loop.exec();
            wait.loop = nullptr;
        }
    }
    waits_.erase(wait.id);
    if (!wait.done)
        throw PeerLost(lostReason_);
    if (wait.failed)
        throw CallError(wait.error);
    return wait.result;
}

void Peer::Post(const QString& member, const QJsonArray& args) {
    if (lost_)
        return;
    const qint64 id = nextId_++;
    posted_.insert(id);
    send(Frame::MakeCall(id, member, args));
}

void Peer::Receive(QByteArrayView bytes) {
    if (lost_)
        return;
    if (!framer_.Append(bytes)) {
        Lose(u"malformed frame: a line longer than the limit"_s);
        return;
    }
    if (!processingScheduled_)
        takeReplies();
}

void Peer::EndOfInput(const QString& reason) {
    if (lost_ || endOfInput_)
        return;
    endOfInput_ = true;
    endReason_ = reason;
    scheduleProcessing();
}

void Peer::Lose(const QString& reason) {
    if (lost_)
        return;
    lost_ = true;
    lostReason_ = reason;
    clock_.Stop();
    clockOwner_ = nullptr;
    for (const auto& [id, wait] : waits_) {
        if (wait->loop)
            wait->loop->quit();
    }
    ShutDown();
    emit Lost(reason);
}

// Replies are taken as soon as they arrive: waking a waiting call needs no trip through
// the event loop. A call of the other side, and every frame after it, is handled from a
// queued pass, never inside the transport's read signal: a handler that waits in a nested
// loop must not block the transport's next reads.
void Peer::takeReplies() {
    while (!lost_) {
        std::optional<Frame> frame = nextFrame();
        if (!frame)
            return;
        if (frame->kind == Frame::Kind::Call) {
            heldCall_ = std::move(frame);
            scheduleProcessing();
            return;
        }
        handleReply(*frame);
    }
}

void Peer::scheduleProcessing() {
    if (processingScheduled_)
        return;
    processingScheduled_ = true;
    QMetaObject::invokeMethod(this, &Peer::process, Qt::QueuedConnection);
}

void Peer::process() {
    processingScheduled_ = false;
    while (!lost_) {
        std::optional<Frame> frame = std::exchange(heldCall_, std::nullopt);
        if (!frame)
            frame = nextFrame();
        if (!frame)
            break;
        if (frame->kind == Frame::Kind::Call)
            handleCall(*frame);
        else
            handleReply(*frame);
    }
    if (!lost_ && endOfInput_)
        Lose(framer_.HasPartial() ? u"malformed frame: input ended inside a line"_s : endReason_);
}

std::optional<Frame> Peer::nextFrame() {
    const std::optional<QByteArray> line = framer_.Next();
    if (!line)
        return std::nullopt;
    std::optional<Frame> frame = DecodeFrame(*line);
    if (!frame) {
        Lose(u"malformed frame: not a protocol message"_s);
        return std::nullopt;
    }
    ++framesReceived_;
    return frame;
}

void Peer::handleCall(const Frame& call) {
    if (call.id <= lastIncomingId_) {
        Lose(u"malformed frame: call id %1 does not increase"_s.arg(call.id));
        return;
    }
    lastIncomingId_ = call.id;
    dispatch(call);
}

void Peer::handleReply(const Frame& frame) {
    if (posted_.erase(frame.id) != 0)
        return;
    const auto it = waits_.find(frame.id);
    if (it == waits_.end() || it->second->done) {
        Lose(u"malformed frame: reply to no pending call (id %1)"_s.arg(frame.id));
        return;
    }
    Wait& wait = *it->second;
    if (clockOwner_ == &wait)
        pauseClock();
    wait.done = true;
    wait.failed = frame.kind == Frame::Kind::Error;
    wait.result = frame.result;
    wait.error = frame.error;
    if (wait.loop)
        wait.loop->quit();
}

void Peer::dispatch(const Frame& call) {
    Frame reply;
    {
        StackEntry entry(*this, nullptr);
        try {
            // A copy: the handler may replace itself while it runs.
            const Handler handler = handler_;
            if (!handler)
                throw CallError(u"unknown member: "_s + call.member);
            reply = Frame::MakeResult(call.id, handler(call.member, call.args));
        } catch (const CallError& error) {
            reply = Frame::MakeError(call.id, error.Text());
        } catch (const std::exception& error) {
            reply = Frame::MakeError(call.id, QString::fromUtf8(error.what()));
        } catch (...) {
            reply = Frame::MakeError(call.id, u"unknown error"_s);
        }
    }
    send(reply);
}

void Peer::send(const Frame& frame) {
    if (lost_)
        return;
    if (!WriteBytes(EncodeFrame(frame)))
        Lose(u"cannot write to the peer"_s);
}

void Peer::push(Wait* wait) {
    pauseClock();
    stack_.push_back(wait);
    resumeClock();
}

void Peer::pop() {
    pauseClock();
    stack_.pop_back();
    resumeClock();
}

void Peer::pauseClock() {
    if (!clockOwner_)
        return;
    clockOwner_->left -= clock_.Stop();
    clockOwner_ = nullptr;
}

void Peer::resumeClock() {
    if (lost_ || timeout_.count() <= 0 || stack_.empty() || !stack_.back() || stack_.back()->done)
        return;
    clockOwner_ = stack_.back();
    clock_.Start();
}

void Peer::onReadyTime(std::chrono::milliseconds ready) {
    if (!clockOwner_)
        return;
    clockOwner_->left -= ready;
    if (clockOwner_->left.count() > 0)
        return;
    // The answer may have come while this thread was busy: it is read first.
    if (processingScheduled_ || ReadPending())
        return;
    Lose(u"no answer within %1 ms"_s.arg(timeout_.count()));
}

} // namespace rpc
