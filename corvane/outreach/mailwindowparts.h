#pragma once

#include <QString>

class QLabel;
class QWidget;

// What the mail windows share in their looks: the grey background and the dark header
// bands with bold white text.
void PaintMailWindowBackground(QWidget& window);
QLabel* HeaderBand(const QString& text, const QString& name, QWidget* parent);
