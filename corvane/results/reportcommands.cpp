/*
 * Carries out the report file commands that the windows working on a report share: saving, saving
 * under a new name, offering to save before a command, choosing and reading a report file, and
 * exporting the rows. SaveCommand picks SaveAs for a report still named Untitled and Save
 * otherwise, and AskSaveChanges goes through SaveCommand, so every saving path ends in Save.
 * Failures are shown in message boxes here, so callers only learn whether to go on. A scoped
 * WaitCursor shows the hourglass only while a file is read or written.
 */
#include "reportcommands.h"

#include "corvane/app/modmain.h"
#include "corvane/platform/filedialogs.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/secretstore.h"
#include "corvane/platform/xmlelement.h"
#include "corvane/report/reportexport.h"
#include "corvane/report/reportmodel.h"

#include <QApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The hourglass pointer while it lives.
class WaitCursor {
public:
    // Override cursors stack, so each WaitCursor pushes one and its destructor pops exactly that
    // one; copying is deleted so that no copy can pop it a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

namespace reportcommands {

bool Save(QWidget* parent, ReportModel& report) {
    reportfile::SaveOutcome saved;
    try {
        // Scoped to the try block, so the pointer is restored before the error box appears, even
        // when Save throws.
        WaitCursor wait;
        saved = reportfile::Save(report.ReportName, report.Title(), report, report.ItemSource());
    } catch (const XmlFileError& error) {
        messageboxes::Show(parent,
                           {u"There was an error saving the report!  "_s + error.Description(),
                            u"Error During Save!"_s, messageboxes::Icon::Critical});
        // A failed save leaves the report marked changed, so AskSaveChanges still asks about it.
        report.MarkChanged();
        return false;
    }
    // From here on the report counts as saved; the two notices below report a partial loss but
    // still return true.
    report.MarkSaved();
    if (saved.charactersReplaced > 0)
        messageboxes::Show(parent, {u"The report was saved, but %1 character(s) in it cannot be "
                                    u"kept in a report file (control characters, for instance, "
                                    u"in an address from the web); the file holds the "
                                    u"replacement character \uFFFD in their place."_s.arg(
                                        saved.charactersReplaced),
                                    u"Characters Replaced"_s, messageboxes::Icon::Exclamation});
    if (!saved.passwordsKept)
        messageboxes::Show(parent, {u"The report was saved, but its mail and FTP passwords could "
                                    u"not be stored: neither the desktop keyring nor the secrets "
                                    u"file %1 took them. They stay in this window until it is "
                                    u"closed; the next time the report is opened they must be "
                                    u"entered again."_s.arg(secretstore::FilePath()),
                                    u"Passwords Not Stored"_s, messageboxes::Icon::Exclamation});
    return true;
}

bool SaveAs(QWidget* parent, ReportModel& report) {
    const QString path = filedialogs::Ask(parent, {filedialogs::Kind::Save,
                                                   u"Save Report as..."_s,
                                                   AppFolder() + u"Reports"_s,
                                                   {},
                                                   u"Helvick Report File (*.HVK)"_s,
                                                   u"hvk"_s});
    // An empty path means the dialog was cancelled, and ReportName then stays as it was.
    if (path.isEmpty())
        return false;
    // The new name is set before writing and stays even if Save fails.
    report.ReportName = path;
    return Save(parent, report);
}

bool SaveCommand(QWidget* parent, ReportModel& report) {
    // For example, a new report still named Untitled goes to the Save As dialog, while one loaded
    // from a file is written back to that file.
    return report.ReportName == u"Untitled"_s ? SaveAs(parent, report) : Save(parent, report);
}

bool AskSaveChanges(QWidget* parent, ReportModel& report) {
    if (!report.Changed)
        return true;
    const messageboxes::Answer answer =
        messageboxes::Show(parent, {u"Would you like to save your changes to this report?"_s,
                                    u"Save Changes?"_s, messageboxes::Icon::Question,
                                    messageboxes::Buttons::YesNoCancel, messageboxes::Answer::Yes});
    if (answer == messageboxes::Answer::Cancel)
        return false;
    // No goes on without saving; Yes goes on only if SaveCommand succeeds, so a cancelled Save As
    // dialog or a failed write stops the command too.
    return answer == messageboxes::Answer::No || SaveCommand(parent, report);
}

QString AskReportToOpen(QWidget* parent) {
    return filedialogs::Ask(parent, {filedialogs::Kind::Open,
                                     u"Select Report to Load"_s,
                                     AppFolder() + u"Reports"_s,
                                     {},
                                     u"Corvane Report File (*.HVK)"_s,
                                     {}});
}

std::unique_ptr<ReportModel> Read(QWidget* parent, QString& fileName,
                                  const ReportProperties& previous) {
    const QString loadError = u"There was an error loading the selected file!  "_s;
    // A missing file gets the bare error text, with no reason, and fileName stays unchanged.
    const QFileInfo found(fileName);
    if (!found.exists()) {
        messageboxes::Show(parent,
                           {loadError, u"Error During Load!"_s, messageboxes::Icon::Critical});
        return nullptr;
    }
    // Made absolute only once the file is known to exist, so the caller gets the full path back.
    fileName = found.absoluteFilePath();

    std::unique_ptr<ReportModel> report;
    QString failure;
    {
        // The inner block ends the hourglass before any error box is shown.
        WaitCursor wait;
        try {
            report = ReportModel::Read(fileName, previous);
        } catch (const XmlFileError& error) {
            failure = error.Description();
        }
    }
    // A null report with no exception gets the bare error text, since failure stays empty.
    if (!report)
        messageboxes::Show(
            parent, {loadError + failure, u"Error During Load!"_s, messageboxes::Icon::Critical});
    return report;
}

void Export(QWidget* parent, const ReportModel& report) {
    QString proposed = report.ReportName;
    // The proposed name drops .hvk in any letter case, so Shoes.HVK suggests Shoes.
    proposed.remove(u".hvk"_s, Qt::CaseInsensitive);
    const QString path = filedialogs::Ask(parent, {filedialogs::Kind::Save,
                                                   u"Export Report as..."_s,
                                                   {},
                                                   proposed,
                                                   u"CSV File (*.csv);;HTML Files (*.htm)"_s,
                                                   {}});
    if (path.isEmpty())
        return;
    try {
        WaitCursor wait;
        // The format follows from the chosen path's name, through FormatForName.
        reportexport::WriteRows(path, reportexport::FormatForName(path), report.Title(),
                                report.ItemSource());
    } catch (const ExportError& error) {
        messageboxes::Show(parent, {u"There was an error exporting - "_s + error.Description(),
                                    u"Error During Export!"_s, messageboxes::Icon::Critical});
        return;
    }
    messageboxes::Show(parent,
                       {u"Export Complete - %1 items written to file."_s.arg(report.Count()),
                        u"Export Successful!"_s, messageboxes::Icon::Exclamation});
}

} // namespace reportcommands
