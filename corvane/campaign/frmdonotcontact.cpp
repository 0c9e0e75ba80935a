/*
 * Shows and edits one DoNotContactList, loaded from path_ when the dialog is built. Each change,
 * whether an add, a removal or an import, goes through keep, which saves the whole list to path_
 * at once and rebuilds the list widget with the changed entries selected. Export writes the same
 * text to a file the user picks and leaves path_ alone. When the load fails, adding and importing
 * are disabled, so that saving an empty list cannot replace entries that could not be read.
 * AttachDoNotContact opens the dialog modally from the results window.
 */
#include "frmdonotcontact.h"

#include "corvane/platform/filedialogs.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/savefile.h"
#include "corvane/platform/windowlook.h"
#include "corvane/results/frmmain.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"Do Not Contact"_s;
const QString kTextFilter = u"Text Files (*.txt);;All Files (*)"_s;
// The bad lines of an import named in its message; the rest are counted.
constexpr std::size_t kBadLinesShown = 10;

void warn(QWidget* parent, const QString& text, messageboxes::Icon icon) {
    messageboxes::Show(parent, {text, kCaption, icon});
}

QString badLinesText(const std::vector<DoNotContactList::BadLine>& bad) {
    QStringList lines;
    for (std::size_t i = 0; i < std::min(bad.size(), kBadLinesShown); ++i)
        lines << u"Line %1: %2"_s.arg(bad[i].number).arg(bad[i].text);
    if (bad.size() > kBadLinesShown)
        lines << u"and %1 more."_s.arg(bad.size() - kBadLinesShown);
    return u"These lines are neither an e-mail address nor a domain name and were not "
           u"imported:\n\n"_s +
           lines.join(u'\n');
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* created = new QPushButton(text, parent);
    created->setObjectName(name);
    return created;
}

} // namespace

frmDoNotContact::frmDoNotContact(QWidget* parent, const QString& path)
    : QDialog(parent), path_(path) {
    setObjectName(u"frmDoNotContact"_s);
    setWindowTitle(kCaption);
    PaintGreyBackground(*this);

    auto* what = new QLabel(u"Campaigns never write to these addresses, nor to any address at "
                            u"these domains or their subdomains."_s,
                            this);
    what->setObjectName(u"lblWhat"_s);
    what->setWordWrap(true);
    txtEntry_ = new QLineEdit(this);
    txtEntry_->setObjectName(u"txtEntry"_s);
    txtEntry_->setPlaceholderText(u"info@example.com or example.com"_s);
    cmdAdd_ = button(u"&Add"_s, u"cmdAdd"_s, this);
    cmdAdd_->setDefault(true);
    lstEntries_ = new QListWidget(this);
    lstEntries_->setObjectName(u"lstEntries"_s);
    lstEntries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdRemove_ = button(u"&Remove"_s, u"cmdRemove"_s, this);
    cmdImport_ = button(u"&Import..."_s, u"cmdImport"_s, this);
    auto* cmdExport = button(u"&Export..."_s, u"cmdExport"_s, this);
    auto* cmdClose = button(u"&Close"_s, u"cmdClose"_s, this);

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(txtEntry_, 1);
    entryRow->addWidget(cmdAdd_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRemove_);
    buttons->addWidget(cmdImport_);
    buttons->addWidget(cmdExport);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addLayout(entryRow);
    layout->addWidget(lstEntries_, 1);
    layout->addLayout(buttons);
    // The dialog opens at its size hint, but never smaller than 6000 by 5000 twips.
    resize(
        sizeHint().expandedTo(QSize(LynxGrid::TwipsToPixels(6000), LynxGrid::TwipsToPixels(5000))));

    connect(cmdAdd_, &QPushButton::clicked, this, &frmDoNotContact::addEntry);
    connect(cmdRemove_, &QPushButton::clicked, this, &frmDoNotContact::removeSelected);
    connect(cmdImport_, &QPushButton::clicked, this, &frmDoNotContact::importFile);
    connect(cmdExport, &QPushButton::clicked, this, &frmDoNotContact::exportFile);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    // Remove is usable only while at least one entry is selected.
    connect(lstEntries_, &QListWidget::itemSelectionChanged, this,
            [this] { cmdRemove_->setEnabled(!lstEntries_->selectedItems().isEmpty()); });

    QString error;
    if (std::optional<DoNotContactList> loaded = DoNotContactList::Load(path_, error)) {
        list_ = std::move(*loaded);
    } else {
        // Changes would replace the entries that could not be read.
        warn(parent, u"The do-not-contact list could not be read from “%1”: %2"_s.arg(path_, error),
             messageboxes::Icon::Critical);
        // Remove and Export stay enabled, but the list is empty then, so Remove has nothing to act
        // on.
        for (QWidget* control : std::initializer_list<QWidget*>{txtEntry_, cmdAdd_, cmdImport_})
            control->setEnabled(false);
    }
    // Nothing is selected at first, which also leaves Remove disabled.
    showEntries({});
}

// Blank text is ignored without a warning. EntryOf runs here both to warn about bad text and to
// get the kept form, which keep selects; Add then receives that kept form, which normalises to
// itself.
void frmDoNotContact::addEntry() {
    const QString text = txtEntry_->text().trimmed();
    if (text.isEmpty())
        return;
    const std::optional<QString> entry = DoNotContactList::EntryOf(text);
    if (!entry) {
        warn(this, u"“%1” is neither an e-mail address nor a domain name."_s.arg(text),
             messageboxes::Icon::Exclamation);
        return;
    }
    list_.Add(*entry);
    txtEntry_->clear();
    keep({*entry});
}

// Each item's UserRole data holds the kept entry, not the shown text, so it matches what the sets
// hold; after removal nothing is selected.
void frmDoNotContact::removeSelected() {
    for (const QListWidgetItem* item : lstEntries_->selectedItems())
        list_.Remove(item->data(Qt::UserRole).toString());
    keep({});
}

void frmDoNotContact::importFile() {
    const QString path = filedialogs::Ask(this, {filedialogs::Kind::Open,
                                                 u"Import Do-Not-Contact List"_s,
                                                 QDir::homePath(),
                                                 {},
                                                 kTextFilter,
                                                 {}});
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(this, u"“%1” could not be read: %2"_s.arg(path, file.errorString()),
             messageboxes::Icon::Critical);
        return;
    }
    // Comparing the entries before and after the import selects only the new ones; lines already
    // on the list, or given twice, are not marked as added.
    const QStringList before = list_.Entries();
    const std::vector<DoNotContactList::BadLine> bad =
        list_.Import(QString::fromUtf8(file.readAll()));
    QStringList added;
    for (const QString& entry : list_.Entries())
        if (!before.contains(entry))
            added << entry;
    // The good lines are saved even when some lines are bad, and the warning about the bad ones
    // comes after the save.
    keep(added);
    if (!bad.empty())
        warn(this, badLinesText(bad), messageboxes::Icon::Exclamation);
}

// This writes a copy only; path_ and the list are unchanged, and no folder is made for the chosen
// path.
void frmDoNotContact::exportFile() {
    const QString path =
        filedialogs::Ask(this, {filedialogs::Kind::Save, u"Export Do-Not-Contact List"_s,
                                QDir::homePath(), u"DoNotContact.txt"_s, kTextFilter, u"txt"_s});
    if (path.isEmpty())
        return;
    if (const std::optional<QString> failure = savefile::Save(path, list_.Export().toUtf8()))
        warn(this, u"The list could not be exported to “%1”: %2"_s.arg(path, *failure),
             messageboxes::Icon::Critical);
}

// When saving fails, the dialog still shows the changed list, so what is shown can differ from the
// file a campaign reads.
void frmDoNotContact::keep(const QStringList& selected) {
    if (const std::optional<QString> failure = list_.Save(path_))
        warn(this, u"The do-not-contact list could not be saved to “%1”: %2"_s.arg(path_, *failure),
             messageboxes::Icon::Critical);
    showEntries(selected);
}

// The widget is rebuilt from scratch: each item shows the Shown text and carries the kept entry.
// Each selected item is scrolled to in turn, so the last one in sorted order ends up in view.
void frmDoNotContact::showEntries(const QStringList& selected) {
    lstEntries_->clear();
    for (const QString& entry : list_.Entries()) {
        auto* item = new QListWidgetItem(DoNotContactList::Shown(entry), lstEntries_);
        item->setData(Qt::UserRole, entry);
        item->setSelected(selected.contains(entry));
        if (item->isSelected())
            lstEntries_->scrollToItem(item);
    }
    cmdRemove_->setEnabled(!lstEntries_->selectedItems().isEmpty());
}

// Each request builds a fresh dialog on the stack and runs it modally, so every opening reloads
// the list from its file.
void AttachDoNotContact(frmMain& results) {
    QObject::connect(&results, &frmMain::DoNotContactRequested, &results,
                     [&results] { frmDoNotContact(&results).exec(); });
}
