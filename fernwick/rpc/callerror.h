#pragma once

#include <QString>
#include <stdexcept>

namespace rpc {

// A call that did not return a result: the peer answered with an error text (a handler
// there threw, or the member is unknown). Thrown by Peer::Call; a handler may throw it
// to make its call end with that text.
class CallError : public std::runtime_error {
public:
    explicit CallError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// The peer is gone (exited, closed its side, sent a malformed frame, or did not answer
// in time). Every call pending when it went and every later call throws this. It is a
// CallError, so code that only cares whether a call worked catches one type.
class PeerLost : public CallError {
public:
    using CallError::CallError;
};

} // namespace rpc
