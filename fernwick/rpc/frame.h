#pragma once

#include <optional>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace rpc {

// One protocol message, as read from or written to the wire:
//   call   {"id": N, "call": "<member>", "args": [...]}
//   reply  {"id": N, "result": <value>}   or   {"id": N, "error": "<text>"}
// Ids are positive integers, increasing per sender; a reply carries its call's id.
struct Frame {
    enum class Kind { Call, Result, Error };

    Kind kind = Kind::Call;
    qint64 id = 0;
    QString member;    // Call
    QJsonArray args;   // Call
    QJsonValue result; // Result
    QString error;     // Error

    static Frame MakeCall(qint64 id, const QString& member, const QJsonArray& args);
    static Frame MakeResult(qint64 id, const QJsonValue& result);
    static Frame MakeError(qint64 id, const QString& text);
};

// Compact UTF-8 JSON followed by '\n' (JSON escapes every newline inside strings).
QByteArray EncodeFrame(const Frame& frame);

// Parses one line; nothing when it is not a well-formed frame.
std::optional<Frame> DecodeFrame(const QByteArray& line);

} // namespace rpc
