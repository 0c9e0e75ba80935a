#include "corvane/platform/filedialogs.h"

#include <QFileDialog>
#include <utility>

namespace filedialogs {
namespace {

Presenter& InstalledPresenter() {
    static Presenter presenter;
    return presenter;
}

// Qt's own dialog rather than the desktop's: the same everywhere, and it runs offscreen.
void Configure(QFileDialog& dialog, const Request& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.caption);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.kind == Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    } else if (request.kind == Kind::Folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

QString AskDialog(QWidget* parent, const Request& request) {
    QFileDialog dialog(parent);
    Configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

} // namespace

QString Ask(QWidget* parent, const Request& request) {
    // A copy, so that a presenter may replace itself while it answers.
    if (const Presenter presenter = InstalledPresenter())
        return presenter(parent, request);
    return AskDialog(parent, request);
}

Presenter SetPresenter(Presenter presenter) {
    return std::exchange(InstalledPresenter(), std::move(presenter));
}

} // namespace filedialogs
