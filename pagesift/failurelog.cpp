/*
 * Picks the folder that parse logs go to and writes the page of a failed parse there, then builds
 * the ParseErrorDetails text. A folder set by SetAppPath wins. Otherwise the default is worked out
 * once per process from where the loaded library file lives, falling back to the per-user cache.
 * FinishFailedParse is the one entry point the engine skeleton uses.
 */
#include "failurelog.h"

#include "textroutines.h"

#include <dlfcn.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pagesift {

namespace {

// The folder is empty until SetAppPath is called, and empty means that the default folder is used.
// SetAppPath with an empty folder returns to the default.
QString& chosenFolder() {
    static QString folder;
    return folder;
}

QString libraryFolder() {
    Dl_info info{};
    // dladdr on one of this library's own functions finds the shared object file that holds it. A
    // failed lookup gives an empty path, which leads to the cache folder.
    if (dladdr(reinterpret_cast<void*>(&AppPathWithSlash), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

QString defaultFolder() {
    // The lambda runs only on the first call, so a change to the library folder's write permission
    // later in the process is not seen.
    static const QString folder = [] {
        const QString library = libraryFolder();
        if (!library.isEmpty() && QFileInfo(library).isWritable())
            return library;
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
               QStringLiteral("/pagesift");
    }();
    return folder;
}

} // namespace

void WriteParseLog(const QString& path, QStringView page) {
    // The result of mkpath is not checked. A folder that cannot be made shows up as the open
    // failure below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    const QByteArray bytes = page.toUtf8() + "\r\n";
    // A failed open, a short write or a failed flush each throw, and the message carries the
    // file's error string.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw LogWriteError(QStringLiteral("Cannot write the parse log %1: %2")
                                .arg(path, file.errorString())
                                .toStdString());
}

QString AppPathWithSlash() {
    QString folder = chosenFolder().isEmpty() ? defaultFolder() : chosenFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void SetAppPath(const QString& folder) {
    chosenFolder() = folder;
}

QString FinishFailedParse(QStringView page, const EngineLog& log, const QString& detected,
                          const std::optional<QString>& faultDescription) {
    const QString logPath = AppPathWithSlash() + log.logName;
    QString details = detected;
    // Without "</html>" from index 1 on, the page is treated as cut off: no log is written and the
    // detected message is replaced.
    if (FindText(page, u"</html>", 1, Qt::CaseInsensitive) < 0)
        details = QStringLiteral("Incomplete HTML");
    else
        WriteParseLog(logPath, page);
    // A run-time fault replaces both the detected message and "Incomplete HTML", and it names the
    // log path even when no log was written.
    if (faultDescription)
        details = log.faultPrefix + *faultDescription + QStringLiteral(" -> ") + logPath;
    return details;
}

} // namespace pagesift
