#pragma once

#include <map>
#include <QByteArray>
#include <QByteArrayList>
#include <vector>

// Reading an IMAP server's responses (RFC 3501), which come from outside.

// Cuts what the server sends into response lines, each with the literals it carries ("{n}"
// and n bytes) and its CR LF. A literal longer than the reader allows is refused from its
// announcement, before any of it is kept. Each byte is looked at a bounded number of times,
// however the server splits its sending.
class ImapLineReader {
public:
    enum class Status {
        Line,           // `line` holds the next response line
        NeedMore,       // the next line is not all there yet
        LiteralTooLong, // the next line announces a literal longer than allowed
    };

    explicit ImapLineReader(qsizetype longestLiteral) : longestLiteral_(longestLiteral) {}

    void Append(const char* data, qsizetype size) { buffer_.append(data, size); }
    Status Next(QByteArray& line);
    // The bytes received and not yet returned as a line.
    qsizetype Pending() const { return buffer_.size() - lineStart_; }
    // The size announced by the literal refused (Status::LiteralTooLong), as the server wrote
    // it.
    const QByteArray& RefusedLiteral() const { return refused_; }

private:
    // The number announced by "{n}" ending at the "}" at `close`; -1 when there is none.
    qsizetype announcedLiteral(qsizetype close);

    qsizetype longestLiteral_;
    QByteArray buffer_;
    qsizetype lineStart_ = 0;
    // Past the last literal of the line being read: where its next part starts, and where the
    // search for CR LF goes on.
    qsizetype partStart_ = 0;
    qsizetype searchFrom_ = 0;
    QByteArray refused_;
};

// The FETCH responses among these response lines ("* 3 FETCH (UID 12 BODY[...] {n}..."):
// by UID, the first BODY[...] value of each (empty when NIL). Lines that are no FETCH
// response, and the rest of a response that cannot be read, are passed over.
std::map<quint32, QByteArray> ParseFetchResponses(const QByteArrayList& lines);

// The numbers of the SEARCH responses among these lines ("* SEARCH 2 5 9"), in order; what
// is no number is passed over.
std::vector<quint32> ParseSearchResponses(const QByteArrayList& lines);
