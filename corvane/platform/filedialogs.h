#pragma once

#include <functional>
#include <QString>

class QWidget;

// Every file dialog the program shows goes through here, so that a test can answer in
// its stead.
namespace filedialogs {

enum class Kind { Open, Save, Folder }; // Folder: an existing folder is chosen

struct Request {
    Kind kind = Kind::Open;
    QString caption;
    QString folder;   // where the dialog starts
    QString fileName; // proposed name (Save)
    QString filter;   // Qt filter text, e.g. "Corvane Reports (*.hvk);;All Files (*)"
    // Added to a name typed without an extension (Save), e.g. "hvk"; when empty, the
    // extension of the filter selected ("*.csv" gives "csv") is added instead.
    QString defaultSuffix;

    bool operator==(const Request&) const = default;
};

// The chosen path, or empty when the user cancelled. A Save dialog asks before
// overwriting an existing file.
QString Ask(QWidget* parent, const Request& request);

// Installs who answers instead of a real dialog (tests do) and returns the one it
// replaces, for the caller to put back. An empty presenter means real dialogs.
using Presenter = std::function<QString(QWidget* parent, const Request& request)>;
Presenter SetPresenter(Presenter presenter); // returns the one it replaces

} // namespace filedialogs
