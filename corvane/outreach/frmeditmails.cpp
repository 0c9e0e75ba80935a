#include "corvane/outreach/frmeditmails.h"

#include "corvane/app/modmain.h"
#include "corvane/outreach/messagetemplate.h"
#include "corvane/outreach/templatefill.h"
#include "corvane/platform/filedialogs.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {
const QString kSelectFromList = u"Select From List..."_s;
const QString kSaveQuestion = u"Would you like to save your changes?"_s;
const QString kSaveCaption = u"Save Changes?"_s;
const QString kFilter = u"Text Files (*.txt)"_s;
} // namespace

frmEditMails::frmEditMails(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmEditMails"_s);
    setWindowTitle(u"Edit Email Message"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    PaintGreyBackground(*this);

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(u"&File"_s);
    file->setObjectName(u"mnuFile"_s);
    auto addItem = [&](const QString& caption, const QString& name, const QKeySequence& key,
                       void (frmEditMails::*command)()) {
        QAction* action = file->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, command);
    };
    addItem(u"&New Message Template"_s, u"mnuNew"_s, QKeySequence(u"Ctrl+N"_s),
            &frmEditMails::newTemplate);
    file->addSeparator();
    addItem(u"&Save Message"_s, u"mnuSave"_s, QKeySequence(u"Ctrl+S"_s),
            &frmEditMails::saveMessage);
    addItem(u"Save Message &As..."_s, u"mnuSaveAs"_s, {}, &frmEditMails::saveMessageAs);
    file->addSeparator();
    addItem(u"Open Message"_s, u"mnuLoad"_s, QKeySequence(u"Ctrl+O"_s), &frmEditMails::openMessage);
    file->addSeparator();
    QAction* exit = file->addAction(u"E&xit Message Editor"_s);
    exit->setObjectName(u"mnuExit"_s);
    exit->setShortcut(QKeySequence(u"F4"_s));
    connect(exit, &QAction::triggered, this, &frmEditMails::reject);

    txtSubject_ = new QLineEdit(this);
    txtSubject_->setObjectName(u"txtSubject"_s);
    txtSubject_->setMaxLength(50);
    cmbVariables_ = new QComboBox(this);
    cmbVariables_->setObjectName(u"cmbVariables"_s);
    cmbVariables_->addItem(kSelectFromList);
    cmbVariables_->addItems(TemplateVariables());
    rtbEmail_ = new QPlainTextEdit(this);
    rtbEmail_->setObjectName(u"rtbEmail"_s);
    rtbEmail_->setMinimumHeight(LynxGrid::TwipsToPixels(3000));

    auto* label2 = new QLabel(u"Email Subject"_s, this);
    label2->setObjectName(u"Label2"_s);
    label2->setBuddy(txtSubject_);
    auto* label4 = new QLabel(u"Insert Variable Into Body/Subject"_s, this);
    label4->setObjectName(u"Label4"_s);
    label4->setBuddy(cmbVariables_);
    auto* label3 = new QLabel(u"Email Body"_s, this);
    label3->setObjectName(u"Label3"_s);
    label3->setBuddy(rtbEmail_);

    auto* cmdSave = new QPushButton(u"&Save Changes"_s, this);
    cmdSave->setObjectName(u"cmdSave"_s);
    auto* cmdCancel = new QPushButton(u"&Cancel"_s, this);
    cmdCancel->setObjectName(u"cmdCancel"_s);

    auto* fields = new QGridLayout;
    fields->addWidget(label2, 0, 0);
    fields->addWidget(label4, 0, 1);
    fields->addWidget(txtSubject_, 1, 0);
    fields->addWidget(cmbVariables_, 1, 1);
    fields->addWidget(label3, 2, 0, 1, 2);
    fields->addWidget(rtbEmail_, 3, 0, 1, 2);
    fields->setColumnStretch(0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(HeaderBand(u" Setup Email Message"_s, u"Label1"_s, this));
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    rtbEmail_->setMinimumWidth(LynxGrid::TwipsToPixels(9480) -
                               2 * layout->contentsMargins().left());

    txtSubject_->installEventFilter(this);
    rtbEmail_->installEventFilter(this);
    rtbEmail_->viewport()->installEventFilter(this);
    connect(txtSubject_, &QLineEdit::textChanged, this, &frmEditMails::MarkTemplateChanged);
    connect(rtbEmail_, &QPlainTextEdit::textChanged, this, &frmEditMails::MarkTemplateChanged);
    connect(cmbVariables_, &QComboBox::activated, this, &frmEditMails::variableChosen);
    connect(cmdSave, &QPushButton::clicked, this, &frmEditMails::saveChanges);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEditMails::reject);
}

bool frmEditMails::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSubject_ && event->type() == QEvent::MouseButtonPress)
        bSubjectTarget = true;
    else if ((watched == rtbEmail_ && event->type() == QEvent::FocusIn) ||
             (watched == rtbEmail_->viewport() && event->type() == QEvent::MouseButtonPress))
        bSubjectTarget = false;
    return QDialog::eventFilter(watched, event);
}

void frmEditMails::MarkTemplateChanged() {
    bChanged = true;
}

void frmEditMails::variableChosen(int index) {
    if (index <= 0)
        return;
    const QString variable = cmbVariables_->itemText(index);
    cmbVariables_->setCurrentIndex(0);
    if (bSubjectTarget) {
        txtSubject_->insert(variable);
        txtSubject_->setFocus();
    } else {
        rtbEmail_->insertPlainText(variable);
        rtbEmail_->setFocus();
    }
}

bool frmEditMails::ValidateTemplate() {
    if (txtSubject_->text().trimmed().isEmpty()) {
        messageboxes::Show(
            this, {u"You must enter a subject to continue."_s, u"Invalid Entry"_s, Icon::Critical});
        txtSubject_->setFocus();
        return false;
    }
    if (!ValidateField(rtbEmail_->toPlainText(), true, PlainText, 0, 0, kNoBound, kNoBound)) {
        messageboxes::Show(
            this, {u"Enter a message body to continue."_s, u"Invalid Entry"_s, Icon::Critical});
        rtbEmail_->setFocus();
        return false;
    }
    return true;
}

bool frmEditMails::WriteTemplate() {
    const QString error =
        MessageTemplate{txtSubject_->text(), rtbEmail_->toPlainText()}.Write(TemplateFile);
    if (error.isEmpty())
        return true;
    messageboxes::Show(
        this, {u"The message template could not be saved to %1: %2"_s.arg(TemplateFile, error),
               u"Save Failed"_s, Icon::Critical});
    return false;
}

void frmEditMails::saveMessage() {
    if (TemplateFile.isEmpty()) {
        saveMessageAs();
        return;
    }
    if (WriteTemplate())
        bChanged = false;
}

void frmEditMails::saveMessageAs() {
    const QString chosen = filedialogs::Ask(
        this, {filedialogs::Kind::Save, u"Save Message As"_s, TemplateFolder(), {}, kFilter, {}});
    if (chosen.isEmpty())
        return;
    TemplateFile = chosen;
    if (WriteTemplate())
        bChanged = false;
}

void frmEditMails::openMessage() {
    const QString chosen = filedialogs::Ask(
        this, {filedialogs::Kind::Open, u"Open Message"_s, TemplateFolder(), {}, kFilter, {}});
    if (chosen.isEmpty())
        return;
    TemplateFile = chosen;
    const MessageTemplate opened = MessageTemplate::Read(chosen);
    txtSubject_->setText(opened.Subject);
    rtbEmail_->setPlainText(opened.Body);
    bChanged = false;
}

void frmEditMails::AskSaveTemplate() {
    if (!bChanged)
        return;
    if (messageboxes::Show(this, {kSaveQuestion, kSaveCaption, Icon::Question, Buttons::YesNo,
                                  Answer::Yes}) == Answer::Yes &&
        ValidateTemplate())
        saveMessage();
}

void frmEditMails::newTemplate() {
    AskSaveTemplate();
    TemplateFile.clear();
    txtSubject_->clear();
    rtbEmail_->clear();
    bChanged = false;
    txtSubject_->setFocus();
}

void frmEditMails::saveChanges() {
    if (!ValidateTemplate())
        return;
    saveMessage();
    reject();
}

void frmEditMails::reject() {
    if (bChanged) {
        switch (messageboxes::Show(this, {kSaveQuestion, kSaveCaption, Icon::Question,
                                          Buttons::YesNoCancel, Answer::Yes})) {
        case Answer::Yes:
            if (ValidateTemplate())
                saveMessage();
            if (bChanged)
                return;
            break;
        case Answer::No:
            break;
        default:
            return;
        }
    }
    QDialog::reject();
}
