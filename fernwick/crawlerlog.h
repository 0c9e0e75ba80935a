#pragma once

#include <QDateTime>
#include <QString>

// The crawler's log: one line per entry, the newest first, "<date and time> | <text>"
// with CR LF, bounded so that it never grows past LogLimit characters: once it does, it
// is cut to its first LogKept characters.
class CrawlerLog {
public:
    static constexpr qsizetype LogLimit = 25000;
    static constexpr qsizetype LogKept = 20000;

    void Add(const QString& text, const QDateTime& when = QDateTime::currentDateTime());
    void Clear() { text_.clear(); }
    const QString& Text() const { return text_; }

private:
    QString text_;
};
