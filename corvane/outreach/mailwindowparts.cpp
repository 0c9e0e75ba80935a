#include "corvane/outreach/mailwindowparts.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

void PaintMailWindowBackground(QWidget& window) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xe0, 0xe0, 0xe0));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

QLabel* HeaderBand(const QString& text, const QString& name, QWidget* parent) {
    auto* band = new QLabel(text, parent);
    band->setObjectName(name);
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(palette);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    band->setWordWrap(true);
    return band;
}
