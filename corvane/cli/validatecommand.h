#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>
#include <vector>

// `corvane validate`: checks whether the partners of a report still link back, notes each
// row's link history and saves the report.
namespace validatecommand {

// Which rows are checked.
enum class Rows {
    KnownAndContacted, // "Linked" rows with a Linked On URL, and "Contacted" rows
    Known,             // "Linked" rows with a Linked On URL
    Contacted,         // "Contacted" rows
    All,               // every row
};

struct ValidateRequest {
    QString reportPath;
    Rows rows = Rows::KnownAndContacted;
    QString crawlerProgram; // the fernwick beside this program when empty
    QDate day;              // the day noted in the histories; today when null
};

// A partner whose site could not be read, and why.
struct NotCheckedPartner {
    QString url;
    QString reason;

    bool operator==(const NotCheckedPartner&) const = default;
};

// What a validation found.
struct ValidateSummary {
    int partners = 0;    // rows to check
    int checked = 0;     // rows whose site was read
    int stillLinked = 0; // linked before and now
    int newlyLinked = 0; // linked now, not before
    int notLinked = 0;   // read without the link, and not linked before either
    QStringList lost;    // the partners whose link went in this run
    std::vector<NotCheckedPartner> notChecked;
    bool saved = false; // the report was written

    // 0 when every partner was checked and no link was lost, 3 when some could not be
    // checked, 4 when a link was lost.
    int ExitStatus() const;
    // The lines printed for a person.
    QString Text() const;
    QJsonObject Json() const;
};

// The validation failed as a whole: the report could not be read or written, names no
// site to look for, or the crawler could not run. The report is unchanged.
class ValidateError : public std::runtime_error {
public:
    ValidateError(const QString& message, int exitStatus)
        : std::runtime_error(message.toStdString()), message_(message), exitStatus_(exitStatus) {}
    const QString& Message() const { return message_; }
    int ExitStatus() const { return exitStatus_; }

private:
    QString message_;
    int exitStatus_;
};

// Checks the rows of the report one after another with one crawler process, waiting in a
// local event loop; saves the report (whole or not at all) when anything in it changed.
// Throws ValidateError.
ValidateSummary ValidateReport(const ValidateRequest& request);

} // namespace validatecommand

// The command line after "validate": REPORT [--all|--linked|--contacted] [--json]. Prints
// the summary on standard output (errors on standard error) and returns the exit status:
// that of the summary, 2 for a usage error or a report that cannot be read, 1 when the
// check could not run or the report could not be saved.
int RunValidateCommand(const QStringList& arguments);
// The same with the streams it prints on and the crawler program that checks (empty: the
// fernwick beside this program).
int RunValidateCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                       const QString& crawlerProgram);
