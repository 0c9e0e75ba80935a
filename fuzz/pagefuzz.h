#pragma once

// What the page parser fuzz targets share: a temporary folder of the run for the parse
// logs, the input read as UTF-8, and a sum over every field a parse can set, so that
// none of the work is optimised away.

#include "pagesift/failurelog.h"
#include "pagesift/types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace pagefuzz {

inline volatile std::size_t sink = 0;

// Sends the parse logs to a folder of this run, removed with them when it ends normally.
inline void UseLogFolder(const char* target) {
    static QTemporaryDir folder(QDir::tempPath() + u'/' + QString::fromLatin1(target) +
                                QStringLiteral("-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "%s: cannot create a log folder: %s\n", target,
                     qPrintable(folder.errorString()));
        std::exit(EXIT_FAILURE);
    }
    pagesift::SetAppPath(folder.path());
}

inline QString Page(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline void Check(bool holds) {
    if (!holds)
        __builtin_trap();
}

// Visits items 1 to Count; a list hands out every one of them.
template <typename List, typename Visit> std::size_t SumItems(const List& list, Visit visit) {
    std::size_t sum = 0;
    for (pagesift::Long i = 1; i <= list.Count(); ++i) {
        const auto item = list.Items(i);
        Check(item != nullptr);
        sum += visit(*item);
    }
    return sum;
}

template <typename... Texts> std::size_t Sizes(const Texts&... texts) {
    return (std::size_t(texts.size()) + ...);
}

} // namespace pagefuzz
