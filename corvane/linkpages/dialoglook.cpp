#include "corvane/linkpages/dialoglook.h"

#include <QColor>
#include <QDialog>
#include <QPalette>

void SetFixedGreyDialog(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setAutoFillBackground(true);
    QPalette background = dialog.palette();
    background.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    dialog.setPalette(background);
}
