#pragma once

#include "corvane/app/validatefield.h"

#include <functional>
#include <optional>
#include <QString>
#include <QUrl>

class QWidget;

// The shared procedures every window of the program calls.

// The per-user data folder ($XDG_DATA_HOME/Corvane/), ending in "/".
QString AppFolder();
// The part of a path after its last "/"; the whole text when it has none, or when its only
// one is its first character.
QString GetFileName(const QString& fullPath);

// Whether a window with this name (its objectName, letter case ignored) is loaded: it
// exists, shown or hidden, and has not been unloaded.
bool IsFormLoaded(const QString& formName);
// The loaded window with this name, or null.
QWidget* LoadedForm(const QString& formName);
// Closes the window and releases it; from now on it no longer counts as loaded.
void UnloadForm(QWidget& form);

// Creates the folder (and its parents); every error is ignored.
void MakeFolder(const QString& path);
// The whole file as text: lines end at CR LF or a lone CR (a lone LF stays in its line),
// joined by CR LF, without a line break after the last line. Read beside the window
// (RunWhileWaiting), so it keeps painting through a long file. Empty on any error.
QString ReadTextFile(const QString& path);
// Opens an http, https or mailto address, or an existing local file or folder, with the
// desktop's default handler. Anything else is refused with a message over owner, and so is
// said a handler that could not be started.
void OpenWithShell(QWidget* owner, const QString& target);
// Opens an address that came from a report or the web (a grid cell, a row's address):
// http and https only, never a local file, whatever the text names. Anything else is
// refused with a message over owner, and so is said a browser that could not be started.
void OpenWebAddress(QWidget* owner, const QString& address);

namespace shell {
// The address OpenWithShell hands the desktop for target, or nothing when it refuses it.
std::optional<QUrl> AddressToOpen(const QString& target);
// The address OpenWebAddress hands the desktop, or nothing when it refuses it.
std::optional<QUrl> WebAddressToOpen(const QString& target);
// Installs who opens addresses instead of the desktop (tests do) and returns the one it
// replaces, for the caller to put back. An empty opener means QDesktopServices::openUrl.
using Opener = std::function<bool(const QUrl& address)>;
Opener SetOpener(Opener opener);
} // namespace shell

// At every start: registers the report file type with the desktop for the user (any
// failure ignored), unless the system's own registration already opens reports with
// this program (the installed one), creates the "Reports" and "Emails" folders, and
// provides the default link page template delivered with the program.
void PrepareEnvironment();
// Copies the file name from the folder of files delivered with the program into AppFolder,
// unless AppFolder has one of that name already (the user's own copy is kept). Errors are
// ignored: the windows that use the file say when it is missing.
void ProvideDeliveredFile(const QString& deliveredFolder, const QString& name);
