#include "corvane/linkpages/outputfolder.h"

#include "corvane/app/modmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace outputfolder {
namespace {

QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// Whether folder is outer itself or a folder that holds it.
bool IsOrHolds(const QString& folder, const QString& inner) {
    if (inner.isEmpty())
        return false;
    const QString outer = folder.endsWith(u'/') ? folder : folder + u'/';
    return folder == inner || (inner + u'/').startsWith(outer);
}

constexpr QDir::Filters kEverything =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Removes the plain files below folder, and the real subfolders that become empty;
// appends what stays to left.
void EmptyInto(const QString& folder, QStringList& left) {
    const QFileInfoList entries = QDir(folder).entryInfoList(kEverything, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) {
            left << entry.filePath();
        } else if (entry.isDir()) {
            EmptyInto(entry.filePath(), left);
            if (!QDir(folder).rmdir(entry.fileName()))
                left << entry.filePath();
        } else if (!entry.isFile() || !QFile::remove(entry.filePath())) {
            left << entry.filePath();
        }
    }
}

void FoldersBelow(const QString& folder, QStringList& folders) {
    const QFileInfoList subfolders = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList direct;
    for (const QFileInfo& sub : subfolders)
        if (!sub.isSymLink())
            direct << sub.filePath() + u'/';
    folders << direct;
    for (const QString& sub : direct)
        FoldersBelow(sub, folders);
}

} // namespace

QString Normalised(const QString& folder) {
    QString normalised = folder;
    normalised.replace(u'\\', u'/');
    if (!normalised.isEmpty() && !normalised.endsWith(u'/'))
        normalised += u'/';
    return normalised;
}

std::optional<QString> RefusalToEmpty(const QString& folder) {
    const QFileInfo info(folder.endsWith(u'/') && folder.size() > 1 ? folder.chopped(1) : folder);
    if (folder.trimmed().isEmpty())
        return u"no folder is named"_s;
    if (info.isSymLink())
        return u"it is a link to another place"_s;
    const QString path = Canonical(info.filePath());
    if (path == u"/"_s)
        return u"it is the root of the file system"_s;
    if (IsOrHolds(path, Canonical(QDir::homePath())))
        return u"it is your home folder or holds it"_s;
    if (IsOrHolds(path, Canonical(AppFolder())))
        return u"it holds Corvane's own files"_s;
    if (!info.exists())
        return std::nullopt; // nothing to empty; it is created
    if (!info.isDir())
        return u"it is not a folder"_s;
    if (info.ownerId() != ::getuid())
        return u"it does not belong to you"_s;
    return std::nullopt;
}

std::optional<QString> Empty(const QString& folder) {
    QStringList left;
    EmptyInto(folder, left);
    MakeFolder(folder);
    if (!QFileInfo(folder).isDir())
        return u"the folder could not be created"_s;
    if (left.isEmpty())
        return std::nullopt;
    return u"these could not be removed: "_s + left.join(u", "_s);
}

QStringList FilesToUpload(const QString& folder) {
    QStringList folders{Normalised(folder)};
    FoldersBelow(folders.constFirst(), folders);
    QStringList files;
    for (const QString& each : folders) {
        const QFileInfoList entries =
            QDir(each).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& entry : entries)
            files << each + entry.fileName();
    }
    return files;
}

} // namespace outputfolder
