#include "linkqueue.h"

void LinkQueue::Reset(const QString& startAddress) {
    Clear();
    Append(startAddress, 0);
}

void LinkQueue::Clear() {
    entries_.clear();
    known_.clear();
    bytes_ = 0;
}

void LinkQueue::Append(const QString& address, int depth) {
    const qsizetype bytes = address.size() * qsizetype(sizeof(QChar));
    if (Count() >= Capacity || address.size() > MaxAddressLength || bytes_ + bytes > MaxBytes ||
        known_.contains(address))
        return;
    bytes_ += bytes;
    known_.insert(address);
    entries_.push_back({address, depth});
}
