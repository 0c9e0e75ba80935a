#pragma once

#include <optional>
#include <QString>
#include <QStringList>

// The local folder link pages are written into and uploaded from.
namespace outputfolder {

// The folder text as the pages are written into it: "\" becomes "/", and a final "/" is
// added when it lacks one. An empty text stays empty.
QString Normalised(const QString& folder);

// Why the folder must not be emptied, nothing when it may be: the file system's root, the
// home folder or a folder above it, the program's data folder or a folder above it, a
// link, and anything that is not a folder owned by the user.
std::optional<QString> RefusalToEmpty(const QString& folder);

// Empties the folder (creating it when it does not exist): removes its plain files and
// those of its real subfolders, then the subfolders left empty; links and other entries
// are not followed and stay. What could not be removed, nothing when all went.
std::optional<QString> Empty(const QString& folder);

// Every plain file of the folder and its subfolders, full paths: the folder's own files
// first, then its direct subfolders' files, then further down, subfolder by subfolder.
// Links to folders are not followed.
QStringList FilesToUpload(const QString& folder);

} // namespace outputfolder
