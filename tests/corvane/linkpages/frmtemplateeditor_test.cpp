// The link page template editor: captions, marker insertion, saving, closing.
#include "corvane/app/modmain.h"
#include "corvane/linkpages/frmlinkpage.h"
#include "corvane/linkpages/frmtemplateeditor.h"
#include "corvane/results/frmmain.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

// Expected prompt when the editor closes with unsaved changes: Yes/No buttons with Yes as the
// default answer.
const messageboxes::Message kSaveFirst{u"Would you like to save your changes first?"_s,
                                       u"Save Changes?"_s, Icon::Question, Buttons::YesNo,
                                       Answer::Yes};

// Gives an empty array when the file cannot be opened, so a missing file fails the content
// comparison instead of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TemplateEditorTest : public ::testing::Test {
protected:
    // The template is written with CRLF line ends and a trailing CRLF; the editor shows it with LF
    // and no trailing newline, and saving writes CRLF back.
    void SetUp() override {
        file_ = dir_.filePath(u"links.htm"_s);
        QFile out(file_);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<p>word</p>\r\n%%LINKURL%%\r\n");
        out.close();
        editor_.Load(file_);
        editor_.show();
    }

    // Records a failure but still returns null, so callers either assert on the result or let a
    // missing action crash the test.
    QAction* action(const QString& name) {
        auto* found = editor_.findChild<QAction*>(name);
        if (found == nullptr)
            ADD_FAILURE() << "no " << name.toStdString();
        return found;
    }
    // Dereferences without a check, so it needs the editor to own a QPlainTextEdit named
    // rtbTemplate.
    QPlainTextEdit& text() { return *editor_.findChild<QPlainTextEdit*>(u"rtbTemplate"_s); }

    QTemporaryDir dir_;
    QString file_;
    frmTemplateEditor editor_;
};

// Save and Close carry an empty marker, so only their caption and shortcut are checked and nothing
// is inserted for them.
TEST_F(TemplateEditorTest, MenuItemsInsertTheMarkersWithTheirKeys) {
    const struct {
        QString name;
        QString caption;
        QKeySequence key;
        QString marker;
    } items[] = {
        {u"mnuSave"_s, u"&Save"_s, QKeySequence(u"Ctrl+S"_s), QString()},
        {u"mnuClose"_s, u"&Close Window"_s, QKeySequence(u"F4"_s), QString()},
        {u"mnuBeginLink"_s, u"Begin Link Repeat Section"_s, QKeySequence(u"F2"_s),
         u"%%BEGINREPEATLINKS%%"_s},
        {u"mnuLinkURL"_s, u"Link URL"_s, QKeySequence(u"F3"_s), u"%%LINKURL%%"_s},
        {u"mnuEndRepeat"_s, u"End Link Repeat Section"_s, QKeySequence(u"F5"_s),
         u"%%ENDREPEATLINKS%%"_s},
        {u"mnuPreviousPage"_s, u"&Previous Page Link"_s, QKeySequence(u"F6"_s),
         u"%%PREVIOUSPAGELINK%%"_s},
        {u"mnuNextPage"_s, u"&Next Page Link"_s, QKeySequence(u"F7"_s), u"%%NEXTPAGELINK%%"_s},
    };
    for (const auto& item : items) {
        QAction* found = action(item.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), item.caption);
        EXPECT_EQ(found->shortcut(), item.key) << item.name.toStdString();
        if (item.marker.isEmpty())
            continue;
        // Putting the cursor at 1, between "a" and "b", shows the marker goes in at the cursor:
        // for F3 the text becomes "a%%LINKURL%%b".
        text().setPlainText(u"ab"_s);
        QTextCursor cursor = text().textCursor();
        cursor.setPosition(1);
        text().setTextCursor(cursor);
        found->trigger();
        EXPECT_EQ(text().toPlainText(), u"a"_s + item.marker + u"b"_s);
    }
    // Top-level menus must appear in exactly this order, with no others.
    const QStringList menus{u"&File"_s, u"&Insert Variable"_s};
    QStringList shown;
    for (QAction* menu : editor_.findChild<QMenuBar*>()->actions())
        shown << menu->text();
    EXPECT_EQ(shown, menus);
}

TEST_F(TemplateEditorTest, TheCaptionShowsUnsavedChangesUntilTheyAreSaved) {
    EXPECT_EQ(editor_.windowTitle(), u"Template Editor"_s);
    EXPECT_FALSE(editor_.bDirty);
    EXPECT_EQ(text().toPlainText(), u"<p>word</p>\n%%LINKURL%%"_s);

    // Positions 3 to 7 select "word" in "<p>word</p>", so the inserted marker replaces the
    // selection and gives "<p>%%LINKURL%%</p>".
    QTextCursor cursor = text().textCursor();
    cursor.setPosition(3);
    cursor.setPosition(7, QTextCursor::KeepAnchor); // "word"
    text().setTextCursor(cursor);
    action(u"mnuLinkURL"_s)->trigger();
    // Any change adds the file name and a trailing star to the caption and sets bDirty.
    EXPECT_EQ(editor_.windowTitle(), u"Template Editor - links.htm*"_s);
    EXPECT_TRUE(editor_.bDirty);

    action(u"mnuSave"_s)->trigger();
    EXPECT_EQ(editor_.windowTitle(), u"Template Editor - links.htm"_s);
    EXPECT_FALSE(editor_.bDirty);
    EXPECT_EQ(ReadAll(file_), "<p>%%LINKURL%%</p>\r\n%%LINKURL%%\r\n");

    // No answer is scripted because closing a saved editor should not prompt.
    ScriptedPrompts prompts; // nothing to ask
    action(u"mnuClose"_s)->trigger();
    EXPECT_FALSE(editor_.isVisible());
}

TEST_F(TemplateEditorTest, ClosingWithChangesAsksAndSavesOrDiscardsThem) {
    // Typing lands at position 0, the cursor position after Load, which is why the saved text
    // later starts with "new ".
    QTest::keyClicks(&text(), u"new "_s);
    EXPECT_EQ(editor_.windowTitle(), u"Template Editor - links.htm*"_s);
    {
        ScriptedPrompts prompts;
        // Answering No closes the window and leaves the file on disk as it was.
        prompts.Expect(kSaveFirst, Answer::No);
        editor_.close();
    }
    EXPECT_FALSE(editor_.isVisible());
    EXPECT_EQ(ReadAll(file_), "<p>word</p>\r\n%%LINKURL%%\r\n");

    // Reloading restores a clean state before the same edit is repeated with a Yes answer.
    editor_.Load(file_);
    editor_.show();
    QTest::keyClicks(&text(), u"new "_s);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kSaveFirst, Answer::Yes);
        editor_.close();
    }
    EXPECT_FALSE(editor_.isVisible());
    EXPECT_EQ(ReadAll(file_), "new <p>word</p>\r\n%%LINKURL%%\r\n");
}

TEST_F(TemplateEditorTest, ATemplateThatCannotBeSavedIsReportedAndTheWindowStays) {
    // The "gone" folder does not exist in the temporary directory, so saving to this path fails.
    editor_.FileName = dir_.filePath(u"gone/links.htm"_s);
    QTest::keyClicks(&text(), u"x"_s);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kSaveFirst, Answer::Yes);
        QString error;
        // Taking the current presenter lets the wrapper pass every other prompt to it and put it
        // back afterwards.
        messageboxes::Presenter inner = messageboxes::SetPresenter(nullptr);
        messageboxes::SetPresenter([&](QWidget* parent, const messageboxes::Message& m) {
            // Only the save-failure report is captured and acknowledged here; the save question
            // still goes to the scripted prompts.
            if (m.caption == u"Template Not Saved"_s) {
                error = m.text;
                return Answer::Ok;
            }
            return inner(parent, m);
        });
        editor_.close();
        // Restored before the scripted prompts leave scope, so the wrapper never outlives the
        // captured references.
        messageboxes::SetPresenter(inner);
        EXPECT_TRUE(
            error.startsWith(u"The template could not be saved to "_s + editor_.FileName + u": "_s))
            << error.toStdString();
    }
    // A failed save cancels the close: the window stays open, still dirty, with the star in its
    // caption.
    EXPECT_TRUE(editor_.isVisible());
    EXPECT_TRUE(editor_.bDirty);
    EXPECT_EQ(editor_.windowTitle(), u"Template Editor - links.htm*"_s);
}

TEST_F(TemplateEditorTest, TheTextFillsTheWindowAtAnySize) {
    // One larger and one smaller size check that the text area follows the window both ways.
    for (const QSize size : {QSize(900, 600), QSize(400, 250)}) {
        editor_.resize(size);
        // Lets the resize and layout events run before the geometry is read.
        QCoreApplication::processEvents();
        const QRect area = text().geometry();
        EXPECT_EQ(area.width(), editor_.width());
        // QRect::bottom is top + height - 1, so this means the text reaches the last pixel row;
        // the height check leaves room above for the menu bar.
        EXPECT_EQ(area.bottom(), editor_.height() - 1);
        EXPECT_GT(area.height(), editor_.height() / 2);
    }
}

TEST(TemplateEditorOpeningTest, TheWizardOpensAnExistingTemplateOnly) {
    frmMain results;
    frmLinkPage wizard(results);
    // A path that does not exist makes the editor button report that no file is selected instead
    // of opening the editor.
    wizard.findChild<QLineEdit*>(u"txtTemplate"_s)->setText(u"/no/such/template.htm"_s);
    ScriptedPrompts prompts;
    prompts.Expect({u"Please select a template file to edit first."_s, u"No File Selected"_s,
                    Icon::Exclamation},
                   Answer::Ok);
    wizard.findChild<QPushButton*>(u"cmdTemplateEditor"_s)->click();
}

} // namespace
