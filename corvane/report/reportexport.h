#pragma once

#include "corvane/report/reportitem.h"

#include <optional>
#include <QString>
#include <stdexcept>
#include <vector>

// A report could not be exported; Description() says why in the user's terms (the file
// and the system's reason).
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& Description() const { return description_; }

private:
    QString description_;
};

// The report's rows written for other programs: a spreadsheet (comma-separated) or a
// browser (HTML, declaring its character set). Both are UTF-8 without a byte order mark, every line
// ending in CR LF.
namespace reportexport {

enum class Format { CommaSeparated, Html };

// The address a row's URL links to in the HTML page: the URL itself for http, https and
// mailto (letter case ignored), "http://" and the URL for one without a scheme (so the
// link is not relative to the page), and nothing for any other scheme ("javascript:"),
// whose URL is written as text. The scheme is the one a browser would find
// (links::BrowserScheme), so "java&#9;script:" counts as "javascript:".
std::optional<QString> LinkTarget(const QString& url);

// HTML when the name, in lower case, ends with "htm"; otherwise comma-separated (so
// "x.html" is comma-separated, as the export has always chosen).
Format FormatForName(const QString& path);

// Writes the report title and the rows to path, replacing any file of that name as a
// whole. Throws ExportError; an earlier file of that name then stays as it was.
void Write(const QString& path, Format format, const QString& title,
           const std::vector<ReportItem>& items);
// The same for rows that come from elsewhere.
void WriteRows(const QString& path, Format format, const QString& title,
               const ReportItemSource& rows);

} // namespace reportexport
