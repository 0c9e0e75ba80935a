#include "lineframer.h"

namespace rpc {

bool LineFramer::Append(QByteArrayView bytes) {
    if (failed_)
        return false;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        if (partial_.size() + piece.size() > maxLine_) {
            failed_ = true;
            return false;
        }
        partial_.append(piece);
        if (end < 0)
            break;
        buffered_ += partial_.size();
        lines_.push_back(std::exchange(partial_, QByteArray()));
        bytes = bytes.sliced(end + 1);
    }
    if (buffered_ + partial_.size() > 2 * maxLine_) {
        failed_ = true;
        return false;
    }
    return true;
}

std::optional<QByteArray> LineFramer::Next() {
    if (failed_ || lines_.empty())
        return std::nullopt;
    QByteArray line = std::move(lines_.front());
    lines_.pop_front();
    buffered_ -= line.size();
    return line;
}

} // namespace rpc
