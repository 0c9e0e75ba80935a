#include "linkqueue.h"

void LinkQueue::Reset(const QString& startAddress) {
    Clear();
    Append(startAddress, 0);
}

void LinkQueue::Clear() {
    entries_.clear();
    known_.clear();
}

void LinkQueue::Append(const QString& address, int depth) {
    if (Count() >= Capacity || known_.contains(address))
        return;
    known_.insert(address);
    entries_.push_back({address, depth});
}
