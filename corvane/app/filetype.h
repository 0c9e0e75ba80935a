#pragma once

#include <functional>
#include <QString>
#include <QStringList>

// The report file type (*.hvk) made known to the desktop the freedesktop.org way: a
// shared-mime-info package, an icon for the type and a desktop entry that opens it.
namespace filetype {

// The shared-mime-info package that declares application/x-corvane-report.
QString MimePackageXml();
// The desktop entry that opens report files with the program at executablePath.
QString DesktopEntry(const QString& executablePath);
// path as one argument of a desktop entry's Exec key: quoted when it holds a reserved
// character, and escaped for the key's string value.
QString DesktopExecArgument(const QString& path);

// Runs a desktop database tool; the default runs it as a child process for a few seconds
// at most, output discarded, failures ignored.
using CommandRunner = std::function<void(const QString& program, const QStringList& arguments)>;
// Installs who runs the tools instead (tests do) and returns the one it replaces. An
// empty runner means the default.
CommandRunner SetCommandRunner(CommandRunner runner);

// Writes the mime package, the icons of the type and of the program (copied from the
// delivered files under shareFolder, where they exist) and the desktop entry under
// dataHome (the user's XDG data folder), each only when its content differs, and
// refreshes the desktop's databases when the type was not registered before. Every
// failure is ignored.
void RegisterReportType(const QString& dataHome, const QString& executablePath,
                        const QString& shareFolder);

// Whether one of the system's data folders (XDG_DATA_DIRS) already declares the report type
// and holds a desktop entry that opens it with the program at executablePath: then the
// user needs no registration of their own.
bool SystemOpensReportsWith(const QStringList& systemDataFolders, const QString& executablePath);

} // namespace filetype
