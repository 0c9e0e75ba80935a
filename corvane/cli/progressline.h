#pragma once

#include <cstdio>
#include <QElapsedTimer>
#include <QString>

// How far a command has come, on standard error. On a terminal it is one line redrawn in
// place, with a bar; otherwise (a log, a pipe) plain lines, at most one a second, so a
// long run does not flood the log, and the latest always at the end.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* stream = stderr);

    bool OnTerminal() const { return terminal_; }
    // The progress now: done of total (the bar) and the text beside it.
    void Show(int done, int total, const QString& text);
    // A message of its own line, printed above the progress line.
    void Say(const QString& message);
    // The latest progress written out, and the line ended.
    void Finish();

private:
    void draw();
    void print(const QString& text);

    std::FILE* stream_;
    bool terminal_;
    int done_ = 0;
    int total_ = 0;
    QString text_;
    QString printed_; // the last plain line
    bool drawn_ = false;
    QElapsedTimer sincePrinted_;
};
