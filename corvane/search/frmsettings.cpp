/*
 * A modal dialog for the crawl's sources. It fills its controls from the stored source settings
 * and key, enables the SearXNG address and the Open PageRank key only while their service is
 * picked, and on OK checks the choices, stores the key when that is needed and saves the settings
 * before accepting. Each drop-down shows one text and holds the stored setting value as item data,
 * and choose and chosen translate between the two. Cancel rejects without writing anything.
 */
#include "frmsettings.h"

#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A drop-down list of choices: the text shown, the text stored.
QComboBox* choiceList(QWidget* parent, const QString& name,
                      const std::initializer_list<std::pair<QString, QString>>& choices) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    // The stored value goes in as item data, which chosen reads back and choose looks up.
    for (const auto& [shown, stored] : choices)
        list->addItem(shown, stored);
    return list;
}

void choose(QComboBox* list, const QString& stored) {
    // A stored value that no item holds makes findData give -1, which falls back to index 0, so
    // the list always shows its first choice instead of nothing.
    list->setCurrentIndex(std::max(list->findData(stored), 0));
}

QString chosen(const QComboBox* list) {
    // Returns the item data, not the shown text, so it compares directly with the SourceSettings
    // values.
    return list->currentData().toString();
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, QWidget* buddy) {
    auto* made = new QLabel(text, parent);
    made->setObjectName(name);
    // The buddy makes the label's & mnemonic move focus to that control.
    made->setBuddy(buddy);
    return made;
}

} // namespace

frmSettings::frmSettings(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSettings"_s);
    setWindowTitle(u"Search Settings"_s);

    auto* search = new QGroupBox(u"Search"_s, this);
    search->setObjectName(u"fmeSearch"_s);
    cmbSearchService_ = choiceList(search, u"cmbSearchService"_s,
                                   {{u"Classic results pages"_s, SourceSettings::Classic},
                                    {u"SearXNG"_s, SourceSettings::SearXNG}});
    txtSearXNGAddress_ = new QLineEdit(search);
    txtSearXNGAddress_->setObjectName(u"txtSearXNGAddress"_s);
    txtSearXNGAddress_->setPlaceholderText(u"https://searx.example.org"_s);
    // Only the length is capped here; whether the address is acceptable is checked when OK is
    // pressed.
    txtSearXNGAddress_->setMaxLength(1000);
    // Kept as a member so enableDetails can grey the label together with its box.
    lblSearXNGAddress_ =
        label(search, u"lblSearXNGAddress"_s, u"SearXNG &address:"_s, txtSearXNGAddress_);
    cmbPageRankService_ = choiceList(search, u"cmbPageRankService"_s,
                                     {{u"Classic toolbar query"_s, SourceSettings::Classic},
                                      {u"Open PageRank"_s, SourceSettings::OpenPageRank}});
    txtOpenPageRankKey_ = new QLineEdit(search);
    txtOpenPageRankKey_->setObjectName(u"txtOpenPageRankKey"_s);
    // Password echo mode hides the key as it is typed.
    txtOpenPageRankKey_->setEchoMode(QLineEdit::Password);
    txtOpenPageRankKey_->setMaxLength(200);
    lblOpenPageRankKey_ =
        label(search, u"lblOpenPageRankKey"_s, u"Open PageRank API &key:"_s, txtOpenPageRankKey_);
    cmbInboundLinkCounts_ = choiceList(search, u"cmbInboundLinkCounts"_s,
                                       {{u"Classic link: query"_s, SourceSettings::Classic},
                                        {u"Not checked"_s, SourceSettings::NotChecked}});

    auto* form = new QFormLayout(search);
    // Every field grows to the full width of the form, so the address and key boxes use all the
    // room the group box has.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(label(search, u"lblSearchService"_s, u"&Search service:"_s, cmbSearchService_),
                 cmbSearchService_);
    form->addRow(lblSearXNGAddress_, txtSearXNGAddress_);
    form->addRow(
        label(search, u"lblPageRankService"_s, u"&Page rank service:"_s, cmbPageRankService_),
        cmbPageRankService_);
    form->addRow(lblOpenPageRankKey_, txtOpenPageRankKey_);
    form->addRow(
        label(search, u"lblInboundLinkCounts"_s, u"&Inbound link counts:"_s, cmbInboundLinkCounts_),
        cmbInboundLinkCounts_);

    chkRespectRobotsTxt_ = new QCheckBox(u"Respect &robots.txt"_s, this);
    chkRespectRobotsTxt_->setObjectName(u"chkRespectRobotsTxt"_s);

    auto* okButton = new QPushButton(u"OK"_s, this);
    okButton->setObjectName(u"cmdOK"_s);
    okButton->setDefault(true);
    auto* cancel = new QPushButton(u"&Cancel"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    // OK goes to ok instead of straight to accept, so invalid choices keep the dialog open.
    connect(okButton, &QPushButton::clicked, this, &frmSettings::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addWidget(chkRespectRobotsTxt_);
    layout->addWidget(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized; the group
    // box's minimum width of 6000 twips sets how wide it is.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    search->setMinimumWidth(LynxGrid::TwipsToPixels(6000));

    // Picking a different service re-enables or greys the detail field that belongs to it.
    connect(cmbSearchService_, &QComboBox::currentIndexChanged, this, &frmSettings::enableDetails);
    connect(cmbPageRankService_, &QComboBox::currentIndexChanged, this,
            &frmSettings::enableDetails);
    // Connected before this call, but setting an index that does not change emits nothing, which
    // is why showChoices calls enableDetails itself.
    showChoices(LoadSourceSettings(), ReadOpenPageRankKey());
}

void frmSettings::showChoices(const SourceSettings& settings, const QString& key) {
    choose(cmbSearchService_, settings.SearchService);
    txtSearXNGAddress_->setText(settings.SearXNGAddress);
    choose(cmbPageRankService_, settings.PageRankService);
    txtOpenPageRankKey_->setText(key);
    choose(cmbInboundLinkCounts_, settings.InboundLinkCounts);
    chkRespectRobotsTxt_->setChecked(settings.RespectRobotsTxt);
    enableDetails();
}

void frmSettings::enableDetails() {
    // A disabled detail field keeps its text, so switching back to its service restores what was
    // typed.
    const bool searxng = chosen(cmbSearchService_) == SourceSettings::SearXNG;
    lblSearXNGAddress_->setEnabled(searxng);
    txtSearXNGAddress_->setEnabled(searxng);
    const bool openPageRank = chosen(cmbPageRankService_) == SourceSettings::OpenPageRank;
    lblOpenPageRankKey_->setEnabled(openPageRank);
    txtOpenPageRankKey_->setEnabled(openPageRank);
}

// The key is not part of SourceSettings; ok reads it from its box separately.
SourceSettings frmSettings::Choices() const {
    SourceSettings s;
    s.SearchService = chosen(cmbSearchService_);
    // The address is trimmed, so surrounding spaces never reach the check or the stored settings.
    s.SearXNGAddress = txtSearXNGAddress_->text().trimmed();
    s.PageRankService = chosen(cmbPageRankService_);
    s.InboundLinkCounts = chosen(cmbInboundLinkCounts_);
    s.RespectRobotsTxt = chkRespectRobotsTxt_->isChecked();
    return s;
}

void frmSettings::ok() {
    // The steps run in order (check, store the key, save the settings), so a key that cannot be
    // stored leaves the saved settings as they were.
    const SourceSettings choices = Choices();
    const QString key = txtOpenPageRankKey_->text().trimmed();
    if (const SourceSettingsProblem problem = CheckSourceSettings(choices, key);
        problem.entry != SourceSettingsProblem::None) {
        messageboxes::Show(this,
                           {problem.message, u"Invalid Entry"_s, messageboxes::Icon::Critical});
        // Focus goes to the field at fault: the address box for a SearXNG address problem, the key
        // box for any other problem.
        if (problem.entry == SourceSettingsProblem::SearXNGAddress)
            txtSearXNGAddress_->setFocus();
        else
            txtOpenPageRankKey_->setFocus();
        return;
    }
    // A key stays stored when another service is chosen, for the day it is chosen again.
    if (choices.PageRankService == SourceSettings::OpenPageRank && key != ReadOpenPageRankKey() &&
        !WriteOpenPageRankKey(key)) {
        // Reached only when Open PageRank is chosen, the key differs from the stored one and
        // writing it failed; an unchanged key is not written again.
        messageboxes::Show(this, {u"The Open PageRank key could not be stored in the keyring "
                                  u"or in the secrets file; the settings are not saved."_s,
                                  u"Settings Not Saved"_s, messageboxes::Icon::Critical});
        return;
    }
    // Saved only after both checks pass; the dialog then closes with Accepted, which frmStart
    // waits for before refreshing its note.
    SaveSourceSettings(choices);
    accept();
}
