#pragma once

#include <QString>

class QComboBox;

// The first entry of a template list, standing for no template.
extern const QString kNoTemplate; // "(None Selected)"

// Fills list with "(None Selected)" and every template file (full paths), and selects the
// entry of reportTemplate (letter case ignored) when that file exists, else
// "(None Selected)". Raises no signal: the caller acts on the selection.
void PopulateTemplates(QComboBox& list, const QString& reportTemplate);
