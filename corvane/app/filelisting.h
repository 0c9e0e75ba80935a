#pragma once

#include <QString>
#include <QStringList>

// The subfolders of folder (full paths, without a final "/"), hidden ones included, in the
// file system's order; with recurse, followed subfolder by subfolder by everything below
// each of them. Symbolic links to folders are not followed, so a loop cannot form.
QStringList ListSubfolders(const QString& folder, bool recurse);
// The files in folder whose names match pattern (a wildcard such as "*.txt"), hidden ones
// included, as full paths; with recurse, the files of every subfolder follow, in the order
// of ListSubfolders. A file name may hold any character, so the paths come as a list.
QStringList ListFiles(const QString& folder, bool recurse, const QString& pattern);
