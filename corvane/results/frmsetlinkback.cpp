/*
 * Lets the user edit the report's LinkBackURL in a small fixed-size dialog. The field starts with
 * the current value; OK stores the text into the report and accepts, while Cancel or Esc rejects
 * and leaves the report as it was.
 */
#include "frmsetlinkback.h"

#include "corvane/platform/lynxgrid.h"
#include "corvane/report/reportmodel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

frmSetLinkBack::frmSetLinkBack(ReportModel& report, QWidget* parent)
    : QDialog(parent), report_(report) {
    setObjectName(u"frmSetLinkBack"_s);
    setWindowTitle(u"Linkback URL"_s);

    auto* label = new QLabel(u"Please specify the Linkback URL for this project.  Helvick will "
                             u"use this when searching for valid links from sites in this "
                             u"report."_s,
                             this);
    label->setObjectName(u"Label1"_s);
    label->setWordWrap(true);
    txtLinkbackURL_ = new QLineEdit(report.LinkBackURL, this);
    txtLinkbackURL_->setObjectName(u"txtLinkbackURL"_s);
    // Entries longer than 1000 characters are cut off as they are typed or pasted.
    txtLinkbackURL_->setMaxLength(1000);

    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"&Cancel"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    // OK goes through ok() rather than straight to accept, so the report is updated before the
    // dialog closes.
    connect(ok, &QPushButton::clicked, this, &frmSetLinkBack::ok);
    // Esc closes a dialog as its reject.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(txtLinkbackURL_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The word-wrapped label needs a fixed width, and with the fixed-size layout that width sets
    // the dialog's width.
    label->setFixedWidth(LynxGrid::TwipsToPixels(5400));
}

void frmSetLinkBack::ok() {
    // Only a real change marks the report changed, so OK on an unedited field leaves its changed
    // flag as it was.
    if (txtLinkbackURL_->text() != report_.LinkBackURL) {
        report_.LinkBackURL = txtLinkbackURL_->text();
        report_.MarkChanged();
    }
    accept();
}
