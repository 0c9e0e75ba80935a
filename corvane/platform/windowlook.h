#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QLabel;
class QWidget;

// The look the program's windows share: the light grey background (&H00E0E0E0&) and the
// header bands, a line of bold white text on dark grey across the top of a frame.

// The grey, for a style sheet that paints controls with it.
QColor WindowGrey();
void PaintGreyBackground(QWidget& window);
// A fixed border without minimise and maximise buttons, on the grey background.
void SetFixedGreyDialog(QDialog& dialog);
// A read-only text box filled with the grey instead of white.
void PaintGreyField(QWidget& field);
// The text wraps when the band is narrower than it; a band of a window laid out in twips
// is at least leastHeightTwips high.
QLabel* HeaderBand(const QString& text, const QString& name, QWidget* parent,
                   int leastHeightTwips = 0);
