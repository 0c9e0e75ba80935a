#pragma once

#include "pagesift_export.h"

#include <QString>

namespace pagesift {

// A run-time fault inside a parse: the parser catches it and reports its description.
struct PAGESIFT_EXPORT ParseFault {
    QString description;
};

namespace fault {
inline constexpr char16_t kSubscriptOutOfRange[] = u"Subscript out of range";
inline constexpr char16_t kOverflow[] = u"Overflow";
inline constexpr char16_t kObjectNotSet[] = u"Object variable or With block variable not set";
inline constexpr char16_t kTypeMismatch[] = u"Type mismatch";
inline constexpr char16_t kInvalidCall[] = u"Invalid procedure call or argument";
} // namespace fault

} // namespace pagesift
