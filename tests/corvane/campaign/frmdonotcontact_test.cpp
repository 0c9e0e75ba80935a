// The do-not-contact list's window, driven offscreen with scripted prompts: entries added
// and removed and kept in the program's file at once, a typed text that is no entry, a
// file imported with bad lines, the list exported, a list file that cannot be read, and
// the window opened from the results window's menu.
#include "corvane/campaign/frmdonotcontact.h"
#include "corvane/results/frmmain.h"
#include "qtprinters.h"
#include "scopedvariable.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;
using filedialogs::Kind;
using messageboxes::Answer;
using messageboxes::Icon;

namespace {

// The same filter is expected in both the import and the export dialog.
const QString kFilter = u"Text Files (*.txt);;All Files (*)"_s;

// Each test gets its own temporary home, so the window reads and writes only a list file under it.
// window_ stays empty until open() is called.
class DoNotContactWindow : public testing::Test {
protected:
    // Finds a control of the open window by object name, so open() must have run first. It throws
    // rather than returning null, so a renamed control fails the test with its name instead of
    // crashing it.
    template <class Control> Control& control(const char* name) {
        auto* found = window_->findChild<Control*>(QString::fromLatin1(name));
        if (found == nullptr)
            throw std::runtime_error(std::string("no control ") + name);
        return *found;
    }
    // The entries in the order the list shows them, which is how the tests check that the list is
    // sorted.
    QStringList shown() {
        QStringList texts;
        for (int row = 0; row < control<QListWidget>("lstEntries").count(); ++row)
            texts << control<QListWidget>("lstEntries").item(row)->text();
        return texts;
    }
    QStringList selected() {
        QStringList texts;
        for (const QListWidgetItem* item : control<QListWidget>("lstEntries").selectedItems())
            texts << item->text();
        return texts;
    }
    // Types the text and clicks Add as a user would, so the window's own checks and prompts run.
    void add(const QString& text) {
        control<QLineEdit>("txtEntry").setText(text);
        control<QPushButton>("cmdAdd").click();
    }
    // A file that cannot be opened reads as an empty string, so a missing list file compares as
    // empty text.
    static QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // A failed ASSERT_TRUE in this void helper returns only from the helper, not from the test
    // that called it.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The text the list file is expected to hold: a header line, then one entry a line, then a
    // final newline. With no entries this gives the header followed by two newlines; see the
    // chopped(1) below.
    static QString listText(const QStringList& entries) {
        return u"# Corvane do-not-contact list: one e-mail address or domain a line\n"_s +
               entries.join(u'\n') + u'\n';
    }
    // The new window is built before the assignment destroys the old one, so each call reads the
    // list file afresh.
    void open() { window_ = std::make_unique<frmDoNotContact>(); }

    // Declared before the members below, because their initializers read its path.
    QTemporaryDir home_;
    ScopedVariable homeVariable_{"HOME", QFile::encodeName(home_.path())};
    // With XDG_DATA_HOME at home/data, the window is expected to keep its list at listFile_.
    ScopedVariable data_{"XDG_DATA_HOME", QFile::encodeName(home_.path() + u"/data"_s)};
    const QString listFile_ = home_.path() + u"/data/Corvane/DoNotContact.txt"_s;
    std::unique_ptr<frmDoNotContact> window_;
};

TEST_F(DoNotContactWindow, AddsAndRemovesEntriesAndKeepsThemInItsFile) {
    open();
    // A fresh home has no list file, so the window opens empty and Remove stays disabled with
    // nothing selected.
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(control<QPushButton>("cmdRemove").isEnabled());

    add(u" Info@Example.COM "_s);
    // A leading "@" is dropped and non-ASCII letters stay: "@Bücher.example" becomes
    // "bücher.example".
    add(u"@Bücher.example"_s);
    EXPECT_EQ(shown(), (QStringList{u"bücher.example"_s, u"info@example.com"_s}));
    EXPECT_EQ(selected(), QStringList{u"bücher.example"_s}) << "the one added";
    EXPECT_TRUE(control<QLineEdit>("txtEntry").text().isEmpty());
    // Each add is written to the file at once, with no separate save step.
    EXPECT_EQ(read(listFile_), listText({u"bücher.example"_s, u"info@example.com"_s}));

    {
        // The prompts live in their own block, so their expectations end before the next steps
        // run.
        ScriptedPrompts prompts;
        prompts.Expect({u"“www example” is neither an e-mail address nor a domain name."_s,
                        u"Do Not Contact"_s, Icon::Exclamation},
                       Answer::Ok);
        // A text with a space inside is refused with the exclamation prompt, and nothing is added.
        add(u"www example"_s);
    }
    EXPECT_EQ(control<QLineEdit>("txtEntry").text(), u"www example"_s) << "kept to be mended";
    EXPECT_EQ(shown().size(), 2);

    // Row 0 is still selected from the last add, so selecting row 1 as well makes two, and one
    // click of Remove takes both.
    control<QListWidget>("lstEntries").item(1)->setSelected(true);
    ASSERT_EQ(selected().size(), 2);
    control<QPushButton>("cmdRemove").click();
    EXPECT_TRUE(shown().isEmpty());
    // An emptied list leaves only the header line: listText({}) ends in two newlines and
    // chopped(1) drops one of them.
    EXPECT_EQ(read(listFile_), listText({}).chopped(1));

    // The next window finds what the file holds.
    add(u"shop.example"_s);
    // open() while a window is still open builds a second one, which finds only what the file
    // holds.
    open();
    EXPECT_EQ(shown(), QStringList{u"shop.example"_s});
}

TEST_F(DoNotContactWindow, ImportsAFileTellingItsBadLinesAndExportsTheList) {
    const QString imported = home_.filePath(u"old list.txt"_s);
    write(imported, "# exported elsewhere\nkeep@a.example\n\nnot one\nb.example\n@@c.example\n");
    open();
    add(u"first@z.example"_s);

    ScriptedPrompts prompts;
    // An Open dialog in the home folder, with no proposed name and no default suffix, is answered
    // with the file written above.
    prompts.ExpectFile({Kind::Open, u"Import Do-Not-Contact List"_s, home_.path(), {}, kFilter, {}},
                       imported);
    prompts.Expect({u"These lines are neither an e-mail address nor a domain name and were "
                    u"not imported:\n\nLine 4: not one\nLine 6: @@c.example"_s,
                    u"Do Not Contact"_s, Icon::Exclamation},
                   Answer::Ok);
    control<QPushButton>("cmdImport").click();
    // The imported entries are merged with the one already added and sorted together.
    const QStringList entries{u"b.example"_s, u"first@z.example"_s, u"keep@a.example"_s};
    EXPECT_EQ(shown(), entries);
    EXPECT_EQ(selected(), (QStringList{u"b.example"_s, u"keep@a.example"_s})) << "those imported";
    EXPECT_EQ(read(listFile_), listText(entries));

    const QString exported = home_.filePath(u"mine.txt"_s);
    // Export asks through a Save dialog that proposes DoNotContact.txt and the "txt" suffix.
    prompts.ExpectFile({Kind::Save, u"Export Do-Not-Contact List"_s, home_.path(),
                        u"DoNotContact.txt"_s, kFilter, u"txt"_s},
                       exported);
    control<QPushButton>("cmdExport").click();
    // The exported file has the same form as the program's own list file.
    EXPECT_EQ(read(exported), listText(entries));

    // A file that cannot be read is said so; the list stays as it was.
    prompts.ExpectFile({Kind::Open, u"Import Do-Not-Contact List"_s, home_.path(), {}, kFilter, {}},
                       home_.path());
    prompts.Expect({u"“%1” could not be read: file to open is a directory"_s.arg(home_.path()),
                    u"Do Not Contact"_s, Icon::Critical},
                   Answer::Ok);
    control<QPushButton>("cmdImport").click();
    EXPECT_EQ(shown(), entries);
}

TEST_F(DoNotContactWindow, AListThatCannotBeReadIsNotReplaced) {
    // mkpath makes a directory exactly where the list file should be, so the window cannot read
    // the list.
    ASSERT_TRUE(QDir().mkpath(listFile_));
    {
        ScriptedPrompts prompts;
        prompts.Expect(
            {u"The do-not-contact list could not be read from “%1”: file to open is a directory"_s
                 .arg(listFile_),
             u"Do Not Contact"_s, Icon::Critical},
            Answer::Ok);
        // The prompt comes while the window is being built, so open() runs inside the prompts'
        // block.
        open();
    }
    // Add and Import are disabled, so nothing can write over the list that could not be read.
    EXPECT_FALSE(control<QPushButton>("cmdAdd").isEnabled());
    EXPECT_FALSE(control<QPushButton>("cmdImport").isEnabled());
    EXPECT_TRUE(QFileInfo(listFile_).isDir());
}

TEST(DoNotContactFromTheResults, TheFileMenuOpensTheWindow) {
    frmMain results;
    // AttachDoNotContact gives the results window its menu item for the list.
    AttachDoNotContact(results);
    bool opened = false;
    // The window is expected to open modally from trigger(). The handler records that it opened
    // and clicks Close, so trigger() comes back and the test goes on.
    WhenModal<frmDoNotContact> close([&opened](frmDoNotContact& window) {
        opened = true;
        window.findChild<QPushButton*>(u"cmdClose"_s)->click();
    });
    results.findChild<QAction*>(u"mnuDoNotContact"_s)->trigger();
    EXPECT_TRUE(opened);
}

} // namespace
