#include "support/scriptedprompts.h"

#include <gtest/gtest.h>

namespace {

// Quoted, with line breaks shown as \n so that a prompt stays on one line.
std::string Quoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return '"' + escaped.toStdString() + '"';
}

} // namespace

namespace messageboxes {

std::ostream& operator<<(std::ostream& os, Icon icon) {
    switch (icon) {
    case Icon::None:
        return os << "None";
    case Icon::Information:
        return os << "Information";
    case Icon::Exclamation:
        return os << "Exclamation";
    case Icon::Critical:
        return os << "Critical";
    case Icon::Question:
        return os << "Question";
    }
    return os << "Icon(" << static_cast<int>(icon) << ')';
}

std::ostream& operator<<(std::ostream& os, Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return os << "Ok";
    case Buttons::OkCancel:
        return os << "OkCancel";
    case Buttons::YesNo:
        return os << "YesNo";
    case Buttons::YesNoCancel:
        return os << "YesNoCancel";
    case Buttons::RetryCancel:
        return os << "RetryCancel";
    }
    return os << "Buttons(" << static_cast<int>(buttons) << ')';
}

std::ostream& operator<<(std::ostream& os, Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return os << "Ok";
    case Answer::Cancel:
        return os << "Cancel";
    case Answer::Yes:
        return os << "Yes";
    case Answer::No:
        return os << "No";
    case Answer::Retry:
        return os << "Retry";
    }
    return os << "Answer(" << static_cast<int>(answer) << ')';
}

std::ostream& operator<<(std::ostream& os, const Message& message) {
    return os << "Message{text " << Quoted(message.text) << ", caption " << Quoted(message.caption)
              << ", icon " << message.icon << ", buttons " << message.buttons << ", default "
              << message.defaultAnswer << '}';
}

} // namespace messageboxes

namespace filedialogs {

std::ostream& operator<<(std::ostream& os, Kind kind) {
    switch (kind) {
    case Kind::Open:
        return os << "Open";
    case Kind::Save:
        return os << "Save";
    case Kind::Folder:
        return os << "Folder";
    }
    return os << "Kind(" << static_cast<int>(kind) << ')';
}

std::ostream& operator<<(std::ostream& os, const Request& request) {
    return os << "Request{" << request.kind << ", caption " << Quoted(request.caption)
              << ", folder " << Quoted(request.folder) << ", fileName " << Quoted(request.fileName)
              << ", filter " << Quoted(request.filter) << ", defaultSuffix "
              << Quoted(request.defaultSuffix) << '}';
}

} // namespace filedialogs

std::ostream& operator<<(std::ostream& os, const ScriptedPrompts::Prompt& prompt) {
    std::visit([&os](const auto& p) { os << p; }, prompt);
    return os;
}

ScriptedPrompts::ScriptedPrompts()
    : previousMessages_(messageboxes::SetPresenter(
          [this](QWidget*, const messageboxes::Message& message) { return Respond(message); })),
      previousFiles_(filedialogs::SetPresenter(
          [this](QWidget*, const filedialogs::Request& request) { return Respond(request); })) {}

ScriptedPrompts::~ScriptedPrompts() {
    for (const Step& step : expected_)
        ADD_FAILURE() << "expected but never shown: " << step.prompt;
    messageboxes::SetPresenter(std::move(previousMessages_));
    filedialogs::SetPresenter(std::move(previousFiles_));
}

void ScriptedPrompts::Expect(const messageboxes::Message& message, messageboxes::Answer answer) {
    expected_.push_back({message, answer});
}

void ScriptedPrompts::ExpectFile(const filedialogs::Request& request, const QString& path) {
    expected_.push_back({request, path});
}

messageboxes::Answer ScriptedPrompts::Respond(const messageboxes::Message& message) {
    const std::optional<Step> step = TakeStep(message);
    return step ? std::get<messageboxes::Answer>(step->answer)
                : messageboxes::EscapeAnswer(message.buttons);
}

QString ScriptedPrompts::Respond(const filedialogs::Request& request) {
    const std::optional<Step> step = TakeStep(request);
    return step ? std::get<QString>(step->answer) : QString();
}

std::optional<ScriptedPrompts::Step> ScriptedPrompts::TakeStep(const Prompt& shown) {
    shown_.push_back(shown);
    if (expected_.empty()) {
        ADD_FAILURE() << "prompt shown when none was expected:\n  shown:    " << shown;
        return std::nullopt;
    }
    // A wrong prompt uses up the expected one, so that later prompts still line up.
    Step step = std::move(expected_.front());
    expected_.pop_front();
    if (step.prompt != shown) {
        ADD_FAILURE() << "prompt differs from the one expected:\n  shown:    " << shown
                      << "\n  expected: " << step.prompt;
        return std::nullopt;
    }
    return step;
}
