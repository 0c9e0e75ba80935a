#pragma once

#include "types.h"

#include <QString>
#include <vector>

namespace pagesift {

// The entry of a 1-based list of texts whose slot 0 is not an entry; empty outside.
inline QString TextListEntry(const std::vector<QString>& list, Long lIndex) {
    return lIndex >= 1 && std::size_t(lIndex) < list.size() ? list[std::size_t(lIndex)] : QString();
}

inline Long TextListCount(const std::vector<QString>& list) {
    return Long(list.size() - 1);
}

} // namespace pagesift
