#include "filetype.h"

#include <algorithm>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace filetype {

namespace {

constexpr int kToolTimeoutMs = 5000;

CommandRunner& InstalledRunner() {
    static CommandRunner runner;
    return runner;
}

void RunTool(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForStarted(kToolTimeoutMs))
        return;
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(kToolTimeoutMs);
    }
}

void Run(const QString& program, const QStringList& arguments) {
    if (const CommandRunner& runner = InstalledRunner())
        runner(program, arguments);
    else
        RunTool(program, arguments);
}

// Characters that make an Exec argument need quotes, by the rules of desktop entry files.
bool IsReservedInExec(QChar c) {
    return u" \t\n\"'\\><~|&;$*?#()`"_s.contains(c);
}

// Inside quotes, these four are written with a backslash before them.
QString QuoteExecArgument(const QString& argument) {
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// The escapes of a string value, applied after the quoting rule.
QString EscapeStringValue(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += u"\\\\"_s;
        else if (c == u'\n')
            escaped += u"\\n"_s;
        else if (c == u'\t')
            escaped += u"\\t"_s;
        else if (c == u'\r')
            escaped += u"\\r"_s;
        else
            escaped += c;
    }
    return escaped;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteIfDifferent(const QString& path, const QByteArray& content) {
    if (QFileInfo(path).isFile() && ReadAll(path) == content)
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(content);
    file.commit();
}

void InstallIcon(const QString& dataHome, const QString& iconSource) {
    if (!QFileInfo(iconSource).isFile())
        return;
    const QByteArray icon = ReadAll(iconSource);
    if (icon.isEmpty())
        return;
    WriteIfDifferent(
        dataHome + u"/icons/hicolor/scalable/mimetypes/application-x-corvane-report.svg"_s, icon);
}

} // namespace

QString MimePackageXml() {
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-corvane-report">
    <comment>Corvane Report File</comment>
    <sub-class-of type="application/xml"/>
    <icon name="application-x-corvane-report"/>
    <glob pattern="*.hvk"/>
  </mime-type>
</mime-info>
)"_s;
}

QString DesktopExecArgument(const QString& path) {
    const bool needsQuotes = std::any_of(path.begin(), path.end(), IsReservedInExec);
    QString argument = needsQuotes ? QuoteExecArgument(path) : path;
    // A literal "%" would start a field code.
    argument.replace(u'%', u"%%"_s);
    return EscapeStringValue(argument);
}

QString DesktopEntry(const QString& executablePath) {
    return u"[Desktop Entry]\n"
           u"Type=Application\n"
           u"Name=Corvane\n"
           u"Comment=Find link partners and report on them\n"
           u"Exec="_s +
           DesktopExecArgument(executablePath) +
           u" %f\n"
           u"Icon=application-x-corvane-report\n"
           u"MimeType=application/x-corvane-report;\n"
           u"Categories=Network;Utility;\n"
           u"Terminal=false\n"_s;
}

CommandRunner SetCommandRunner(CommandRunner runner) {
    return std::exchange(InstalledRunner(), std::move(runner));
}

void RegisterReportType(const QString& dataHome, const QString& executablePath,
                        const QString& iconSource) {
    const QString mimeFolder = dataHome + u"/mime"_s;
    const QString applicationsFolder = dataHome + u"/applications"_s;
    const QString packageFile = mimeFolder + u"/packages/corvane-report.xml"_s;
    const bool isNew = !QFileInfo::exists(packageFile);

    WriteIfDifferent(packageFile, MimePackageXml().toUtf8());
    InstallIcon(dataHome, iconSource);
    WriteIfDifferent(applicationsFolder + u"/corvane.desktop"_s,
                     DesktopEntry(executablePath).toUtf8());
    if (!isNew)
        return;
    Run(u"update-mime-database"_s, {mimeFolder});
    Run(u"update-desktop-database"_s, {applicationsFolder});
}

} // namespace filetype
