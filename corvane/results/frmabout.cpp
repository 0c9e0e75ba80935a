/*
 * Shows the About dialog: a fixed-size box with the program's version, a line on its purpose and a
 * rights notice, an OK button that accepts it, and a System Info button. SystemInfo builds a
 * multi-line text from QSysInfo, the Qt version and the primary screen. showSystemInfo shows that
 * text in an information box and then hands the focus back to OK.
 */
#include "frmabout.h"

#include "corvane/platform/messageboxes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QtGlobal>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"About Corvane"_s);

    // The three version parts are macros set when the program is built; arg fills them in as
    // major, minor and patch, in that order.
    auto* product = new QLabel(u"Corvane %1.%2.%3"_s.arg(CORVANE_VERSION_MAJOR)
                                   .arg(CORVANE_VERSION_MINOR)
                                   .arg(CORVANE_VERSION_PATCH),
                               this);
    product->setObjectName(u"lblVersion"_s);
    QFont big = product->font();
    // The product line uses the label's own font at one and a half times its point size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    product->setFont(big);
    auto* purpose = new QLabel(u"Finds link partners for your web site."_s, this);
    purpose->setObjectName(u"lblDescription"_s);
    auto* rights =
        new QLabel(u"Copyright \u00a9 2026 the Corvane developers. All rights reserved."_s, this);
    rights->setObjectName(u"lblDisclaimer"_s);

    ok_ = new QPushButton(u"OK"_s, this);
    ok_->setObjectName(u"cmdOK"_s);
    ok_->setDefault(true);
    auto* systemInfo = new QPushButton(u"&System Info..."_s, this);
    systemInfo->setObjectName(u"cmdSysInfo"_s);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(systemInfo, &QPushButton::clicked, this, &frmAbout::showSystemInfo);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(systemInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addWidget(purpose);
    layout->addWidget(rights);
    layout->addLayout(buttons);
    // The dialog always takes exactly the size its layout needs and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString frmAbout::SystemInfo() {
    QStringList lines{
        u"Operating system: "_s + QSysInfo::prettyProductName(),
        u"Kernel: "_s + QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion(),
        u"Processor: "_s + QSysInfo::currentCpuArchitecture(),
        u"Computer name: "_s + QSysInfo::machineHostName(),
        u"Qt: "_s + QString::fromLatin1(qVersion()),
        u"Display: "_s + QGuiApplication::platformName(),
    };
    // primaryScreen returns null when Qt has no screen; in that case the screen line is left out
    // and the other lines still show.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        lines << u"Screen: %1 x %2 pixels, %3 dots per inch"_s.arg(screen->size().width())
                     .arg(screen->size().height())
                     .arg(qRound(screen->logicalDotsPerInch()));
    }
    // Joined with bare newlines, one fact per line and no newline after the last.
    return lines.join(u'\n');
}

void frmAbout::showSystemInfo() {
    messageboxes::Show(this,
                       {SystemInfo(), u"System Information"_s, messageboxes::Icon::Information});
    // Enter closes the box again, as it did before.
    ok_->setFocus(Qt::OtherFocusReason);
}
