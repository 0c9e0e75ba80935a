#include "googleranklibrary.h"

#include <array>
#include <cstring>
#include <QDir>
#include <QFileInfo>

GoogleRankLibrary::GoogleRankLibrary(const QString& folder)
    : path_(QDir(folder).absoluteFilePath(QStringLiteral("libhelvick.so"))), library_(path_) {
    // QLibrary tries other names when the file is missing and reports the last failure,
    // which would name a file nobody asked for.
    if (!QFileInfo::exists(path_)) {
        loadError_ = CannotLoad(QStringLiteral("there is no such file"));
        return;
    }
    if (!library_.load()) {
        loadError_ = CannotLoad(library_.errorString());
        return;
    }
    routine_ = reinterpret_cast<Routine>(library_.resolve("GetGoogleRank"));
    if (routine_ == nullptr) {
        loadError_ =
            QStringLiteral("the page-rank library %1 has no routine GetGoogleRank").arg(path_);
    }
}

QString GoogleRankLibrary::CannotLoad(const QString& reason) const {
    return QStringLiteral("the page-rank library %1 cannot be loaded: %2").arg(path_, reason);
}

RankQueryAddress GoogleRankLibrary::QueryAddress(const QString& address) const {
    if (routine_ == nullptr) {
        return {QString(), loadError_};
    }
    const QByteArray bytes = address.toUtf8();
    // Callers of the routine have always handed it a buffer of spaces.
    std::array<char, kBufferSize> buffer;
    buffer.fill(' ');
    routine_(bytes.constData(), buffer.data());

    const void* end = std::memchr(buffer.data(), '\0', buffer.size());
    const auto length =
        end != nullptr ? static_cast<const char*>(end) - buffer.data() : kBufferSize;
    return {QString::fromUtf8(buffer.data(), length), QString()};
}
