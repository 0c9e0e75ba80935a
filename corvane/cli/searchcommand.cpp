/*
 * Implements the windowless search command. Parse turns the arguments into a SearchRequest, or
 * into an Answer (help or a usage error) that ends the command at once. SearchRun then drives a
 * CrawlerPool under a local event loop, filtering results into a ReportModel and stopping on the
 * result limit or a stop signal. It writes the sorted report through Write, in the format the
 * output extension picked. Settings are loaded first because the stored limits and outbound choice
 * are the defaults the options override.
 */
#include "searchcommand.h"

#include "corvane/app/appsettings.h"
#include "corvane/app/validatefield.h"
#include "corvane/cli/exitstatus.h"
#include "corvane/cli/progressline.h"
#include "corvane/cli/stopsignals.h"
#include "corvane/platform/xmlelement.h"
#include "corvane/report/reportexport.h"
#include "corvane/report/reportfile.h"
#include "corvane/report/reportmodel.h"
#include "corvane/search/crawlerpool.h"

#include <cstdio>
#include <optional>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

// Prefixes every message and stands in for the program name in the help's usage line.
const QString kCommand = u"corvane search"_s;
// The largest --max-outbound taken.
constexpr int kMaxOutboundLinks = 1'000'000;

enum class OutputKind { Report, CommaSeparated, Html };

// What the command line asks to search and where the results go.
struct SearchRequest {
    QString keywordText; // one phrase a line, as the search window's box holds them
    SearchLimits limits;
    bool countOutbound = false;
    // Sites with more outbound links than this are not kept (their links are counted).
    std::optional<int> maxOutbound;
    QString outPath;
    OutputKind output = OutputKind::Report;
};

// The command ends before searching: its exit status and what it prints.
struct Answer {
    int status;
    QString text;
};

// Singular for exactly one, so messages read "1 site" and "3 sites".
QString sites(int count) {
    return count == 1 ? u"1 site"_s : u"%1 sites"_s.arg(count);
}

// No newline is added, so callers end their own text; the text is converted to the local 8-bit
// encoding.
void printTo(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Names the problem after the command, then points to --help, and carries the usage status.
Answer usageError(const QString& problem) {
    return {exitstatus::kUsage, kCommand + u": "_s + problem + u"\nTry '"_s + kCommand +
                                    u" --help' for more information.\n"_s};
}

// The suffix is compared case-insensitively, so out.CSV is comma-separated; any other extension,
// or none, gives nullopt, which Parse reports.
std::optional<OutputKind> OutputKindOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"hvk"_s)
        return OutputKind::Report;
    if (suffix == u"csv"_s)
        return OutputKind::CommaSeparated;
    if (suffix == u"htm"_s || suffix == u"html"_s)
        return OutputKind::Html;
    return std::nullopt;
}

// A limit the command line may set: its option, the field it overrides and the values the
// search window accepts for it.
struct LimitOption {
    QCommandLineOption option;
    // A pointer to member, so one loop can validate each limit and assign it into SearchLimits.
    qint32 SearchLimits::*field;
    LimitRange range;
};

// Returns at the first problem found, so only one usage error is printed; the order of the checks
// below decides which one the user sees.
std::variant<SearchRequest, Answer> Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Searches the web for link partners, as the search window does, and writes the\n"
        u"sites found to FILE: a report (.hvk), comma-separated text (.csv) or an HTML page\n"
        u"(.htm, .html). The limits and the search sources are those of your settings; the\n"
        u"options override the limits for this search.\n\n"
        u"Exit status: 0 when every result page was searched; 1 when the crawler program is\n"
        u"missing or FILE cannot be written; 2 when the command line is not understood; 3\n"
        u"when some result pages could not be read (what was found is written); 130 when\n"
        u"stopped by Ctrl+C or SIGTERM (the sites collected so far are written)."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption out({u"o"_s, u"out"_s},
                                 u"Where the results go (required); its extension chooses the "
                                 u"format: .hvk, .csv, .htm or .html."_s,
                                 u"FILE"_s);
    const QCommandLineOption phrases(u"phrases"_s,
                                     u"Also search the phrases in FILE, one a line."_s, u"FILE"_s);
    const LimitOption limits[] = {
        {{u"max-position"_s, u"Deepest result position to look at (0: every position)."_s, u"N"_s},
         &SearchLimits::maxPosition,
         kMaxPositionRange},
        {{u"min-pr"_s, u"Least page rank a site must have."_s, u"N"_s},
         &SearchLimits::minPageRank,
         kMinPageRankRange},
        {{u"min-links"_s, u"Least number of inbound links a site must have."_s, u"N"_s},
         &SearchLimits::minLinks,
         kMinLinksRange},
        {{u"results"_s, u"Most sites to keep (0: no limit)."_s, u"N"_s},
         &SearchLimits::maxResults,
         kMaxResultsRange},
        {{u"crawlers"_s, u"Crawler processes that search at once."_s, u"N"_s},
         &SearchLimits::maxThreads,
         kMaxThreadsRange},
    };
    const QCommandLineOption countOutbound(u"count-outbound"_s,
                                           u"Count the outbound links of the sites kept."_s);
    const QCommandLineOption noCountOutbound(
        u"no-count-outbound"_s, u"Do not count the outbound links of the sites kept."_s);
    const QCommandLineOption maxOutbound(
        u"max-outbound"_s,
        u"Keep only sites with at most N outbound links (counts them; a site whose links "
        u"could not be counted is kept)."_s,
        u"N"_s);
    parser.addOption(out);
    parser.addOption(phrases);
    for (const LimitOption& limit : limits)
        parser.addOption(limit.option);
    parser.addOption(countOutbound);
    parser.addOption(noCountOutbound);
    parser.addOption(maxOutbound);
    parser.addPositionalArgument(
        u"phrase"_s, u"A phrase to search (quote a phrase of several words)."_s, u"PHRASE..."_s);

    // The command's name is put in front because the parser takes the first element as the
    // program. parse, unlike process, prints nothing and does not exit, so help and errors come
    // back as an Answer.
    if (!parser.parse(QStringList{kCommand} + arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        // The parser's usage line names the program only, as it was started.
        const QString text = parser.helpText();
        // The parser's own first line is cut off at its first newline and replaced by one that
        // names both words of the command.
        return Answer{exitstatus::kDone, u"Usage: "_s + kCommand + u" [options] PHRASE..."_s +
                                             text.mid(text.indexOf(u'\n'))};
    }

    SearchRequest request;
    // The stored settings are the starting point; only the options given overwrite them.
    request.limits = SearchLimits::Stored();
    request.countOutbound = AppSettings().CountOutbound;
    for (const LimitOption& limit : limits) {
        if (!parser.isSet(limit.option))
            continue;
        const QString value = parser.value(limit.option);
        const QString name = limit.option.names().constFirst();
        // Checked with the same validator and ranges the search window uses, so a value the window
        // would reject is rejected here too.
        if (!ValidateField(value, true, NumberField, 0, 0, limit.range.minimum,
                           limit.range.maximum))
            return usageError(u"--%1 takes a number between %2 and %3, not \"%4\""_s.arg(
                name, QString::number(limit.range.minimum), QString::number(limit.range.maximum),
                value));
        request.limits.*limit.field = TextToInteger(value).value_or(0);
    }
    // Checked before either option applies, so giving both is an error rather than the last one
    // winning.
    if (parser.isSet(countOutbound) && parser.isSet(noCountOutbound))
        return usageError(u"--count-outbound and --no-count-outbound exclude each other"_s);
    if (parser.isSet(countOutbound))
        request.countOutbound = true;
    if (parser.isSet(noCountOutbound))
        request.countOutbound = false;
    if (parser.isSet(maxOutbound)) {
        const QString value = parser.value(maxOutbound);
        if (!ValidateField(value, true, NumberField, 0, 0, 0, kMaxOutboundLinks))
            return usageError(u"--max-outbound takes a number between 0 and %1, not \"%2\""_s.arg(
                QString::number(kMaxOutboundLinks), value));
        // A limit on outbound links needs them counted, so it turns counting on and conflicts with
        // an explicit refusal.
        if (parser.isSet(noCountOutbound))
            return usageError(u"--max-outbound counts outbound links: it excludes "
                              u"--no-count-outbound"_s);
        request.maxOutbound = TextToInteger(value).value_or(0);
        request.countOutbound = true;
    }

    // The command line's phrases and the file's lines are joined into the same one-phrase-a-line
    // text the window's box holds.
    QStringList lines = parser.positionalArguments();
    if (parser.isSet(phrases)) {
        QFile file(parser.value(phrases));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return usageError(
                u"cannot read the phrases file %1: %2"_s.arg(file.fileName(), file.errorString()));
        lines << QString::fromUtf8(file.readAll()).split(u'\n');
    }
    request.keywordText = lines.join(u'\n');
    // BuildJobs is called here only to see whether the text yields any job at all; the real jobs
    // are built in Run with the limits.
    if (BuildJobs(request.keywordText, 0, false).isEmpty())
        return usageError(u"no phrase to search: give phrases or --phrases FILE"_s);

    // Checked after the phrases, so a command with neither reports the missing phrases first.
    if (!parser.isSet(out))
        return usageError(u"--out FILE is required"_s);
    request.outPath = parser.value(out);
    const std::optional<OutputKind> kind = OutputKindOf(request.outPath);
    if (!kind)
        return usageError(u"cannot tell the format of %1: name it .hvk, .csv, .htm or .html"_s.arg(
            request.outPath));
    request.output = *kind;
    return request;
}

// Writes the report's rows; the reason when it could not.
std::optional<QString> Write(const ReportModel& report, const QString& path, OutputKind kind) {
    // Both writers report failure by exception; turning it into a reason lets finish print it and
    // return kFailed.
    try {
        switch (kind) {
        case OutputKind::Report:
            reportfile::Save(path, report.Content());
            break;
        case OutputKind::CommaSeparated:
        case OutputKind::Html:
            reportexport::Write(path,
                                kind == OutputKind::Html ? reportexport::Format::Html
                                                         : reportexport::Format::CommaSeparated,
                                report.Title(), report.Items());
            break;
        }
    } catch (const XmlFileError& error) {
        return error.Description();
    } catch (const ExportError& error) {
        return error.Description();
    }
    return std::nullopt;
}

// The search itself, from the first crawler to the file written.
class SearchRun {
public:
    // Holds the request by reference; RunSearchCommand keeps the parsed variant alive for the
    // whole run.
    explicit SearchRun(const SearchRequest& request) : request_(request) {}

    int Run() {
        // Checked first, since no search can start without the crawler.
        if (!pool_.ProgramFound()) {
            printTo(stderr, kCommand + u": the crawler program cannot be found: "_s +
                                pool_.CrawlerProgram() +
                                u"\nNo search can run without it; please reinstall Corvane.\n"_s);
            return exitstatus::kFailed;
        }
        // Found out now rather than after a long search.
        if (const QDir folder = QFileInfo(request_.outPath).absoluteDir(); !folder.exists()) {
            printTo(stderr, kCommand + u": the folder of the results does not exist: "_s +
                                folder.path() + u'\n');
            return exitstatus::kFailed;
        }
        TakeDefaultMailSettings(report_);
        connectPool();
        // Arrives through the event loop from the signal pipe; a second signal, or one after the
        // search ended, does nothing.
        QObject::connect(&signals_, &StopSignals::Received, &pool_, [this] {
            if (interrupted_ || ended_)
                return;
            interrupted_ = true;
            progress_.Say(u"Stopping: the results collected so far are written."_s);
            pool_.Stop();
        });
        pool_.Start(
            BuildJobs(request_.keywordText, request_.limits.maxPosition, request_.countOutbound),
            request_.limits);
        // If the pool finished during Start, end has already run, and a quit before exec would not
        // stop a later exec; so the loop is entered only while ended_ is still false.
        if (!ended_)
            loop_.exec();
        progress_.Finish();
        return finish();
    }

private:
    void connectPool() {
        QObject::connect(&pool_, &CrawlerPool::Result, &pool_,
                         [this](const QString& URL, int PageRank, int GoogleRank,
                                const QString& Keyword, int Links, int LinksOut) {
                             // Results over the outbound limit are dropped before they count
                             // toward the result limit.
                             if (request_.maxOutbound && LinksOut > *request_.maxOutbound)
                                 return;
                             report_.AddResult(URL, PageRank, GoogleRank, Keyword, Links, LinksOut);
                             showProgress();
                             const int most = request_.limits.maxResults;
                             // limitReached_ makes Stop run once, though results may still arrive
                             // while the pool stops.
                             if (most > 0 && report_.Count() >= most && !limitReached_) {
                                 limitReached_ = true;
                                 pool_.Stop();
                             }
                         });
        QObject::connect(&pool_, &CrawlerPool::ProgressChanged, &pool_,
                         [this](const CollectionProgress&) { showProgress(); });
        QObject::connect(&pool_, &CrawlerPool::CrawlersLost, &pool_,
                         [this](const QStringList& what, bool searchEnded) {
                             // A crawler lost while the search stops is no news.
                             if (!interrupted_)
                                 progress_.Say(lostText(what, searchEnded));
                             // Only a loss that leaves no crawler ends the run here; otherwise the
                             // pool goes on and Finished ends it.
                             if (searchEnded)
                                 end();
                         });
        QObject::connect(&pool_, &CrawlerPool::Finished, &pool_, [this] { end(); });
    }

    static QString lostText(const QStringList& what, bool searchEnded) {
        return u"A crawler stopped working: "_s + what.join(u"; "_s) + u". "_s +
               (searchEnded ? u"No crawler is left, so the search has ended."_s
                            : u"The search goes on with the other crawlers; the results of "
                              u"that page are missing."_s);
    }

    void showProgress() {
        const CollectionProgress& progress = pool_.Progress();
        // The bar shows pages searched out of total pages; the text adds the count of sites kept
        // so far.
        progress_.Show(progress.PagesSearched(), progress.TotalPages(),
                       progress.ProgressText() + u", "_s + sites(report_.Count()) + u" kept"_s);
    }

    // Called from Finished or when the last crawler is lost; quitting returns control to Run after
    // exec.
    void end() {
        ended_ = true;
        loop_.quit();
    }

    int finish() {
        // Sorted by page rank, highest first, whatever order the results arrived in.
        report_.SortBy(ReportModel::ColPR, Qt::DescendingOrder);
        report_.StampTitle();
        if (const std::optional<QString> failure =
                Write(report_, request_.outPath, request_.output)) {
            printTo(stderr,
                    kCommand + u": the results could not be written: "_s + *failure + u'\n');
            return exitstatus::kFailed;
        }
        printTo(stderr, sites(report_.Count()) + u" written to "_s + request_.outPath + u'\n');
        // The file is written even when interrupted, so the interrupted status comes after the
        // line saying what was written.
        if (interrupted_)
            return exitstatus::kInterrupted;
        // A search that ended at its result limit searched all it had to.
        const QString notRead = limitReached_ ? QString() : pool_.Progress().NotReadText();
        if (notRead.isEmpty())
            return exitstatus::kDone;
        printTo(stderr, u"Search incomplete: "_s + notRead + u'\n');
        return exitstatus::kIncomplete;
    }

    const SearchRequest& request_;
    CrawlerPool pool_;
    ReportModel report_;
    ProgressLine progress_;
    StopSignals signals_;
    QEventLoop loop_;
    // ended_ is set when the pool finished or lost its last crawler, interrupted_ when a stop
    // signal arrived, and limitReached_ when results hit maxResults.
    bool ended_ = false;
    bool interrupted_ = false;
    bool limitReached_ = false;
};

} // namespace

int RunSearchCommand(const QStringList& arguments) {
    // A false return only warns; the search still runs with the settings loaded.
    if (!LoadSettings())
        printTo(stderr, kCommand + u": your default mail password is still in the settings "_s +
                            u"file "_s + SettingsFilePath() + u": no secret store took it.\n"_s);
    const std::variant<SearchRequest, Answer> parsed = Parse(arguments);
    if (const auto* answer = std::get_if<Answer>(&parsed)) {
        // Help goes to standard output with status 0; usage errors go to standard error.
        printTo(answer->status == exitstatus::kDone ? stdout : stderr, answer->text);
        return answer->status;
    }
    // parsed outlives run, which keeps a reference to the request inside it.
    SearchRun run(std::get<SearchRequest>(parsed));
    return run.Run();
}
