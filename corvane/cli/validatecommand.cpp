#include "validatecommand.h"

#include "corvane/app/appsettings.h"
#include "corvane/monitor/lostlinks.h"
#include "corvane/platform/xmlelement.h"
#include "corvane/report/linkhistory.h"
#include "corvane/report/reportfile.h"
#include "corvane/report/reportmodel.h"
#include "corvane/validation/linkcheck.h"
#include "corvane/validation/linkvalidation.h"
#include "exitstatus.h"
#include "fernwick/rpc/cfernwick.h"

#include <algorithm>
#include <optional>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using linkvalidation::Target;

namespace validatecommand {

namespace {

std::vector<Target> targetsOf(const std::vector<ReportItem>& items, Rows rows) {
    switch (rows) {
    case Rows::Known:
        return linkvalidation::KnownLinkTargets(items);
    case Rows::Contacted:
        return linkvalidation::ContactedTargets(items);
    case Rows::All: {
        std::vector<Target> all;
        for (std::size_t row = 0; row < items.size(); ++row)
            all.push_back({int(row), items[row].URL, items[row].LinkedOn});
        return all;
    }
    case Rows::KnownAndContacted:
        break;
    }
    // In report order, as the rows stand in the file.
    std::vector<Target> both = linkvalidation::KnownLinkTargets(items);
    for (const Target& contacted : linkvalidation::ContactedTargets(items))
        both.push_back(contacted);
    std::ranges::sort(both, {}, &Target::reportRow);
    return both;
}

bool wasLinked(const ReportItem& item) {
    return item.Status == "Linked"_L1 || linkhistory::IsLinked(item.History);
}

void tally(ValidateSummary& summary, const ReportItem& before, const LinkHistory& after) {
    using Outcome = LinkHistory::Outcome;
    if (after.LastOutcome == Outcome::NotChecked) {
        summary.notChecked.push_back({before.URL, after.LastReason});
        return;
    }
    ++summary.checked;
    if (after.LastOutcome == Outcome::Linked)
        ++(wasLinked(before) ? summary.stillLinked : summary.newlyLinked);
    else if (after.LastOutcome == Outcome::Lost && before.History.LostOn.isNull())
        summary.lost << before.URL;
    else
        ++summary.notLinked;
}

ReportContent load(const QString& path) {
    try {
        return reportfile::Load(path, ReportProperties());
    } catch (const XmlFileError& error) {
        throw ValidateError(u"The report %1 cannot be read: %2"_s.arg(path, error.Description()),
                            exitstatus::kUsage);
    }
}

// Runs the list check to its end; throws when its crawler was lost or stopped.
void check(ReportModel& report, const std::vector<Target>& targets,
           const ValidateRequest& request) {
    const QString program =
        request.crawlerProgram.isEmpty() ? cFernwick::DefaultProgram() : request.crawlerProgram;
    if (!QFileInfo(program).isExecutable())
        throw ValidateError(u"The crawler program cannot be found: "_s + program,
                            exitstatus::kFailed);
    LinkCheck linkCheck(report, program);
    linkCheck.SetCheckDay(request.day);
    QEventLoop loop;
    std::optional<QString> failure;
    QObject::connect(&linkCheck, &LinkCheck::ListFinished, &loop, &QEventLoop::quit);
    QObject::connect(&linkCheck, &LinkCheck::Stopped, &loop, [&] {
        failure = u"The crawler stopped."_s;
        loop.quit();
    });
    QObject::connect(&linkCheck, &LinkCheck::CrawlerLost, &loop, [&](const QString& reason, bool) {
        failure = u"The crawler program %1 failed: %2"_s.arg(program, reason);
        loop.quit();
    });
    linkCheck.StartCrawler();
    for (const Target& target : targets)
        linkCheck.AddListItem(target);
    linkCheck.CheckList();
    if (!failure)
        loop.exec();
    if (failure)
        throw ValidateError(*failure + u" The report is unchanged."_s, exitstatus::kFailed);
}

} // namespace

ValidateSummary ValidateReport(const ValidateRequest& request) {
    const ReportContent content = load(request.reportPath);
    if (content.Properties.LinkBackURL.isEmpty())
        throw ValidateError(
            u"The report %1 names no site of yours to look for (LinkbackURL)."_s.arg(
                request.reportPath),
            exitstatus::kUsage);
    ReportModel report;
    report.Load(content, request.reportPath);
    const std::vector<Target> targets = targetsOf(content.Items, request.rows);

    ValidateSummary summary;
    summary.partners = int(targets.size());
    if (targets.empty())
        return summary;
    check(report, targets, request);
    for (const Target& target : targets)
        tally(summary, content.Items[std::size_t(target.reportRow)],
              report.History(target.reportRow));

    ReportContent checked = report.Content();
    if (checked.Items == content.Items)
        return summary;
    try {
        reportfile::Save(request.reportPath, checked);
    } catch (const XmlFileError& error) {
        throw ValidateError(
            u"The report %1 cannot be saved: %2"_s.arg(request.reportPath, error.Description()),
            exitstatus::kFailed);
    }
    summary.saved = true;
    return summary;
}

int ValidateSummary::ExitStatus() const {
    if (!lost.isEmpty())
        return exitstatus::kLinkLost;
    return notChecked.empty() ? exitstatus::kDone : exitstatus::kIncomplete;
}

QString ValidateSummary::Text() const {
    QString text = u"Checked: %1 of %2 partners\n"_s.arg(checked).arg(partners) +
                   u"Still linked: %1\nNewly linked: %2\nLost: %3\nCould not be checked: %4\n"_s
                       .arg(stillLinked)
                       .arg(newlyLinked)
                       .arg(lost.size())
                       .arg(notChecked.size());
    if (!lost.isEmpty())
        text += u"\nLost links:\n"_s;
    for (const QString& partner : lost)
        text += u"  "_s + partner + u'\n';
    if (!notChecked.empty())
        text += u"\nNot checked:\n"_s;
    for (const NotCheckedPartner& partner : notChecked)
        text += u"  %1 (%2)\n"_s.arg(partner.url, partner.reason);
    return text;
}

QJsonObject ValidateSummary::Json() const {
    QJsonArray notCheckedPartners;
    for (const NotCheckedPartner& partner : notChecked)
        notCheckedPartners.append(
            QJsonObject{{"url"_L1, partner.url}, {"reason"_L1, partner.reason}});
    return {
        {"partners"_L1, partners},
        {"checked"_L1, checked},
        {"stillLinked"_L1, stillLinked},
        {"newlyLinked"_L1, newlyLinked},
        {"notLinked"_L1, notLinked},
        {"lost"_L1, int(lost.size())},
        {"notChecked"_L1, int(notChecked.size())},
        {"lostPartners"_L1, QJsonArray::fromStringList(lost)},
        {"notCheckedPartners"_L1, notCheckedPartners},
        {"saved"_L1, saved},
    };
}

} // namespace validatecommand

int RunValidateCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunValidateCommand(arguments, out, err, QString());
}

int RunValidateCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                       const QString& crawlerProgram) {
    using namespace validatecommand;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Checks whether the partners of a report still link back and notes it in the report."_s);
    const QCommandLineOption all(u"all"_s, u"Check every row of the report."_s);
    const QCommandLineOption linked(u"linked"_s,
                                    u"Check only the rows marked Linked with a Linked On URL."_s);
    const QCommandLineOption contacted(u"contacted"_s, u"Check only the rows marked Contacted."_s);
    const QCommandLineOption json(u"json"_s, u"Print the summary as one JSON object."_s);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s}, u"Show this help."_s);
    parser.addOptions({all, linked, contacted, json, help});
    parser.addPositionalArgument(u"REPORT"_s, u"The report file (.hvk)."_s);

    const QString usage =
        u"Usage: corvane validate REPORT [--all|--linked|--contacted] [--json]\n"_s;
    const auto usageError = [&](const QString& message) {
        err << u"corvane validate: "_s << message << u'\n' << usage;
        return exitstatus::kUsage;
    };
    if (!parser.parse(QStringList{u"corvane validate"_s} + arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    const int rowOptions =
        int(parser.isSet(all)) + int(parser.isSet(linked)) + int(parser.isSet(contacted));
    if (rowOptions > 1)
        return usageError(u"--all, --linked and --contacted exclude each other."_s);
    if (parser.positionalArguments().size() != 1)
        return usageError(u"Name one report file."_s);

    ValidateRequest request;
    request.crawlerProgram = crawlerProgram;
    request.reportPath = QFileInfo(parser.positionalArguments().front()).absoluteFilePath();
    request.rows = parser.isSet(all)         ? Rows::All
                   : parser.isSet(linked)    ? Rows::Known
                   : parser.isSet(contacted) ? Rows::Contacted
                                             : Rows::KnownAndContacted;
    LoadSettings();
    try {
        const ValidateSummary summary = ValidateReport(request);
        // Said on the desktop too, for a check that ran on a schedule with nobody watching.
        AnnounceLostLinks(request.reportPath, summary.lost);
        if (parser.isSet(json))
            out << QJsonDocument(summary.Json()).toJson(QJsonDocument::Compact) << u'\n';
        else
            out << summary.Text();
        return summary.ExitStatus();
    } catch (const ValidateError& error) {
        err << u"corvane validate: "_s << error.Message() << u'\n';
        return error.ExitStatus();
    }
}
