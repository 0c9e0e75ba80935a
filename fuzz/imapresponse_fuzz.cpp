// Feeds arbitrary server output to the IMAP response reader and parsers. Input layout:
// byte 0 sets how many bytes arrive at a time (1 to 256), byte 1 the longest literal taken
// (0 to 4080 in steps of 16); the rest is what the server sends. However the bytes arrive,
// the reader must cut the same lines, each ending in CR LF, which put together are the
// start of what was sent; the parsers must read any lines.

#include "corvane/platform/imapresponse.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Reading {
    QByteArrayList lines;
    bool refused = false;
    qsizetype pending = 0;
};

Reading Read(const QByteArray& sent, qsizetype step, qsizetype longestLiteral) {
    ImapLineReader reader(longestLiteral);
    Reading reading;
    for (qsizetype at = 0; at < sent.size() && !reading.refused; at += step) {
        reader.Append(sent.constData() + at, std::min(step, sent.size() - at));
        QByteArray line;
        for (;;) {
            const ImapLineReader::Status status = reader.Next(line);
            if (status == ImapLineReader::Status::Line) {
                reading.lines += line;
                continue;
            }
            reading.refused = status == ImapLineReader::Status::LiteralTooLong;
            break;
        }
    }
    reading.pending = reader.Pending();
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const qsizetype step = qsizetype(data[0]) + 1;
    const qsizetype longestLiteral = qsizetype(data[1]) * 16;
    const QByteArray sent(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const Reading inSteps = Read(sent, step, longestLiteral);
    const Reading whole = Read(sent, sent.size() + 1, longestLiteral);
    if (inSteps.lines != whole.lines || inSteps.refused != whole.refused)
        __builtin_trap();
    const QByteArray joined = whole.lines.join();
    if (!sent.startsWith(joined))
        __builtin_trap();
    if (!whole.refused && joined.size() + whole.pending != sent.size())
        __builtin_trap();
    for (const QByteArray& line : whole.lines)
        if (!line.endsWith("\r\n"))
            __builtin_trap();

    // A server that went away leaves its last line cut short: the parsers read that too.
    QByteArrayList lines = whole.lines;
    lines += sent.mid(joined.size());
    for (const auto& [uid, body] : ParseFetchResponses(lines))
        if (uid == 0)
            __builtin_trap();
    for (const quint32 number : ParseSearchResponses(lines))
        if (number == 0)
            __builtin_trap();
    return 0;
}
