/*
 * Writes progress to a stream in one of two modes, chosen once from isatty. On a terminal, draw
 * repaints a bar and text over the same line. Elsewhere, print emits whole lines, throttled to one
 * a second and never repeating the last. Say and Finish keep both modes in order around extra
 * messages and at the end.
 */
#include "progressline.h"

#include <algorithm>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBarWidth = 24;
constexpr qint64 kLeastMillisecondsBetweenLines = 1000;
// Back to the start of the line and the rest of it cleared.
constexpr const char* kClearLine = "\r\x1b[K";

} // namespace

ProgressLine::ProgressLine(std::FILE* stream)
    : stream_(stream), terminal_(::isatty(::fileno(stream)) == 1) {}

void ProgressLine::Show(int done, int total, const QString& text) {
    done_ = done;
    total_ = total;
    text_ = text;
    if (terminal_) {
        draw();
    } else if (text_ != printed_ && (!sincePrinted_.isValid() ||
                                     sincePrinted_.elapsed() >= kLeastMillisecondsBetweenLines)) {
        print(text_);
    }
}

void ProgressLine::Say(const QString& message) {
    if (terminal_ && drawn_)
        std::fputs(kClearLine, stream_);
    print(message);
    if (terminal_ && drawn_)
        draw();
}

void ProgressLine::Finish() {
    if (terminal_) {
        if (drawn_)
            std::fputc('\n', stream_);
        drawn_ = false;
    } else if (!text_.isEmpty() && text_ != printed_) {
        print(text_);
    }
    std::fflush(stream_);
}

void ProgressLine::draw() {
    // For example, 5 of 20 fills 5 × 24 / 20 = 6 cells; a total of 0 leaves the bar empty.
    const int filled = total_ > 0 ? std::clamp(done_ * kBarWidth / total_, 0, kBarWidth) : 0;
    const QString bar = u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u'.') + u"] "_s;
    std::fputs(kClearLine, stream_);
    std::fputs((bar + text_).toLocal8Bit().constData(), stream_);
    std::fflush(stream_);
    drawn_ = true;
}

void ProgressLine::print(const QString& text) {
    std::fputs((text + u'\n').toLocal8Bit().constData(), stream_);
    std::fflush(stream_);
    if (!terminal_) {
        printed_ = text;
        sincePrinted_.start();
    }
}
