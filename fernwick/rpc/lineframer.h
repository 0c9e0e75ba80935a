#pragma once

#include <deque>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>

namespace rpc {

// Cuts a byte stream into '\n'-terminated lines (the '\n' removed). Bounded: a line
// longer than the cap, finished or not, and more buffered bytes than twice the cap are
// refused, so a peer cannot make us allocate without limit.
class LineFramer {
public:
    static constexpr qsizetype kDefaultMaxLine = 16 * 1024 * 1024;

    explicit LineFramer(qsizetype maxLine = kDefaultMaxLine) : maxLine_(maxLine) {}

    // Adds received bytes; false when a limit was passed (the framer is then useless).
    bool Append(QByteArrayView bytes);
    // The next complete line, if any.
    std::optional<QByteArray> Next();
    // Bytes of an unfinished last line are buffered.
    bool HasPartial() const { return !partial_.isEmpty(); }

private:
    const qsizetype maxLine_;
    std::deque<QByteArray> lines_;
    QByteArray partial_;
    qsizetype buffered_ = 0;
    bool failed_ = false;
};

} // namespace rpc
