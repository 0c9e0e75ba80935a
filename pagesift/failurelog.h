#pragma once

#include "pagesift_export.h"

#include <optional>
#include <QString>
#include <QStringView>
#include <stdexcept>

namespace pagesift {

// The folder the parse logs go to, ending in "/": the one the program chose with
// SetAppPath, else the library's own folder when it is writable, else the per-user
// cache folder "$XDG_CACHE_HOME/pagesift/".
PAGESIFT_EXPORT QString AppPathWithSlash();
PAGESIFT_EXPORT void SetAppPath(const QString& folder);

// A failing page that could not be written to its log. ParseFromHTML lets it reach the
// caller instead of returning false.
class PAGESIFT_EXPORT LogWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the page of a failed parse to path (created or truncated), followed by CR LF.
// Throws LogWriteError when it cannot.
PAGESIFT_EXPORT void WriteParseLog(const QString& path, QStringView page);

// How one engine's parser ends a failed parse.
struct EngineLog {
    QString logName;     // appended unchanged to AppPathWithSlash()
    QString faultPrefix; // put before the description of a run-time fault
};

// Ends a failed parse and answers the text for ParseErrorDetails: "Incomplete HTML" for
// a page without "</html>" after its first character (no log then); otherwise the page
// goes to the log and the detected message stays. A run-time fault, when there was one,
// is reported with the prefix and the log's path whether or not the log was written.
PAGESIFT_EXPORT QString FinishFailedParse(QStringView page, const EngineLog& log,
                                          const QString& detected,
                                          const std::optional<QString>& faultDescription);

} // namespace pagesift
