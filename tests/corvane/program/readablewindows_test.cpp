// Every window and dialog of the program, at the desktop's default font and at a large
// one: no text of a label, button, check box, radio button, group title or menu is cut.
// A new window joins the walk with one line in Windows() below.
#include "corvane/campaign/frmdonotcontact.h"
#include "corvane/linkpages/frmlinkpage.h"
#include "corvane/linkpages/frmtemplateeditor.h"
#include "corvane/monitor/frmmonitorlinks.h"
#include "corvane/outreach/frmeditmails.h"
#include "corvane/outreach/frmmailconfig.h"
#include "corvane/outreach/frmsendmail.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/results/frmabout.h"
#include "corvane/results/frmedititem.h"
#include "corvane/results/frmmain.h"
#include "corvane/results/frmsetlinkback.h"
#include "corvane/results/frmsummary.h"
#include "corvane/search/frmsettings.h"
#include "corvane/search/frmstart.h"
#include "fakesystemctl.h"
#include "qtprinters.h"
#include "support/scriptedprompts.h"

#include <functional>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window under test keeps what it is made from (a dialog's owner) alive with it.
struct Shown {
    std::shared_ptr<void> keepAlive;
    QWidget* window = nullptr;
};

// The dialog of a report with one row; checked: link checks found, lost and could not read
// it, and a campaign wrote to it twice, had a reply and a bounce.
template <class Window> Shown dialogOf(bool checked = false) {
    auto owner = std::make_shared<frmMain>();
    // AddItem's result is used as the row index for the new cell, so the first call makes row 0,
    // which the checked branch and DoEdit(0) address.
    owner->grdResults()->SetCellText(owner->grdResults()->AddItem(), frmMain::ColURL,
                                     u"http://www.a-rather-long-address.example/links/"_s);
    if (checked) {
        // The dates run in order: first seen, last seen, lost, last checked. Changes records a
        // find on FirstSeen and a loss on LostOn, so both kinds of entry are drawn.
        LinkHistory history;
        history.FirstSeen = QDate(2026, 11, 28);
        history.LastSeen = QDate(2026, 12, 3);
        history.LostOn = QDate(2026, 12, 10);
        history.LastChecked = QDate(2026, 12, 12);
        history.LastOutcome = LinkHistory::Outcome::NotChecked;
        history.LastReason = u"The connection to the site timed out"_s;
        history.Changes = {{history.FirstSeen, true}, {history.LostOn, false}};
        owner->SetHistory(0, history);
        // The send time is fixed in UTC, so its value does not depend on the test machine's zone.
        // The second mail goes out seven days later.
        const QDateTime sent(QDate(2026, 12, 1), QTime(9, 30), QTimeZone::utc());
        owner->SetOutreach(0,
                           {u"partnerships@a-rather-long-address.example"_s,
                            {{sent, u"first offer.txt"_s, u"<1@mine.example>"_s, 0},
                             {sent.addDays(7), u"friendly nudge.txt"_s, u"<2@mine.example>"_s, 1}},
                            QDate(2026, 12, 9),
                            u"550 5.1.1 Recipient address rejected: User unknown"_s});
    }
    auto dialog = std::make_shared<Window>(*owner);
    // keepAlive owns the pair, and window is the dialog inside it. The raw pointer stays valid
    // exactly as long as the Shown does.
    return {std::make_shared<std::pair<std::shared_ptr<frmMain>, std::shared_ptr<Window>>>(owner,
                                                                                           dialog),
            dialog.get()};
}

// For windows built without arguments: the window owns itself, and both fields point at the same
// object.
template <class Window> Shown plain() {
    auto window = std::make_shared<Window>();
    return {window, window.get()};
}

// The Monitor Links dialog as a user manager in this state makes it.
Shown monitorLinks(const QString& state) {
    // Members are initialised in declaration order. systemctl must exist before installer reads
    // systemctl.Program(), and owner and installer must exist before dialog takes them. Reordering
    // these declarations would hand unbuilt objects to the constructors.
    struct Parts {
        explicit Parts(const QString& systemdState)
            : systemctl(systemdState), installer(u"/usr/bin/corvane"_s, systemctl.Program()),
              dialog(owner, installer) {}
        FakeSystemctl systemctl;
        linkmonitor::TimerInstaller installer;
        frmMain owner;
        frmMonitorLinks dialog;
    };
    // One allocation keeps the fake, the installer, the owner and the dialog alive together for as
    // long as the returned Shown lives.
    auto parts = std::make_shared<Parts>(state);
    return {parts, &parts->dialog};
}

// Every window and dialog of the program, by name.
const std::vector<std::pair<const char*, std::function<Shown()>>>& Windows() {
    // The static list is built once, on the first call, and shared by every test instance. Each
    // entry is a factory, so every run still builds fresh windows.
    static const std::vector<std::pair<const char*, std::function<Shown()>>> windows = {
        {"frmStart", plain<frmStart>},
        {"frmSettings", plain<frmSettings>},
        {"frmMain", plain<frmMain>},
        {"frmMain collecting",
         [] {
             Shown shown = plain<frmMain>();
             // The indicator is shown before the window itself. isVisibleTo then counts it as
             // visible, so its texts are measured too.
             shown.window->findChild<QWidget*>(u"picCollecting"_s)->show();
             return shown;
         }},
        {"frmEditItem",
         [] {
             Shown shown = dialogOf<frmEditItem>();
             // DoEdit(0) fills the dialog from row 0 before it is shown, so labels and fields hold
             // that row's long texts.
             static_cast<frmEditItem*>(shown.window)->DoEdit(0);
             return shown;
         }},
        {"frmEditItem checked",
         [] {
             Shown shown = dialogOf<frmEditItem>(true);
             static_cast<frmEditItem*>(shown.window)->DoEdit(0);
             return shown;
         }},
        {"frmSummary", [] { return dialogOf<frmSummary>(); }},
        {"frmSummary checked", [] { return dialogOf<frmSummary>(true); }},
        {"frmSetLinkBack", [] { return dialogOf<frmSetLinkBack>(); }},
        {"frmAbout", plain<frmAbout>},
        {"frmLinkPage", [] { return dialogOf<frmLinkPage>(); }},
        {"frmTemplateEditor", plain<frmTemplateEditor>},
        {"frmMailConfig", [] { return dialogOf<frmMailConfig>(); }},
        {"frmEditMails", plain<frmEditMails>},
        {"frmSendMail", [] { return dialogOf<frmSendMail>(); }},
        {"frmMonitorLinks", [] { return monitorLinks(u"running"_s); }},
        {"frmMonitorLinks without systemd", [] { return monitorLinks(u"offline"_s); }},
        {"frmDoNotContact", plain<frmDoNotContact>},
    };
    return windows;
}

// Message boxes of the program with long captions and the most buttons.
const messageboxes::Message kMessages[] = {
    {u"Data Collection Complete..."_s, u"Collection Complete!"_s, messageboxes::Icon::Information},
    {u"Would you like to save your changes to this report?"_s, u"Save Changes?"_s,
     messageboxes::Icon::Question, messageboxes::Buttons::YesNoCancel, messageboxes::Answer::Yes},
    {u"Export Complete - 12 items written to file."_s, u"Export Successful!"_s,
     messageboxes::Icon::Exclamation},
    {u"Data collection in progress, are you sure you want to exit now?"_s, u"Exit Program?"_s,
     messageboxes::Icon::Question, messageboxes::Buttons::YesNo, messageboxes::Answer::No},
};

QString plainText(QString text) {
    // Mnemonic markers are not drawn, so they are dropped before measuring. For example, "&File"
    // is measured as "File".
    return text.remove(u'&');
}

// Every text of the window that shows is whole.
void ExpectTextsWhole(QWidget& window) {
    // findChildren searches recursively, so nested widgets are covered. isVisibleTo(&window) skips
    // a widget hidden itself or through a hidden ancestor, whether or not the window is on screen.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        const std::string name =
            widget->objectName().toStdString() + " (" + widget->metaObject()->className() + ")";
        // Each widget's own metrics are used, since a child may carry a font different from the
        // window's.
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty())
                continue;
            // A wrapping label may grow downward instead of widening, so only its height is
            // checked, against the height it needs at its current width. Other labels must be as
            // wide as their size hint and at least one line tall.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width()) << name;
                EXPECT_GE(label->height(), metrics.height()) << name;
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            // The size hint includes the style's padding and the indicator of a check box or radio
            // button, not just the text.
            EXPECT_GE(button->width(), button->sizeHint().width()) << name;
            EXPECT_GE(button->height(), metrics.height()) << name;
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            if (group->title().isEmpty())
                continue;
            // The option is filled as the style would paint the group box, so subControlRect
            // returns the room the title really gets.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, group);
            EXPECT_GE(title.width(), metrics.horizontalAdvance(plainText(group->title()))) << name;
        }
    }
    // Menus are not shown, so they are measured on their own.
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        // Menus that are not open fail isVisibleTo and are skipped above. Polishing and sizing
        // lays out their actions, so actionGeometry is valid without popping them up.
        menu->ensurePolished();
        menu->adjustSize();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            EXPECT_GE(menu->actionGeometry(action).width(),
                      menu->fontMetrics().horizontalAdvance(plainText(action->text())))
                << menu->objectName().toStdString() << " " << action->text().toStdString();
        }
    }
}

// The parameter is a point size; 0 leaves the application font as it is.
class ReadableWindows : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The original font is saved and restored in TearDown, so the large font does not carry
        // over into later tests in the same process.
        saved_ = QApplication::font();
        if (GetParam() > 0) {
            QFont large = saved_;
            // Only the point size changes; family and other attributes are kept from the current
            // font.
            large.setPointSize(GetParam());
            QApplication::setFont(large);
        }
    }
    void TearDown() override { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

TEST_P(ReadableWindows, EveryWindowShowsItsTextsWhole) {
    for (const auto& [name, make] : Windows()) {
        SCOPED_TRACE(name);
        // shown holds keepAlive until the end of the iteration, so the window and its owner
        // survive until after close().
        const Shown shown = make();
        shown.window->show();
        // Processing events lets layouts run and geometry settle before anything is measured.
        QCoreApplication::processEvents();
        ExpectTextsWhole(*shown.window);
        shown.window->close();
    }
}

TEST_P(ReadableWindows, MessageBoxesShowTheirTextsAndCaptionsWhole) {
    for (const messageboxes::Message& message : kMessages) {
        SCOPED_TRACE(message.caption.toStdString());
        // The check runs while the box is modal. Rejecting the box lets messageboxes::Show return,
        // so the loop can go on to the next message.
        const WhenModal<QMessageBox> inspect([](QMessageBox& box) {
            ExpectTextsWhole(box);
            // The caption sits in the title bar, which is not a child widget, so it is compared
            // separately with the width the box reserved for it.
            EXPECT_GE(box.width(), messageboxes::CaptionWidth(box.windowTitle(), box.font()));
            box.reject();
        });
        messageboxes::Show(nullptr, message);
    }
}

// 0: the desktop's own font.
INSTANTIATE_TEST_SUITE_P(Fonts, ReadableWindows, testing::Values(0, 14),
                         [](const testing::TestParamInfo<int>& font) {
                             // Gives the instances readable suffixes, "DefaultFont" and "14pt",
                             // instead of the bare indices.
                             return font.param == 0 ? std::string("DefaultFont")
                                                    : std::to_string(font.param) + "pt";
                         });

} // namespace
