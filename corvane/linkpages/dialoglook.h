#pragma once

class QDialog;

// The look of the link page dialogs: a fixed border without minimise and maximise
// buttons, on a light grey background (&H00E0E0E0&).
void SetFixedGreyDialog(QDialog& dialog);
