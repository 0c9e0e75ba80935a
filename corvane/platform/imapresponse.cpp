#include "corvane/platform/imapresponse.h"

#include <algorithm>

std::optional<qsizetype> ImapLineLength(const QByteArray& buffer, qsizetype from) {
    qsizetype at = from;
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n", at);
        if (end < 0)
            return std::nullopt;
        // "... {123}" at the end of a line: 123 bytes follow, then the line goes on.
        if (end > at && buffer.at(end - 1) == '}') {
            const qsizetype open = buffer.lastIndexOf('{', end);
            bool number = false;
            const qlonglong size = buffer.mid(open + 1, end - open - 2).toLongLong(&number);
            if (open >= at && number && size >= 0) {
                at = end + 2 + size;
                if (at > buffer.size())
                    return std::nullopt;
                continue;
            }
        }
        return end + 2 - from;
    }
}

namespace {

// Reads the FETCH responses of `data`: for each, its UID and the first BODY[...] value.
class FetchParser {
public:
    explicit FetchParser(const QByteArray& data) : data_(data) {}

    std::map<quint32, QByteArray> Parse() {
        std::map<quint32, QByteArray> found;
        while (at_ < data_.size()) {
            const qsizetype end = ImapLineLength(data_, at_).value_or(data_.size() - at_) + at_;
            if (fetchStart()) {
                quint32 uid = 0;
                QByteArray body;
                while (at_ < end && peek() != ')') {
                    const qsizetype before = at_;
                    const QByteArray key = atom();
                    skipSpace();
                    if (key == "UID")
                        uid = atom().toUInt();
                    else if (key.startsWith("BODY["))
                        body = value();
                    else
                        value();
                    skipSpace();
                    if (at_ == before) // not a FETCH item: the rest of the line is passed over
                        break;
                }
                if (uid != 0)
                    found[uid] = body;
            }
            at_ = end;
        }
        return found;
    }

private:
    char peek() const { return at_ < data_.size() ? data_.at(at_) : '\0'; }
    void skipSpace() {
        while (peek() == ' ')
            ++at_;
    }

    // "* 12 FETCH (", leaving the position after the parenthesis.
    bool fetchStart() {
        if (!QByteArrayView(data_).sliced(at_).startsWith("* "))
            return false;
        const qsizetype space = data_.indexOf(' ', at_ + 2);
        if (space < 0 || data_.mid(space, 8).toUpper() != " FETCH (")
            return false;
        at_ = space + 8;
        return true;
    }

    // A name, with a bracketed section spelled as one ("BODY[HEADER.FIELDS (A B)]<0>").
    QByteArray atom() {
        const qsizetype start = at_;
        int depth = 0;
        while (at_ < data_.size()) {
            const char c = data_.at(at_);
            if (c == '[')
                ++depth;
            else if (c == ']')
                --depth;
            else if (depth == 0 && (c == ' ' || c == ')' || c == '(' || c == '\r'))
                break;
            ++at_;
        }
        return data_.mid(start, at_ - start).toUpper();
    }

    // A number or atom, NIL, "quoted", {n} literal or parenthesised list.
    QByteArray value() {
        const char c = peek();
        if (c == '{') {
            const qsizetype close = data_.indexOf('}', at_);
            if (close < 0) {
                at_ = data_.size();
                return {};
            }
            const qsizetype size =
                std::max<qsizetype>(0, data_.mid(at_ + 1, close - at_ - 1).toLongLong());
            const qsizetype start = close + 3; // after "}\r\n"
            at_ = std::min(start + size, data_.size());
            return data_.mid(start, size);
        }
        if (c == '"') {
            QByteArray text;
            for (++at_; at_ < data_.size() && data_.at(at_) != '"'; ++at_) {
                if (data_.at(at_) == '\\')
                    ++at_;
                text += peek();
            }
            ++at_;
            return text;
        }
        if (c == '(') {
            ++at_;
            skipSpace();
            while (at_ < data_.size() && peek() != ')') {
                const qsizetype before = at_;
                value();
                skipSpace();
                if (at_ == before)
                    break;
            }
            ++at_;
            return {};
        }
        const QByteArray word = atom();
        return word == "NIL" ? QByteArray() : word;
    }

    const QByteArray& data_;
    qsizetype at_ = 0;
};

} // namespace

std::map<quint32, QByteArray> ParseFetchResponses(const QByteArray& data) {
    return FetchParser(data).Parse();
}
