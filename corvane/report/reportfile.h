#pragma once

#include "reportitem.h"
#include "reportproperties.h"

#include <functional>
#include <QString>
#include <vector>

// A report as its file holds it: the results title, the report's settings and the rows.
struct ReportContent {
    QString Title;
    ReportProperties Properties; // ReportName is not part of the file
    std::vector<ReportItem> Items;
};

// The report file: an XML document, root "CorvaneReport" with the settings as attributes,
// one "ResultItem" child per row. Empty mail settings are written as the user's defaults.
// Passwords never go into the file: they are kept in the secret store under the server
// and user name they belong to, and the file's attributes stay empty. The user's default
// mail password goes with the default server and user only.
namespace reportfile {

struct SaveOutcome {
    // False when the secret store did not take the passwords (the file is saved all the
    // same, without them).
    bool passwordsKept = true;
    // Characters an XML file cannot carry, written as U+FFFD (see XmlElement::SaveFile).
    qsizetype charactersReplaced = 0;
};

// Writes the file whole or not at all (the old file stays on failure). Throws XmlFileError.
// The passwords go to the secret store once the file is written.
SaveOutcome Save(const QString& path, const ReportContent& report);
// The same for a report whose rows come from elsewhere.
SaveOutcome Save(const QString& path, const QString& title, const ReportProperties& properties,
                 const ReportItemSource& rows);

// Reads the file. Mail settings missing from it take the user's defaults; a port that is
// not a number keeps the one in previous, and a port of 0 becomes the default port. Only
// "ResultItem" children are rows. Throws XmlFileError when the file cannot be read or is
// not well-formed XML.
ReportContent Load(const QString& path, const ReportProperties& previous);
// The same, but each row is handed to eachRow as soon as it is read, in one item reused
// for the next row, and the content returned has no Items: a large report's rows can go
// where they are kept without a list of them all being built first.
using RowTaker = std::function<void(const ReportItem& item)>;
ReportContent Load(const QString& path, const ReportProperties& previous, const RowTaker& eachRow);

// The secret store keys of the report passwords.
QString SMTPPasswordKey(const QString& server, const QString& user);
QString FTPPasswordKey(const QString& server, const QString& user);

} // namespace reportfile
