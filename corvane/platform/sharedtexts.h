#pragma once

#include <array>
#include <QString>
#include <QStringView>

// Short texts shared between the places that hold them. Large reports repeat their
// names and many of their values (numbers, words) over and over; sharing them saves the
// allocation, and later the release, of each repetition. The last text seen for each of
// a fixed number of hash slots is remembered, so the memory stays small and a lookup
// stays in the processor's cache whatever the texts are.
class SharedTexts {
public:
    QString text(QStringView view);
    // The decimal text of a number; those below 1024 (ranks, positions, most counts)
    // are each made once and then always shared.
    QString number(qint64 value);

private:
    static constexpr qsizetype kLongestShared = 32;
    std::array<QString, 4096> slots_;
    std::array<QString, 1024> smallNumbers_;
};
