#include "corvane/platform/windowlook.h"

#include "corvane/platform/lynxgrid.h"

#include <QDialog>
#include <QLabel>
#include <QPalette>

namespace {

const QColor kBandGrey(0x35, 0x35, 0x35);

void SetColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

} // namespace

QColor WindowGrey() {
    return {0xe0, 0xe0, 0xe0};
}

void PaintGreyBackground(QWidget& window) {
    window.setAutoFillBackground(true);
    SetColour(window, QPalette::Window, WindowGrey());
}

void SetFixedGreyDialog(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    PaintGreyBackground(dialog);
}

void PaintGreyField(QWidget& field) {
    SetColour(field, QPalette::Base, WindowGrey());
}

QLabel* HeaderBand(const QString& text, const QString& name, QWidget* parent,
                   int leastHeightTwips) {
    auto* band = new QLabel(text, parent);
    band->setObjectName(name);
    band->setAutoFillBackground(true);
    SetColour(*band, QPalette::Window, kBandGrey);
    SetColour(*band, QPalette::WindowText, Qt::white);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    band->setWordWrap(true);
    band->setMinimumHeight(LynxGrid::TwipsToPixels(leastHeightTwips));
    return band;
}
