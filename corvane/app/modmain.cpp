#include "modmain.h"

#include "corvane/app/filetype.h"
#include "corvane/platform/messageboxes.h"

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

constexpr int kLinesBetweenEvents = 200;
// Marks a window that was unloaded but whose deletion is still pending.
constexpr char kUnloadedProperty[] = "corvaneUnloaded";

QString DataHome() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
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
    int lines = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r')
            continue;
        if (lineStart > 0)
            joined += u"\r\n"_s;
        joined += QStringView(text).sliced(lineStart, i - lineStart);
        if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
        if (++lines % kLinesBetweenEvents == 0)
            QCoreApplication::processEvents();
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
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return JoinLines(DecodeText(bytes));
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

Opener SetOpener(Opener opener) {
    return std::exchange(InstalledOpener(), std::move(opener));
}

} // namespace shell

void OpenWithShell(QWidget* owner, const QString& target) {
    if (const std::optional<QUrl> address = shell::AddressToOpen(target)) {
        Open(*address);
        return;
    }
    messageboxes::Show(owner, RefusalMessage(target));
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
    const QString deliveredFolder =
        QCoreApplication::applicationDirPath() + u"/../share/corvane/"_s;
    if (!dataHome.isEmpty()) {
        filetype::RegisterReportType(dataHome, QCoreApplication::applicationFilePath(),
                                     deliveredFolder + u"icons/reporticon.svg"_s);
    }
    MakeFolder(AppFolder() + u"Reports"_s);
    MakeFolder(AppFolder() + u"Emails"_s);
    ProvideDeliveredFile(deliveredFolder, u"LinkPageTemplate.htm"_s);
}
