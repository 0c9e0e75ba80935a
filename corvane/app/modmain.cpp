#include "modmain.h"

#include "corvane/app/filetype.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/workerwait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QWidget>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks a window that was unloaded but whose deletion is still pending.
constexpr char kUnloadedProperty[] = "corvaneUnloaded";

QString DataHome() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The data folders of the system (XDG_DATA_DIRS), without the user's own.
QStringList SystemDataFolders() {
    QStringList folders;
    const QString home = DataHome();
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : all) {
        if (QDir::cleanPath(folder) != home)
            folders << QDir::cleanPath(folder);
    }
    return folders;
}

// UTF-8 unless the bytes are not valid UTF-8; then each byte is one Latin-1 character.
QString DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// Line breaks (CR LF or a lone CR) become CR LF; a break after the last line is dropped.
QString JoinLines(const QString& text) {
    QString joined;
    joined.reserve(text.size());
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r')
            continue;
        if (lineStart > 0)
            joined += u"\r\n"_s;
        joined += QStringView(text).sliced(lineStart, i - lineStart);
        if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < text.size()) {
        if (lineStart > 0)
            joined += u"\r\n"_s;
        joined += QStringView(text).sliced(lineStart);
    }
    return joined;
}

shell::Opener& InstalledOpener() {
    static shell::Opener opener;
    return opener;
}

bool Open(const QUrl& address) {
    if (const shell::Opener& opener = InstalledOpener())
        return opener(address);
    return QDesktopServices::openUrl(address);
}

// The scheme of an address ("http" in "HTTP://x"), lower case; empty when there is none.
QString SchemeOf(const QString& target) {
    static const QRegularExpression scheme(u"^([A-Za-z][A-Za-z0-9+.-]*):"_s);
    return scheme.match(target).captured(1).toLower();
}

std::optional<QUrl> WebOrMailAddress(const QString& target, const QString& scheme) {
    const QUrl address(target, QUrl::StrictMode);
    if (!address.isValid())
        return std::nullopt;
    const bool complete =
        scheme == u"mailto"_s ? !address.path().isEmpty() : !address.host().isEmpty();
    if (!complete)
        return std::nullopt;
    return address;
}

messageboxes::Message RefusalMessage(const QString& target) {
    return {u"Corvane opens only web addresses (http, https), mail addresses (mailto) and "
            u"existing files:\n"_s +
                target,
            u"Cannot Open"_s, messageboxes::Icon::Exclamation, messageboxes::Buttons::Ok,
            messageboxes::Answer::Ok};
}

messageboxes::Message WebOnlyRefusalMessage(const QString& target) {
    return {u"Corvane opens only web addresses (http, https) from a report:\n"_s + target,
            u"Cannot Open"_s, messageboxes::Icon::Exclamation, messageboxes::Buttons::Ok,
            messageboxes::Answer::Ok};
}

// The desktop found no program for the address, or could not start it.
messageboxes::Message StartFailureMessage(const QString& target) {
    return {u"The desktop could not start a program to open:\n"_s + target +
                u"\nPlease check that a default web browser, mail program and file manager "
                u"are set up for your desktop."_s,
            u"Cannot Open"_s, messageboxes::Icon::Exclamation, messageboxes::Buttons::Ok,
            messageboxes::Answer::Ok};
}

// Hands the address to the desktop; says so when no program could be started for it.
void OpenOrSay(QWidget* owner, const QUrl& address, const QString& target) {
    if (!Open(address))
        messageboxes::Show(owner, StartFailureMessage(target));
}

} // namespace

QString GetFileName(const QString& fullPath) {
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    return slash > 0 ? fullPath.mid(slash + 1) : fullPath;
}

QWidget* LoadedForm(const QString& formName) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName().compare(formName, Qt::CaseInsensitive) == 0 &&
            !window->property(kUnloadedProperty).toBool())
            return window;
    }
    return nullptr;
}

bool IsFormLoaded(const QString& formName) {
    return LoadedForm(formName) != nullptr;
}

void UnloadForm(QWidget& form) {
    form.setProperty(kUnloadedProperty, true);
    form.close();
    form.deleteLater();
}

QString AppFolder() {
    return DataHome() + u"/Corvane/"_s;
}

void MakeFolder(const QString& path) {
    QDir().mkpath(path);
}

QString ReadTextFile(const QString& path) {
    return RunWhileWaiting([&path]() -> QString {
        if (!QFileInfo(path).isFile())
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return {};
        return JoinLines(DecodeText(bytes));
    });
}

namespace shell {

std::optional<QUrl> AddressToOpen(const QString& target) {
    if (target.isEmpty())
        return std::nullopt;
    const QString scheme = SchemeOf(target);
    if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s)
        return WebOrMailAddress(target, scheme);
    const QFileInfo file(target);
    if (!file.isFile() && !file.isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(file.absoluteFilePath());
}

std::optional<QUrl> WebAddressToOpen(const QString& target) {
    const QString scheme = SchemeOf(target);
    if (scheme == u"http"_s || scheme == u"https"_s)
        return WebOrMailAddress(target, scheme);
    return std::nullopt;
}

Opener SetOpener(Opener opener) {
    return std::exchange(InstalledOpener(), std::move(opener));
}

} // namespace shell

void OpenWithShell(QWidget* owner, const QString& target) {
    if (const std::optional<QUrl> address = shell::AddressToOpen(target)) {
        OpenOrSay(owner, *address, target);
        return;
    }
    messageboxes::Show(owner, RefusalMessage(target));
}

void OpenWebAddress(QWidget* owner, const QString& address) {
    if (const std::optional<QUrl> web = shell::WebAddressToOpen(address)) {
        OpenOrSay(owner, *web, address);
        return;
    }
    messageboxes::Show(owner, WebOnlyRefusalMessage(address));
}

void ProvideDeliveredFile(const QString& deliveredFolder, const QString& name) {
    const QString target = AppFolder() + name;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return;
    MakeFolder(AppFolder());
    if (QFile::copy(deliveredFolder + name, target))
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
}

void PrepareEnvironment() {
    const QString dataHome = DataHome();
    const QString executable = QCoreApplication::applicationFilePath();
    const QString shareFolder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../share"_s);
    const QString deliveredFolder = shareFolder + u"/corvane/"_s;
    if (!dataHome.isEmpty() && !filetype::SystemOpensReportsWith(SystemDataFolders(), executable))
        filetype::RegisterReportType(dataHome, executable, shareFolder);
    MakeFolder(AppFolder() + u"Reports"_s);
    MakeFolder(AppFolder() + u"Emails"_s);
    ProvideDeliveredFile(deliveredFolder, u"LinkPageTemplate.htm"_s);
}
