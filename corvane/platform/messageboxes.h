#pragma once

#include <functional>
#include <QFont>
#include <QString>

class QWidget;

// Every message box the program shows goes through here, so that what the user is asked
// (text, caption, icon, buttons, default) is fixed in one place and a test can answer in
// its stead.
namespace messageboxes {

enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct Message {
    QString text;
    QString caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok; // the button that Enter presses

    bool operator==(const Message&) const = default;
};

// What closing a box (Esc, the title bar) answers: Cancel where there is one, else No,
// else Ok.
Answer EscapeAnswer(Buttons buttons);

// How wide a box must be for its title bar to show the caption whole at this font.
int CaptionWidth(const QString& caption, QFont font);

// Shows the message modally over parent (may be null) and returns the button pressed;
// closing the box counts as Cancel where there is one, else as No, else as Ok.
Answer Show(QWidget* parent, const Message& message);

// Installs who answers instead of a real box (tests do) and returns the one it replaces,
// for the caller to put back. An empty presenter means real boxes.
using Presenter = std::function<Answer(QWidget* parent, const Message& message)>;
Presenter SetPresenter(Presenter presenter); // returns the one it replaces

} // namespace messageboxes
