// The settings window opened from the search window: what it stores, what it refuses,
// and the note the search window shows when inbound links are not checked.
#include "corvane/app/appsettings.h"
#include "corvane/app/sourcesettings.h"
#include "corvane/platform/secretstore.h"
#include "corvane/search/frmsettings.h"
#include "corvane/search/frmstart.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Icon;

namespace {

// Every test starts and ends with no settings file and no stored key, so nothing one test saves
// reaches another.
class SettingsWindow : public testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    // Finds a control by its object name; a missing one fails the test, naming the control.
    template <typename Control> Control* control(const char* name) {
        auto* found = window_.findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Picks an entry by its shown text; text not in the list leaves a different current text and
    // stops the test.
    void choose(const char* list, const QString& shown) {
        auto* box = control<QComboBox>(list);
        box->setCurrentIndex(box->findText(shown));
        ASSERT_EQ(box->currentText(), shown);
    }
    void ok() { control<QPushButton>("cmdOK")->click(); }

    static void clean() {
        QFile::remove(SettingsFilePath());
        secretstore::Remove(u"OpenPageRankKey"_s);
    }
    // An empty array means no settings file was written.
    static QByteArray settingsBytes() {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    frmSettings window_;
};

TEST_F(SettingsWindow, OkStoresEveryChoiceAndTheKeyInTheSecretStore) {
    // The address and key fields stay disabled until a service that needs them is chosen, and
    // robots.txt is respected by default.
    EXPECT_FALSE(control<QLineEdit>("txtSearXNGAddress")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("txtOpenPageRankKey")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("chkRespectRobotsTxt")->isChecked());
    choose("cmbSearchService", u"SearXNG"_s);
    EXPECT_TRUE(control<QLineEdit>("txtSearXNGAddress")->isEnabled());
    // Surrounding spaces are trimmed before storing, as the expected address shows.
    control<QLineEdit>("txtSearXNGAddress")->setText(u" https://searx.example.org "_s);
    choose("cmbPageRankService", u"Open PageRank"_s);
    control<QLineEdit>("txtOpenPageRankKey")->setText(u"opr-k3y"_s);
    choose("cmbInboundLinkCounts", u"Not checked"_s);
    control<QCheckBox>("chkRespectRobotsTxt")->setChecked(false);
    ok();

    EXPECT_EQ(window_.result(), QDialog::Accepted);
    SourceSettings expected;
    expected.SearchService = SourceSettings::SearXNG;
    expected.SearXNGAddress = u"https://searx.example.org"_s;
    expected.PageRankService = SourceSettings::OpenPageRank;
    expected.InboundLinkCounts = SourceSettings::NotChecked;
    expected.RespectRobotsTxt = false;
    EXPECT_EQ(LoadSourceSettings(), expected);
    EXPECT_EQ(ReadOpenPageRankKey(), u"opr-k3y"_s);
    // The key lives only in the secret store and never in the settings file.
    EXPECT_FALSE(settingsBytes().contains("opr-k3y"));

    // Opened again, it shows what was stored.
    frmSettings again;
    // A second window opened afterwards shows exactly what was stored, the key included.
    EXPECT_EQ(again.Choices(), expected);
    EXPECT_EQ(again.findChild<QLineEdit*>(u"txtOpenPageRankKey"_s)->text(), u"opr-k3y"_s);
}

struct RefusalCase {
    const char* name;
    const char* searchService;
    const char* address;
    const char* pageRankService;
    QString message;
    const char* focused;
};

class SettingsRefusal : public SettingsWindow, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SettingsRefusal, SaysWhatIsMissingAndStoresNothing) {
    const RefusalCase& r = GetParam();
    // The window is shown and activated so that the focus check below means something.
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    choose("cmbSearchService", QString::fromLatin1(r.searchService));
    control<QLineEdit>("txtSearXNGAddress")->setText(QString::fromLatin1(r.address));
    choose("cmbPageRankService", QString::fromLatin1(r.pageRankService));
    // Answers the one expected message box; its text, title and icon must match.
    ScriptedPrompts prompts;
    prompts.Expect({r.message, u"Invalid Entry"_s, Icon::Critical}, Answer::Ok);
    ok();
    // A refused OK leaves the dialog open, with the focus on the field at fault.
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(r.focused));
    // Nothing at all is written when the entries are refused.
    EXPECT_EQ(settingsBytes(), QByteArray());
}

// An address without a scheme is refused, and so is Open PageRank chosen without a key.
const RefusalCase kRefusals[] = {
    {"NoInstanceAddress", "SearXNG", "searx.example.org", "Classic toolbar query",
     u"Please enter the address of your SearXNG instance, beginning with http:// or https://!"_s,
     "txtSearXNGAddress"},
    {"NoKey", "Classic results pages", "", "Open PageRank",
     u"Please enter your Open PageRank API key!"_s, "txtOpenPageRankKey"},
};

// Each instance takes its case name as its test name.
INSTANTIATE_TEST_SUITE_P(Entries, SettingsRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SettingsWindow, CancelStoresNothing) {
    choose("cmbInboundLinkCounts", u"Not checked"_s);
    control<QCheckBox>("chkRespectRobotsTxt")->setChecked(false);
    control<QPushButton>("cmdCancel")->click();
    EXPECT_EQ(window_.result(), QDialog::Rejected);
    // Cancel writes no file, even after choices were changed.
    EXPECT_EQ(settingsBytes(), QByteArray());
}

// The search window opens the settings with its button and then shows, beside the
// inbound-link minimum, whether that minimum applies.
TEST_F(SettingsWindow, TheSearchWindowSaysWhenTheLinkMinimumDoesNotApply) {
    // Settings are loaded before the search window is built.
    LoadSettings();
    frmStart search;
    search.show();
    auto* note = search.findChild<QLabel*>(u"lblLinksNote"_s);
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    // Showing the note must not resize the search window.
    const QSize size = search.size();

    // The dialog is modal, so it is driven from a zero-delay timer that fires inside its own event
    // loop once the click below has opened it.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<frmSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QComboBox*>(u"cmbInboundLinkCounts"_s);
        list->setCurrentIndex(list->findText(u"Not checked"_s));
        dialog->findChild<QPushButton*>(u"cmdOK"_s)->click();
    });
    search.findChild<QPushButton*>(u"cmdSettings"_s)->click();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), u"Not applied: inbound links are not checked (Settings)"_s);
    EXPECT_EQ(search.size(), size);

    // Default settings make the link minimum apply again, so reshowing the settings hides the
    // note.
    SaveSourceSettings({});
    search.ShowSettings();
    EXPECT_FALSE(note->isVisible());
}

} // namespace
