#include "corvane/platform/messageboxes.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <sstream>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;
using messageboxes::Message;

namespace {

// ---- The real box ----------------------------------------------------------------------

// What a test saw of the box before it answered.
struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Shows message as a real box, lets act answer it, and returns the answer and what the
// box looked like.
std::pair<Answer, SeenBox> ShowAndAnswer(const Message& message,
                                         const std::function<void(QMessageBox&)>& act) {
    SeenBox seen;
    // The box is recorded before act answers it, so `seen` holds the box as it was first shown.
    const WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        seen = {box.text(), box.windowTitle(), box.icon(), box.standardButtons(),
                box.standardButton(box.defaultButton())};
        act(box);
    });
    // Initialisers in a braced list are evaluated in order, so Show runs, and fills `seen` through
    // the callback, before `seen` is copied.
    return {messageboxes::Show(nullptr, message), seen};
}

TEST(MessageBoxTest, ShowsTheMessageAndEnterPressesTheDefault) {
    const struct {
        Icon icon;
        Buttons buttons;
        Answer defaultAnswer;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButtons qtButtons;
    } cases[] = {
        {Icon::None, Buttons::Ok, Answer::Ok, QMessageBox::NoIcon, QMessageBox::Ok},
        {Icon::Information, Buttons::Ok, Answer::Ok, QMessageBox::Information, QMessageBox::Ok},
        {Icon::Exclamation, Buttons::OkCancel, Answer::Cancel, QMessageBox::Warning,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Icon::Critical, Buttons::YesNo, Answer::No, QMessageBox::Critical,
         QMessageBox::Yes | QMessageBox::No},
        {Icon::Question, Buttons::YesNoCancel, Answer::Yes, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {Icon::Question, Buttons::YesNoCancel, Answer::Cancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const auto& c : cases) {
        // The two YesNoCancel cases differ only in their default, so the default comes from the
        // message and not from the order of the buttons.
        SCOPED_TRACE(::testing::Message() << c.icon << ' ' << c.buttons << ' ' << c.defaultAnswer);
        const Message message{u"Delete 3 sites\nfrom the list?"_s, u"Corvane"_s, c.icon, c.buttons,
                              c.defaultAnswer};
        const auto [answer, seen] =
            ShowAndAnswer(message, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
        EXPECT_EQ(seen.text, message.text);
        EXPECT_EQ(seen.title, message.caption);
        // Exclamation becomes QMessageBox::Warning; the other icons keep their names.
        EXPECT_EQ(seen.icon, c.qtIcon);
        EXPECT_EQ(seen.buttons, c.qtButtons);
        EXPECT_EQ(answer, c.defaultAnswer);
    }
}

TEST(MessageBoxTest, TheClickedButtonIsTheAnswer) {
    const struct {
        Buttons buttons;
        QMessageBox::StandardButton clicked;
        Answer expected;
    } cases[] = {
        {Buttons::OkCancel, QMessageBox::Ok, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNoCancel, QMessageBox::No, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.buttons << ", clicked " << c.expected);
        const Message message{u"Save the list?"_s, u"Corvane"_s, Icon::Question, c.buttons,
                              Answer::Ok};
        const auto [answer, seen] =
            ShowAndAnswer(message, [&c](QMessageBox& box) { box.button(c.clicked)->click(); });
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(MessageBoxTest, ClosingTheBoxCountsAsCancelElseNoElseOk) {
    const struct {
        Buttons buttons;
        Answer expected;
    } cases[] = {
        {Buttons::Ok, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel},
        {Buttons::YesNo, Answer::No},
        {Buttons::YesNoCancel, Answer::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.buttons);
        // The default is Yes or Ok, so that Esc pressing the default would show.
        const Answer defaultAnswer =
            c.buttons == Buttons::YesNo || c.buttons == Buttons::YesNoCancel ? Answer::Yes
                                                                             : Answer::Ok;
        const Message message{u"Stop the search?"_s, u"Corvane"_s, Icon::Question, c.buttons,
                              defaultAnswer};
        const auto [answer, seen] =
            ShowAndAnswer(message, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        EXPECT_EQ(answer, c.expected);
    }
}

TEST(MessageBoxTest, AnInstalledPresenterAnswersInsteadOfABox) {
    QWidget parent;
    const Message message{u"Send the mail?"_s, u"Corvane"_s, Icon::Question, Buttons::YesNo,
                          Answer::Yes};
    std::vector<std::pair<QWidget*, Message>> asked;
    // While the presenter is installed, Show calls it instead of opening a box and returns its
    // answer.
    const messageboxes::Presenter before =
        messageboxes::SetPresenter([&asked](QWidget* p, const Message& m) {
            asked.emplace_back(p, m);
            return Answer::No;
        });

    EXPECT_EQ(messageboxes::Show(&parent, message), Answer::No);

    // SetPresenter returns the presenter it replaces, so putting `before` back also hands over the
    // lambda.
    const messageboxes::Presenter ours = messageboxes::SetPresenter(before);
    EXPECT_FALSE(before) << "no presenter is installed outside tests";
    EXPECT_TRUE(ours) << "SetPresenter hands back the presenter it replaces";
    ASSERT_EQ(asked.size(), 1u);
    // The presenter gets the parent that was passed to Show, unchanged.
    EXPECT_EQ(asked[0].first, &parent);
    EXPECT_EQ(asked[0].second, message);
}

// ---- The scripted prompts of the tests ---------------------------------------------------

const Message kQuestion{u"Delete the list?"_s, u"Corvane"_s, Icon::Question, Buttons::YesNoCancel,
                        Answer::No};
// The fields are kind, caption, folder, file name, filter and default suffix, in the order Printed
// shows them.
const filedialogs::Request kSaveReport{filedialogs::Kind::Save,      u"Save Report"_s,
                                       u"/home/me/reports"_s,        u"links"_s,
                                       u"Corvane Reports (*.hvk)"_s, u"hvk"_s};

// The messages of the failures that run reports, in order.
std::vector<std::string> FailuresOf(const std::function<void()>& run) {
    ::testing::TestPartResultArray results;
    {
        // Failures reported on this thread while the reporter lives go into `results` instead of
        // failing the test, including those raised when a ScriptedPrompts inside `run` is
        // destroyed.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        run();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

std::string Printed(const ScriptedPrompts::Prompt& prompt) {
    std::ostringstream os;
    // Uses the Prompt stream operator that the failure messages use, so a test can search for
    // exactly this text.
    os << prompt;
    return os.str();
}

TEST(ScriptedPromptsTest, AnswersTheExpectedPromptsInOrder) {
    ScriptedPrompts prompts;
    prompts.Expect(kQuestion, Answer::Yes);
    prompts.ExpectFile(kSaveReport, u"/home/me/reports/links.hvk"_s);

    EXPECT_EQ(messageboxes::Show(nullptr, kQuestion), Answer::Yes);
    EXPECT_EQ(filedialogs::Ask(nullptr, kSaveReport), u"/home/me/reports/links.hvk"_s);
    // Shown lists both kinds of prompt in the order they came.
    EXPECT_EQ(prompts.Shown(), (std::vector<ScriptedPrompts::Prompt>{kQuestion, kSaveReport}));
}

TEST(ScriptedPromptsTest, APromptThatDiffersFailsAndIsBackedOutOf) {
    const struct {
        const char* what;
        std::function<void(Message&)> change;
        // The backed-out answer is Cancel when the shown buttons have Cancel, otherwise No,
        // otherwise Ok, as with Escape on a real box.
        Answer backedOut;
    } cases[] = {
        {"text", [](Message& m) { m.text += u" Really?"_s; }, Answer::Cancel},
        {"caption", [](Message& m) { m.caption = u"Corvane Search"_s; }, Answer::Cancel},
        {"icon", [](Message& m) { m.icon = Icon::Exclamation; }, Answer::Cancel},
        {"default", [](Message& m) { m.defaultAnswer = Answer::Yes; }, Answer::Cancel},
        {"buttons YesNo", [](Message& m) { m.buttons = Buttons::YesNo; }, Answer::No},
        {"buttons Ok", [](Message& m) { m.buttons = Buttons::Ok; }, Answer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Message shown = kQuestion;
        c.change(shown);
        // Starts at Yes, the scripted answer, so the check proves that the backed-out answer
        // replaced it.
        Answer answer = Answer::Yes;
        const std::vector<std::string> failures = FailuresOf([&] {
            ScriptedPrompts prompts;
            prompts.Expect(kQuestion, Answer::Yes);
            answer = messageboxes::Show(nullptr, shown);
        });
        // A single failure means the mismatch also used up the expectation, so nothing is reported
        // as never shown.
        ASSERT_EQ(failures.size(), 1u) << "the wrong prompt uses up the expected one";
        EXPECT_NE(failures[0].find(Printed(shown)), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find(Printed(kQuestion)), std::string::npos) << failures[0];
        EXPECT_EQ(answer, c.backedOut);
    }
}

TEST(ScriptedPromptsTest, AFileDialogThatDiffersFailsAndIsCancelled) {
    filedialogs::Request shown = kSaveReport;
    shown.defaultSuffix = u"txt"_s;
    QString path = u"not asked"_s;
    const std::vector<std::string> failures = FailuresOf([&] {
        ScriptedPrompts prompts;
        prompts.ExpectFile(kSaveReport, u"/home/me/reports/links.hvk"_s);
        path = filedialogs::Ask(nullptr, shown);
    });
    ASSERT_EQ(failures.size(), 1u);
    // The failure names the field that differs and its value.
    EXPECT_NE(failures[0].find("defaultSuffix \"txt\""), std::string::npos) << failures[0];
    // A mismatched file dialog returns an empty path, like a cancelled dialog.
    EXPECT_EQ(path, QString());
}

TEST(ScriptedPromptsTest, APromptOfTheOtherKindFails) {
    QString path = u"not asked"_s;
    const std::vector<std::string> failures = FailuresOf([&] {
        ScriptedPrompts prompts;
        prompts.Expect(kQuestion, Answer::Yes);
        path = filedialogs::Ask(nullptr, kSaveReport);
    });
    ASSERT_EQ(failures.size(), 1u);
    // The expected message box is used up by the file dialog, so only the mismatch is reported.
    EXPECT_NE(failures[0].find(Printed(kSaveReport)), std::string::npos) << failures[0];
    EXPECT_EQ(path, QString());
}

TEST(ScriptedPromptsTest, APromptWhenNoneIsExpectedFails) {
    ScriptedPrompts prompts;
    Answer answer = Answer::Yes;
    EXPECT_NONFATAL_FAILURE(answer = messageboxes::Show(nullptr, kQuestion),
                            "prompt shown when none was expected");
    // An unexpected YesNoCancel question is answered Cancel.
    EXPECT_EQ(answer, Answer::Cancel);
    EXPECT_NONFATAL_FAILURE(filedialogs::Ask(nullptr, kSaveReport),
                            "prompt shown when none was expected");
    // Unexpected prompts are still recorded in Shown.
    EXPECT_EQ(prompts.Shown().size(), 2u);
}

TEST(ScriptedPromptsTest, PromptsNeverShownFailWhenItGoes) {
    const std::vector<std::string> failures = FailuresOf([] {
        ScriptedPrompts prompts;
        prompts.Expect(kQuestion, Answer::Yes);
        prompts.ExpectFile(kSaveReport, u"/tmp/x.hvk"_s);
        prompts.Expect(kQuestion, Answer::No);
        messageboxes::Show(nullptr, kQuestion);
    });
    // The first expectation was met; the other two are reported in order when `prompts` goes out
    // of scope.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("expected but never shown: " + Printed(kSaveReport)),
              std::string::npos)
        << failures[0];
    EXPECT_NE(failures[1].find("expected but never shown: " + Printed(kQuestion)),
              std::string::npos)
        << failures[1];
}

TEST(ScriptedPromptsTest, PrintsPromptsReadably) {
    EXPECT_EQ(Printed(kQuestion), "Message{text \"Delete the list?\", caption \"Corvane\", "
                                  "icon Question, buttons YesNoCancel, default No}");
    // Newlines and quotes are escaped, and an empty caption prints as "".
    EXPECT_EQ(Printed(Message{u"Two\nlines \"quoted\""_s, {}, Icon::None, Buttons::Ok, Answer::Ok}),
              "Message{text \"Two\\nlines \\\"quoted\\\"\", caption \"\", icon None, "
              "buttons Ok, default Ok}");
    EXPECT_EQ(Printed(kSaveReport),
              "Request{Save, caption \"Save Report\", folder \"/home/me/reports\", fileName "
              "\"links\", filter \"Corvane Reports (*.hvk)\", defaultSuffix \"hvk\"}");
}

TEST(ScriptedPromptsTest, PutsBackThePresentersItReplaced) {
    messageboxes::Presenter outerMessages =
        messageboxes::SetPresenter([](QWidget*, const Message&) { return Answer::No; });
    filedialogs::Presenter outerFiles = filedialogs::SetPresenter(
        [](QWidget*, const filedialogs::Request&) { return u"/outer"_s; });
    {
        ScriptedPrompts prompts;
        prompts.Expect(kQuestion, Answer::Yes);
        prompts.ExpectFile(kSaveReport, u"/inner"_s);
        // Inside the scope the scripted answers win over the outer presenters.
        EXPECT_EQ(messageboxes::Show(nullptr, kQuestion), Answer::Yes);
        EXPECT_EQ(filedialogs::Ask(nullptr, kSaveReport), u"/inner"_s);
    }
    // Destroying `prompts` put the outer presenters back.
    EXPECT_EQ(messageboxes::Show(nullptr, kQuestion), Answer::No);
    EXPECT_EQ(filedialogs::Ask(nullptr, kSaveReport), u"/outer"_s);
    // Restores whatever was installed before this test, just as the presenter test does.
    messageboxes::SetPresenter(std::move(outerMessages));
    filedialogs::SetPresenter(std::move(outerFiles));
}

} // namespace
