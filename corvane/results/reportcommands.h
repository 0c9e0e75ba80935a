#pragma once

#include "corvane/report/reportmodel.h"

#include <memory>
#include <QString>

class QWidget;

// The file commands of a report shown in a window: saving it (under its name, or a name
// the user picks), opening another, exporting it, and the question before unsaved
// changes are lost. Every failure is told in a message over parent.
namespace reportcommands {

// Writes the report to its ReportName; whether it was written.
bool Save(QWidget* parent, ReportModel& report);
// Asks for a file name, which becomes the ReportName, and saves there; false when the
// user cancelled or the write failed.
bool SaveAs(QWidget* parent, ReportModel& report);
// Save Report: an untitled report asks for a name first.
bool SaveCommand(QWidget* parent, ReportModel& report);
// On unsaved changes, asks whether to save them and does so on Yes; false when the
// command is to be abandoned: the user cancelled, or said Yes but the report was not
// saved (the dialog cancelled, the write failed).
bool AskSaveChanges(QWidget* parent, ReportModel& report);
// Asks for a report file to open; empty when the user cancelled.
QString AskReportToOpen(QWidget* parent);
// Reads the report in the file into a model of its own (see ReportModel::Read); none,
// after a message, when it cannot be read. fileName becomes the full path of the file.
// previous gives what the file may lack.
std::unique_ptr<ReportModel> Read(QWidget* parent, QString& fileName,
                                  const ReportProperties& previous);
// Asks for a file and a format and exports the rows there.
void Export(QWidget* parent, const ReportModel& report);

} // namespace reportcommands
