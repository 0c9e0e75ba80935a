#pragma once

#include "corvane/platform/filedialogs.h"
#include "corvane/platform/messageboxes.h"

#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <QApplication>
#include <QTimer>
#include <variant>
#include <vector>

// Answers the program's message boxes and file dialogs in a test. The test lists the
// prompts it expects, in order, each with its answer:
//
//     ScriptedPrompts prompts;
//     prompts.Expect({u"Delete the list?"_s, u"Corvane"_s, Icon::Question, Buttons::YesNo,
//                     Answer::No}, Answer::Yes);
//     prompts.ExpectFile({Kind::Save, u"Save Report"_s, ...}, u"/tmp/report.hvk"_s);
//
// A prompt that differs from the next expected one, or comes when none is expected, fails
// the test and is answered as if the user backed out (the box closed, the dialog
// cancelled). Prompts still expected when the object goes fail the test too. The
// presenters in place before are restored then.
class ScriptedPrompts {
public:
    using Prompt = std::variant<messageboxes::Message, filedialogs::Request>;

    ScriptedPrompts();
    ~ScriptedPrompts();
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    void Expect(const messageboxes::Message& message, messageboxes::Answer answer);
    void ExpectFile(const filedialogs::Request& request, const QString& path);

    // Every prompt shown so far, expected or not, in order.
    const std::vector<Prompt>& Shown() const { return shown_; }

private:
    struct Step {
        Prompt prompt;
        std::variant<messageboxes::Answer, QString> answer;
    };

    messageboxes::Answer Respond(const messageboxes::Message& message);
    QString Respond(const filedialogs::Request& request);
    // The next step when it expects exactly this prompt; otherwise a failure and nothing.
    std::optional<Step> TakeStep(const Prompt& shown);

    std::deque<Step> expected_;
    std::vector<Prompt> shown_;
    messageboxes::Presenter previousMessages_;
    filedialogs::Presenter previousFiles_;
};

namespace messageboxes {
std::ostream& operator<<(std::ostream& os, Icon icon);
std::ostream& operator<<(std::ostream& os, Buttons buttons);
std::ostream& operator<<(std::ostream& os, Answer answer);
std::ostream& operator<<(std::ostream& os, const Message& message);
inline void PrintTo(const Message& message, std::ostream* os) {
    *os << message;
}
} // namespace messageboxes

namespace filedialogs {
std::ostream& operator<<(std::ostream& os, Kind kind);
std::ostream& operator<<(std::ostream& os, const Request& request);
inline void PrintTo(const Request& request, std::ostream* os) {
    *os << request;
}
} // namespace filedialogs

std::ostream& operator<<(std::ostream& os, const ScriptedPrompts::Prompt& prompt);

// Acts on a real modal window of type Window (a QMessageBox, a QFileDialog) once it is up,
// from inside its exec(): for tests of the real boxes and dialogs themselves.
template <class Window> class WhenModal {
public:
    explicit WhenModal(std::function<void(Window&)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                poll_.stop();
                act_(*window);
            }
        });
        poll_.start(10);
    }

private:
    std::function<void(Window&)> act_;
    QTimer poll_;
};
