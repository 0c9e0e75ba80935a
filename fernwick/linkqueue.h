#pragma once

#include <QSet>
#include <QString>
#include <vector>

// The pages of one link verification crawl, in the order they were found, each with its
// link depth. An address is queued once per crawl (exact text, letter case matters);
// the queue keeps its order and answers the duplicate test in constant time. It stops
// growing at Capacity entries; the crawl goes on over what is queued.
class LinkQueue {
public:
    static constexpr qsizetype Capacity = 32767;

    struct Entry {
        QString address;
        int depth = 0;
    };

    // Empties the queue and puts the first page in at depth 0.
    void Reset(const QString& startAddress);
    void Clear();

    bool Contains(const QString& address) const { return known_.contains(address); }
    // Adds the page at the end unless it is queued already or the queue is full.
    void Append(const QString& address, int depth);

    qsizetype Count() const { return qsizetype(entries_.size()); }
    const Entry& At(qsizetype index) const { return entries_[std::size_t(index)]; }

private:
    std::vector<Entry> entries_;
    QSet<QString> known_;
};
