// The template editor: inserting variables where the user clicked, the file commands with
// scripted dialogs, the checks, and every way of closing with unsaved changes.
#include "corvane/outreach/frmeditmails.h"
#include "outreachtest.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

// The question New asks when there are unsaved edits: only Yes and No, unlike kCloseSave below,
// which adds Cancel so that closing can be called off.
const messageboxes::Message kAskSave{u"Would you like to save your changes?"_s, u"Save Changes?"_s,
                                     Icon::Question, Buttons::YesNo, Answer::Yes};
// Asked on every way of closing with unsaved edits (cmdCancel, mnuExit, close()) and by cmdSave
// after its file dialog is cancelled; Cancel keeps the window open.
const messageboxes::Message kCloseSave{u"Would you like to save your changes?"_s,
                                       u"Save Changes?"_s, Icon::Question, Buttons::YesNoCancel,
                                       Answer::Yes};
// Shown by ValidateTemplate when the subject is blank; a subject of spaces only counts as blank,
// as ChecksTheSubjectThenTheBody shows.
const messageboxes::Message kNoSubject{u"You must enter a subject to continue."_s,
                                       u"Invalid Entry"_s, Icon::Critical};
const messageboxes::Message kNoBody{u"Enter a message body to continue."_s, u"Invalid Entry"_s,
                                    Icon::Critical};

// The file dialog expected from Save As and from Save on a template that has no file yet; it opens
// in the template folder and filters on .txt files.
filedialogs::Request SaveAs() {
    return {filedialogs::Kind::Save, u"Save Message As"_s,
            TemplateFolder(),        {},
            u"Text Files (*.txt)"_s, {}};
}
// Same request as SaveAs() but of Kind::Open, expected from mnuLoad.
filedialogs::Request Open() {
    return {filedialogs::Kind::Open, u"Open Message"_s,
            TemplateFolder(),        {},
            u"Text Files (*.txt)"_s, {}};
}

// Each test gets a new editor that is shown and active, because the focus checks and the mouse
// clicks below need a live, active window.
class TemplateEditor : public testing::Test {
protected:
    // The template folder is emptied first, so checks on TemplateFiles() see only files the test
    // itself wrote.
    void SetUp() override {
        EmptyTemplateFolder();
        editor_.show();
        editor_.activateWindow();
        // An ASSERT in SetUp stops the test before its body runs if the window never becomes
        // active or a widget is not found by its object name.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor_));
        subject_ = editor_.findChild<QLineEdit*>(u"txtSubject"_s);
        body_ = editor_.findChild<QPlainTextEdit*>(u"rtbEmail"_s);
        variables_ = editor_.findChild<QComboBox*>(u"cmbVariables"_s);
        ASSERT_TRUE(subject_ && body_ && variables_);
    }
    // A fatal ASSERT in a void helper returns only from the helper and the test goes on; the
    // streamed name tells which action was missing.
    void trigger(const QString& name) {
        QAction* action = editor_.findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        action->trigger();
    }
    void click(const QString& name) {
        auto* button = editor_.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    // Index 0 is the "Select From List..." entry, hence ASSERT_GT; setCurrentIndex does not emit
    // activated, which Qt sends only on user choice, so the signal is emitted by hand.
    void choose(const QString& variable) {
        const int index = variables_->findText(variable);
        ASSERT_GT(index, 0);
        variables_->setCurrentIndex(index);
        emit variables_->activated(index);
    }
    // Setting the texts this way counts as an edit: bChanged turns true afterwards.
    void type(const QString& subject, const QString& body) {
        subject_->setText(subject);
        body_->setPlainText(body);
    }
    // For example, path("s.txt") gives TemplateFolder() followed by "/s.txt".
    QString path(const QString& name) const { return TemplateFolder() + u'/' + name; }

    frmEditMails editor_;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QComboBox* variables_ = nullptr;
};

TEST_F(TemplateEditor, StartsEmptyWithTheVariablesToChooseFrom) {
    EXPECT_EQ(editor_.windowTitle(), u"Edit Email Message"_s);
    EXPECT_TRUE(editor_.TemplateFile.isEmpty());
    EXPECT_FALSE(editor_.bChanged);
    EXPECT_TRUE(editor_.bSubjectTarget);
    QStringList entries;
    for (int i = 0; i < variables_->count(); ++i)
        entries << variables_->itemText(i);
    // The placeholder comes first at index 0, then the ten variables in this fixed order.
    EXPECT_EQ(entries,
              (QStringList{u"Select From List..."_s, u"<<CURRENTDATE>>"_s, u"<<CURRENTTIME>>"_s,
                           u"<<DATETIME>>"_s, u"<<FROMEMAILADDRESS>>"_s, u"<<FROMEMAILNAME>>"_s,
                           u"<<MYURL>>"_s, u"<<PROSPECTEMAIL>>"_s, u"<<PROSPECTURL>>"_s,
                           u"<<KEYWORD>>"_s, u"<<PROSPECTSITE>>"_s}));
    EXPECT_EQ(variables_->currentIndex(), 0);
    // Captions keep their & mnemonics; "Open Message" has none.
    const std::pair<const char*, QString> items[] = {{"mnuNew", u"&New Message Template"_s},
                                                     {"mnuSave", u"&Save Message"_s},
                                                     {"mnuSaveAs", u"Save Message &As..."_s},
                                                     {"mnuLoad", u"Open Message"_s},
                                                     {"mnuExit", u"E&xit Message Editor"_s}};
    for (const auto& [name, caption] : items) {
        const QAction* action = editor_.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text(), caption);
    }
    EXPECT_EQ(editor_.findChild<QAction*>(u"mnuExit"_s)->shortcut(), QKeySequence(Qt::Key_F4));
}

// bSubjectTarget remembers which box was clicked last and starts true, so the subject is the
// target at first.
TEST_F(TemplateEditor, AVariableGoesToTheCaretOfTheBoxLastClicked) {
    type(u"Hi there"_s, u"Dear webmaster"_s);
    // With the caret at 2, "Hi there" is split after "Hi", giving "Hi<<MYURL>> there".
    subject_->setCursorPosition(2);
    choose(u"<<MYURL>>"_s); // nothing clicked yet: into the subject
    EXPECT_EQ(subject_->text(), u"Hi<<MYURL>> there"_s);
    // After each insertion the list goes back to the placeholder, so the same variable can be
    // chosen again.
    EXPECT_EQ(variables_->currentIndex(), 0);

    // A QPlainTextEdit takes its mouse events on the viewport, so the click goes there to make the
    // body the target.
    QTest::mouseClick(body_->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(editor_.bSubjectTarget);
    QTextCursor caret = body_->textCursor();
    caret.setPosition(4);
    body_->setTextCursor(caret);
    choose(u"<<PROSPECTURL>>"_s);
    EXPECT_EQ(body_->toPlainText(), u"Dear<<PROSPECTURL>> webmaster"_s);
    // Focus returns to the body; the second case accepts a run where no widget of the application
    // has focus at all.
    EXPECT_TRUE(body_->hasFocus() || !QApplication::focusWidget());
    EXPECT_EQ(variables_->currentIndex(), 0);

    QTest::mouseClick(subject_, Qt::LeftButton);
    EXPECT_TRUE(editor_.bSubjectTarget);
    // Selecting 0 to 2 covers "Hi", which the variable replaces, leaving
    // "<<FROMEMAILNAME>><<MYURL>> there".
    subject_->setSelection(0, 2); // a selection is replaced
    choose(u"<<FROMEMAILNAME>>"_s);
    EXPECT_EQ(subject_->text(), u"<<FROMEMAILNAME>><<MYURL>> there"_s);

    emit variables_->activated(0); // "Select From List..." does nothing
    EXPECT_EQ(subject_->text(), u"<<FROMEMAILNAME>><<MYURL>> there"_s);
}

TEST_F(TemplateEditor, SaveAsWritesTheFileAndOpenShowsItAgain) {
    type(u"Subject S"_s, u"line one\nline two"_s);
    // Typing alone marks the template as changed.
    EXPECT_TRUE(editor_.bChanged);
    {
        ScriptedPrompts prompts;
        prompts.ExpectFile(SaveAs(), path(u"s.txt"_s));
        // mnuSave on a template with no TemplateFile falls through to the Save As dialog.
        trigger(u"mnuSave"_s); // a new template is saved as
    }
    // A template is stored as the subject line, then the body lines, each ending in CRLF, the last
    // one included; the body's "\n" becomes CRLF.
    EXPECT_EQ(ReadFile(path(u"s.txt"_s)), QByteArray("Subject S\r\nline one\r\nline two\r\n"));
    EXPECT_EQ(editor_.TemplateFile, path(u"s.txt"_s));
    EXPECT_FALSE(editor_.bChanged);

    WriteFile(path(u"other.txt"_s), "Other\r\nbody of other\r\n");
    type(u"unsaved"_s, u"edits"_s);
    {
        // Unlike New, Open asks nothing about unsaved edits.
        ScriptedPrompts prompts; // unsaved edits are dropped without a question
        prompts.ExpectFile(Open(), path(u"other.txt"_s));
        trigger(u"mnuLoad"_s);
    }
    // When read back, the trailing line break is dropped from the body.
    EXPECT_EQ(subject_->text(), u"Other"_s);
    EXPECT_EQ(body_->toPlainText(), u"body of other"_s);
    EXPECT_EQ(editor_.TemplateFile, path(u"other.txt"_s));
    EXPECT_FALSE(editor_.bChanged);

    body_->setPlainText(u"changed body"_s);
    // A template that already has a file is written in place, with no dialog scripted here.
    trigger(u"mnuSave"_s); // a named template is saved in place
    EXPECT_EQ(ReadFile(path(u"other.txt"_s)), QByteArray("Other\r\nchanged body\r\n"));

    {
        ScriptedPrompts prompts;
        // An empty path stands for a cancelled dialog; file, name and texts stay as they were.
        prompts.ExpectFile(Open(), {}); // cancelled: nothing changes
        trigger(u"mnuLoad"_s);
    }
    EXPECT_EQ(editor_.TemplateFile, path(u"other.txt"_s));
    EXPECT_EQ(body_->toPlainText(), u"changed body"_s);
}

TEST_F(TemplateEditor, SaveAsCancelledWritesNothingAndAFailedWriteIsReported) {
    type(u"S"_s, u"B"_s);
    {
        ScriptedPrompts prompts;
        prompts.ExpectFile(SaveAs(), {});
        trigger(u"mnuSaveAs"_s);
    }
    EXPECT_TRUE(editor_.TemplateFile.isEmpty());
    EXPECT_TRUE(editor_.bChanged);
    // The folder is still empty, so a cancelled dialog wrote nothing.
    EXPECT_TRUE(TemplateFiles().isEmpty());

    // The subfolder does not exist, so the write fails and the message ends with the system's
    // reason.
    const QString nowhere = path(u"missing folder/t.txt"_s);
    {
        ScriptedPrompts prompts;
        prompts.ExpectFile(SaveAs(), nowhere);
        prompts.Expect({u"The message template could not be saved to %1: No such file or "
                        u"directory"_s.arg(nowhere),
                        u"Save Failed"_s, Icon::Critical},
                       Answer::Ok);
        trigger(u"mnuSaveAs"_s);
    }
    // A failed write leaves the edits counted as unsaved.
    EXPECT_TRUE(editor_.bChanged);
}

// Each case fills one box with spaces; the subject is checked before the body, and focus moves to
// the box that failed.
TEST_F(TemplateEditor, ChecksTheSubjectThenTheBody) {
    const std::tuple<QString, QString, messageboxes::Message, QWidget*> cases[] = {
        {u"   "_s, u"body"_s, kNoSubject, subject_},
        {u"Subject"_s, u"   "_s, kNoBody, body_},
    };
    for (const auto& [subject, body, message, box] : cases) {
        type(subject, body);
        // A new ScriptedPrompts in each pass means each case expects exactly its own single
        // message.
        ScriptedPrompts prompts;
        prompts.Expect(message, Answer::Ok);
        EXPECT_FALSE(editor_.ValidateTemplate());
        EXPECT_TRUE(box->hasFocus());
    }
    type(u"Subject"_s, u"body"_s);
    // Valid texts pass with no prompt scripted.
    EXPECT_TRUE(editor_.ValidateTemplate());
}

TEST_F(TemplateEditor, NewAnsweredYesSavesTheNamedTemplateAndClears) {
    const QString named = WriteFile(path(u"n.txt"_s), "N\r\nold\r\n");
    {
        ScriptedPrompts prompts;
        prompts.ExpectFile(Open(), named);
        trigger(u"mnuLoad"_s);
    }
    // Editing the loaded template marks it changed, so New asks.
    body_->setPlainText(u"new body"_s);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kAskSave, Answer::Yes);
        // Yes on a template that has a file saves it in place with no file dialog, then clears the
        // editor.
        trigger(u"mnuNew"_s);
    }
    EXPECT_EQ(ReadFile(named), QByteArray("N\r\nnew body\r\n"));
    EXPECT_TRUE(editor_.TemplateFile.isEmpty());
    EXPECT_TRUE(subject_->text().isEmpty());
    EXPECT_TRUE(body_->toPlainText().isEmpty());
    EXPECT_FALSE(editor_.bChanged);
    // New clears the editor but does not close it.
    EXPECT_TRUE(editor_.isVisible());

    type(u"x"_s, u"y"_s);
    {
        ScriptedPrompts prompts; // No: the edits go, nothing is written
        prompts.Expect(kAskSave, Answer::No);
        trigger(u"mnuNew"_s);
    }
    EXPECT_TRUE(subject_->text().isEmpty());
    // After No, n.txt is still the only file in the folder.
    EXPECT_EQ(TemplateFiles(), QStringList{named});
}

TEST_F(TemplateEditor, ClosingWithChangesAsks) {
    type(u"S"_s, u"B"_s);
    {
        ScriptedPrompts prompts;
        prompts.Expect(kCloseSave, Answer::Cancel);
        // Cancel at the close question keeps the window open.
        click(u"cmdCancel"_s);
    }
    EXPECT_TRUE(editor_.isVisible());
    {
        ScriptedPrompts prompts; // Yes on a new template whose save dialog is cancelled
        prompts.Expect(kCloseSave, Answer::Yes);
        // Yes on a template with no file opens Save As; cancelling that keeps the window open.
        prompts.ExpectFile(SaveAs(), {});
        trigger(u"mnuExit"_s);
    }
    EXPECT_TRUE(editor_.isVisible());
    {
        ScriptedPrompts prompts; // the check fails: the window stays
        // Yes runs the checks before writing; an empty subject fails them, so nothing is saved and
        // the window stays.
        subject_->clear();
        prompts.Expect(kCloseSave, Answer::Yes);
        prompts.Expect(kNoSubject, Answer::Ok);
        editor_.close();
    }
    EXPECT_TRUE(editor_.isVisible());
    {
        ScriptedPrompts prompts;
        // No closes without writing any file.
        prompts.Expect(kCloseSave, Answer::No);
        editor_.close();
    }
    EXPECT_FALSE(editor_.isVisible());
    EXPECT_TRUE(TemplateFiles().isEmpty());
}

TEST_F(TemplateEditor, SaveChangesSavesAndCloses) {
    type(u"S"_s, u"B"_s);
    {
        ScriptedPrompts prompts;
        prompts.ExpectFile(SaveAs(), path(u"saved.txt"_s));
        // On a template with no file, cmdSave asks for a file, writes it and closes with no close
        // question.
        click(u"cmdSave"_s);
    }
    EXPECT_FALSE(editor_.isVisible());
    EXPECT_EQ(ReadFile(path(u"saved.txt"_s)), QByteArray("S\r\nB\r\n"));
}

TEST_F(TemplateEditor, SaveChangesWhoseDialogIsCancelledAsksBeforeClosing) {
    type(u"S"_s, u"B"_s);
    ScriptedPrompts prompts;
    // The order counts: the file dialog comes first, and only after it is cancelled does the close
    // question follow; No then closes with nothing written.
    prompts.ExpectFile(SaveAs(), {});
    prompts.Expect(kCloseSave, Answer::No);
    click(u"cmdSave"_s);
    EXPECT_FALSE(editor_.isVisible());
}

} // namespace
