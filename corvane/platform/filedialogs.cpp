#include "corvane/platform/filedialogs.h"

#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <utility>

using namespace Qt::Literals::StringLiterals;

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

// The extension of a filter such as "HTML Files (*.htm)": its first pattern's, when that
// is a plain "*.ext"; otherwise empty.
QString FilterExtension(const QString& filter) {
    const qsizetype open = filter.indexOf(u'(');
    const QString patterns = open < 0 ? filter : filter.mid(open + 1).chopped(1);
    const QString first = patterns.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QLatin1StringView("*.")))
        return {};
    const QString extension = first.mid(2);
    const bool plain =
        !extension.isEmpty() && std::all_of(extension.begin(), extension.end(),
                                            [](QChar c) { return c.isLetterOrNumber(); });
    return plain ? extension : QString();
}

// A Save dialog without a fixed default suffix gives a name typed without an extension
// the one of the filter selected when the user accepts (so the overwrite question is
// about the file that will be written).
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const Request& request)
        : QFileDialog(parent),
          suffixByFilter_(request.kind == Kind::Save && request.defaultSuffix.isEmpty()) {}

    void accept() override {
        const QString extension =
            suffixByFilter_ ? FilterExtension(selectedNameFilter()) : QString();
        const QStringList chosen = selectedFiles();
        auto* nameBox = findChild<QLineEdit*>(u"fileNameEdit"_s);
        if (!extension.isEmpty() && chosen.size() == 1 && nameBox != nullptr) {
            const QFileInfo file(chosen.constFirst());
            // Written into the name box: selectFile leaves the box alone while it has the
            // focus, as it has after the user typed into it.
            if (!file.isDir() && file.suffix().isEmpty())
                nameBox->setText(nameBox->text() + u'.' + extension);
        }
        QFileDialog::accept();
    }

private:
    const bool suffixByFilter_;
};

QString AskDialog(QWidget* parent, const Request& request) {
    SaveDialog dialog(parent, request);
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
