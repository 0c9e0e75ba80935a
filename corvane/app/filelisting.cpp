#include "corvane/app/filelisting.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QStringList Entries(const QString& folder, QDir::Filters kind, const QString& pattern = {}) {
    QDir dir(folder);
    if (!pattern.isEmpty())
        dir.setNameFilters({pattern});
    return dir.entryList(kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

} // namespace

QStringList ListSubfolders(const QString& folder, bool recurse) {
    const QString base = WithSlash(folder);
    QStringList found;
    for (const QString& name : Entries(base, QDir::Dirs | QDir::NoSymLinks))
        found += base + name;
    if (recurse) {
        const QStringList direct = found;
        for (const QString& subfolder : direct)
            found += ListSubfolders(subfolder, true);
    }
    return found;
}

QStringList ListFiles(const QString& folder, bool recurse, const QString& pattern) {
    QStringList folders{WithSlash(folder)};
    if (recurse)
        folders += ListSubfolders(folder, true);
    QStringList found;
    for (const QString& each : folders) {
        const QString base = WithSlash(each);
        for (const QString& name : Entries(base, QDir::Files, pattern))
            found += base + name;
    }
    return found;
}
