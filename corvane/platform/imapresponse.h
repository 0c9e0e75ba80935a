#pragma once

#include <map>
#include <optional>
#include <QByteArray>

// Reading an IMAP server's responses (RFC 3501), which come from outside.

// The length of one response line at `from`, with the literals it carries ("{n}" and n
// bytes) and its CR LF; nothing when it is not all there yet.
std::optional<qsizetype> ImapLineLength(const QByteArray& buffer, qsizetype from);

// The FETCH responses in `data` ("* 3 FETCH (UID 12 BODY[...] {n}..."): by UID, the first
// BODY[...] value of each (empty when NIL). Lines that are no FETCH response, and the rest of
// a response that cannot be read, are passed over.
std::map<quint32, QByteArray> ParseFetchResponses(const QByteArray& data);
