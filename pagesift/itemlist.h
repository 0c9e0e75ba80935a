#pragma once

#include "types.h"

#include <memory>
#include <vector>

namespace pagesift {

// A 1-based list of shared item references. Slot 0 is not part of the list: it holds
// the sentinel of the lists that have one and stays empty in the others. RemoveAll puts
// a fresh sentinel back, so MostRecentItem keeps working after it. Bad indexes never
// fail: Items yields no item and Remove does nothing.
template <typename Item> class ItemList {
public:
    using ItemRef = std::shared_ptr<Item>;

    ItemList() : slots_(1) {}

    // Appends the reference itself: adding one item twice stores one object twice.
    void Add(ItemRef oAdd) { slots_.push_back(std::move(oAdd)); }

    void Remove(Long lIndex) {
        if (holds(lIndex))
            slots_.erase(slots_.begin() + lIndex);
    }

    // The stored object itself, not a copy; no item outside 1 to Count.
    ItemRef Items(Long lIndex) const {
        return holds(lIndex) ? slots_[std::size_t(lIndex)] : nullptr;
    }

    Long Count() const { return Long(slots_.size() - 1); }

    void RemoveAll() { slots_.assign(1, makeSentinel_ ? makeSentinel_() : nullptr); }

protected:
    using SentinelMaker = ItemRef (*)();

    // For the lists with a sentinel.
    explicit ItemList(SentinelMaker makeSentinel)
        : makeSentinel_(makeSentinel), slots_{makeSentinel()} {}

    // The sentinel, or the first of the latest-dated items that take part: an item
    // replaces the best so far only when it is dated strictly later.
    template <typename TakesPart> ItemRef mostRecent(TakesPart takesPart) const {
        ItemRef best = slots_.front();
        for (std::size_t i = 1; i < slots_.size(); ++i) {
            const ItemRef& item = slots_[i];
            if (item && takesPart(*item) && best->DataDate < item->DataDate)
                best = item;
        }
        return best;
    }

private:
    bool holds(Long lIndex) const { return lIndex >= 1 && lIndex <= Count(); }

    SentinelMaker makeSentinel_ = nullptr;
    std::vector<ItemRef> slots_;
};

} // namespace pagesift
