#include "corvane/platform/messageboxes.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QTimer>
#include <utility>

namespace messageboxes {
namespace {

Presenter& InstalledPresenter() {
    static Presenter presenter;
    return presenter;
}

QMessageBox::Icon ToQt(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(Buttons buttons) {
    switch (buttons) {
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQt(Answer answer) {
    switch (answer) {
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Ok:
        break;
    }
    return QMessageBox::Ok;
}

Answer FromQt(QAbstractButton* pressed, const QMessageBox& box, Buttons buttons) {
    switch (box.standardButton(pressed)) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    default:
        return EscapeAnswer(buttons);
    }
}

// A box sizes itself to its text and buttons; its caption, shown in the title bar beside
// the title bar's own buttons, may need more.
void KeepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle(), box.font()), 0,
                                  QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

Answer ShowBox(QWidget* parent, const Message& message) {
    QMessageBox box(ToQt(message.icon), message.caption, message.text, ToQt(message.buttons),
                    parent);
    KeepCaptionWhole(box);
    box.setDefaultButton(ToQt(message.defaultAnswer));
    box.setEscapeButton(ToQt(EscapeAnswer(message.buttons)));
    // Enter presses the button that has the focus; it must be the default one.
    if (QAbstractButton* byDefault = box.button(ToQt(message.defaultAnswer)))
        QTimer::singleShot(0, byDefault,
                           [byDefault] { byDefault->setFocus(Qt::OtherFocusReason); });
    box.exec();
    return FromQt(box.clickedButton(), box, message.buttons);
}

} // namespace

int CaptionWidth(const QString& caption, QFont font) {
    // Title bars commonly show the caption in bold, beside an icon and three buttons
    // about as high as the bar, which is about one and a half lines of text high.
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + 6 * metrics.height();
}

Answer EscapeAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::Ok:
        break;
    }
    return Answer::Ok;
}

Answer Show(QWidget* parent, const Message& message) {
    // A copy, so that a presenter may replace itself while it answers.
    if (const Presenter presenter = InstalledPresenter())
        return presenter(parent, message);
    return ShowBox(parent, message);
}

Presenter SetPresenter(Presenter presenter) {
    return std::exchange(InstalledPresenter(), std::move(presenter));
}

} // namespace messageboxes
