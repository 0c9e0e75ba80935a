#include "corvane/platform/imapresponse.h"

#include <algorithm>
#include <optional>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The literal size "{n}" names, read without overflow: `longest` + 1 for any size beyond
// `longest`, 0 when it is no number.
qsizetype LiteralSize(QByteArrayView digits, qsizetype longest) {
    qsizetype size = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            return 0;
        if (size > (longest - (c - '0')) / 10)
            return longest + 1;
        size = size * 10 + (c - '0');
    }
    return size;
}

} // namespace

qsizetype ImapLineReader::announcedLiteral(qsizetype close) {
    qsizetype open = close;
    while (open > partStart_ && IsDigit(buffer_.at(open - 1)))
        --open;
    if (open == close || open == partStart_ || buffer_.at(open - 1) != '{')
        return -1;
    return LiteralSize(QByteArrayView(buffer_).sliced(open, close - open), longestLiteral_);
}

ImapLineReader::Status ImapLineReader::Next(QByteArray& line) {
    for (;;) {
        if (buffer_.size() < partStart_) // the rest of a literal
            return Status::NeedMore;
        const qsizetype end = buffer_.indexOf("\r\n", searchFrom_);
        if (end < 0) {
            // A CR at the very end may begin the CR LF still to come.
            searchFrom_ = std::max(partStart_, buffer_.size() - 1);
            return Status::NeedMore;
        }
        if (end > partStart_ && buffer_.at(end - 1) == '}') {
            if (const qsizetype size = announcedLiteral(end - 1); size >= 0) {
                if (size > longestLiteral_) {
                    const qsizetype open = buffer_.lastIndexOf('{', end - 1);
                    refused_ = buffer_.mid(open + 1, end - 2 - open);
                    return Status::LiteralTooLong;
                }
                partStart_ = searchFrom_ = end + 2 + size;
                continue;
            }
        }
        line = buffer_.mid(lineStart_, end + 2 - lineStart_);
        lineStart_ = partStart_ = searchFrom_ = end + 2;
        // What was read goes once it is half the buffer, so the copying stays linear.
        if (lineStart_ > buffer_.size() / 2) {
            buffer_.remove(0, lineStart_);
            lineStart_ = partStart_ = searchFrom_ = 0;
        }
        return Status::Line;
    }
}

namespace {

// Reads one FETCH response line (its literals in it).
class FetchParser {
public:
    explicit FetchParser(const QByteArray& data) : data_(data) {}

    // The UID and the first BODY[...] value of a FETCH response; nothing for another line.
    std::optional<std::pair<quint32, QByteArray>> Parse() {
        if (!fetchStart())
            return std::nullopt;
        quint32 uid = 0;
        QByteArray body;
        bool bodySeen = false;
        while (at_ < data_.size() && peek() != ')') {
            const qsizetype before = at_;
            const QByteArray key = atom();
            skipSpace();
            if (key == "UID") {
                uid = atom().toUInt();
            } else if (key.startsWith("BODY[") && !bodySeen) {
                body = value();
                bodySeen = true;
            } else {
                value();
            }
            skipSpace();
            if (at_ == before) // not a FETCH item: the rest of the line is passed over
                break;
        }
        if (uid == 0)
            return std::nullopt;
        return std::pair{uid, std::move(body)};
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

    // "{n}" CR LF and n bytes: the bytes (those there are).
    QByteArray literal() {
        const qsizetype close = data_.indexOf('}', at_);
        if (close < 0) {
            at_ = data_.size();
            return {};
        }
        const qsizetype start = std::min(close + 3, data_.size()); // after "}\r\n"
        const qsizetype size = std::min(
            LiteralSize(QByteArrayView(data_).sliced(at_ + 1, close - at_ - 1), data_.size()),
            data_.size() - start);
        at_ = start + size;
        return data_.mid(start, size);
    }

    QByteArray quoted() {
        QByteArray text;
        for (++at_; at_ < data_.size() && data_.at(at_) != '"'; ++at_) {
            if (data_.at(at_) == '\\')
                ++at_;
            text += peek();
        }
        ++at_;
        return text;
    }

    // A parenthesised list, nested lists in it, passed over without recursion: a server
    // may nest them deeper than any stack.
    void list() {
        qsizetype depth = 0;
        while (at_ < data_.size()) {
            const char c = peek();
            if (c == '(') {
                ++depth;
                ++at_;
            } else if (c == ')') {
                ++at_;
                if (--depth == 0)
                    return;
            } else if (c == '"') {
                quoted();
            } else if (c == '{') {
                literal();
            } else {
                ++at_;
            }
        }
    }

    // A number or atom, NIL, "quoted", {n} literal or parenthesised list (whose value is
    // not kept).
    QByteArray value() {
        switch (peek()) {
        case '{':
            return literal();
        case '"':
            return quoted();
        case '(':
            list();
            return {};
        default:
            const QByteArray word = atom();
            return word == "NIL" ? QByteArray() : word;
        }
    }

    const QByteArray& data_;
    qsizetype at_ = 0;
};

} // namespace

std::map<quint32, QByteArray> ParseFetchResponses(const QByteArrayList& lines) {
    std::map<quint32, QByteArray> found;
    for (const QByteArray& line : lines)
        if (auto fetched = FetchParser(line).Parse())
            found[fetched->first] = std::move(fetched->second);
    return found;
}

std::vector<quint32> ParseSearchResponses(const QByteArrayList& lines) {
    std::vector<quint32> numbers;
    for (const QByteArray& line : lines) {
        const QByteArrayList words = line.trimmed().split(' ');
        if (words.size() < 2 || words[0] != "*" || words[1].toUpper() != "SEARCH")
            continue;
        for (const QByteArray& word : words.mid(2)) {
            bool number = false;
            const quint32 value = word.toUInt(&number);
            if (number && value != 0)
                numbers.push_back(value);
        }
    }
    return numbers;
}
