// pagesift ENGINE FILE... [--start N] [--host H] [--log-folder DIR]
//
// Parses saved pages with one page object of the library, in turn, and prints the
// object as JSON once, after the last. Exit status: 0 when the last parse returned
// true, 1 when it returned false, 2 for a usage or file error.

#include "fernwick/http/bodydecoder.h"
#include "pagejson.h"
#include "pagesift/failurelog.h"

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace {

// Printed on standard output with status 0 for --help or -h; other usage errors only point to
// --help on standard error.
const char* const kUsage =
    "usage: pagesift ENGINE FILE... [--start N] [--host H] [--log-folder DIR]\n"
    "  ENGINE: google, yahoo, msn, altavista, overture, cpc, sandbox or meta\n"
    "  FILE:   a saved page; \"-\" reads standard input. Several files are parsed in turn\n"
    "          on one page object, which is printed as JSON after the last.\n"
    "  --start N         AltaVista's starting result (default 1)\n"
    "  --host H          the host the page came from (Overture's DataCenter)\n"
    "  --log-folder DIR  where failed pages are logged (default: beside the library)\n"
    "The sandbox page works on one text: each FILE is appended to it before its parse,\n"
    "and what a parse deletes stays deleted.\n"
    "Exit status: 0 when the last parse succeeded, 1 when it failed, 2 on a usage or\n"
    "file error.\n";

// Carries every usage or read error up to main; an empty message stands for a help request rather
// than an error.
struct UsageError {
    QString message;
};

// start defaults to 1; host stays unset unless --host is given, and the search pages are then
// parsed without a host argument.
struct Options {
    QString engine;
    QStringList files;
    pagesift::Long start = 1;
    std::optional<QString> host;
    QString logFolder;
};

// Options may appear anywhere among the positional words: the first positional word is the engine
// and the rest, in order, are files. E.g. "msn a.html --start 3 b.html" gives engine msn and files
// a.html, b.html.
Options readOptions(const QStringList& args) {
    Options options;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" is a file name (standard input), not an option.
        if (arg == u"-" || !arg.startsWith(u'-')) {
            positional << arg;
            continue;
        }
        // Help ends parsing where it appears; an error in an earlier argument is thrown first and
        // reported instead.
        if (arg == u"--help" || arg == u"-h")
            throw UsageError{};
        if (arg != u"--start" && arg != u"--host" && arg != u"--log-folder")
            throw UsageError{QStringLiteral("unknown option %1").arg(arg)};
        // Each of the three options takes the next argument as its value, even one that begins
        // with "-".
        if (i + 1 >= args.size())
            throw UsageError{QStringLiteral("%1 needs a value").arg(arg)};
        const QString& value = args[++i];
        if (arg == u"--start") {
            bool ok = false;
            // toInt fails on "x", "2.5" or a number beyond int's range, and any of these is a
            // usage error.
            options.start = value.toInt(&ok);
            if (!ok)
                throw UsageError{
                    QStringLiteral("--start needs a whole number, not \"%1\"").arg(value)};
        } else if (arg == u"--host") {
            options.host = value;
        } else {
            options.logFolder = value;
        }
    }
    if (positional.isEmpty())
        throw UsageError{QStringLiteral("no ENGINE given")};
    // The engine name is only checked later, in run, against the runner table.
    options.engine = positional.takeFirst();
    if (positional.isEmpty())
        throw UsageError{QStringLiteral("no FILE given")};
    options.files = positional;
    return options;
}

// The page as the transfer component decodes a body that came without headers.
QString readPage(const QString& name) {
    QFile file;
    const bool opened = name == u"-" ? file.open(stdin, QIODevice::ReadOnly)
                                     : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    QByteArray bytes;
    if (opened)
        bytes = file.readAll();
    // A read error after a successful open is also fatal, so a partly read file is never parsed.
    if (!opened || file.error() != QFileDevice::NoError)
        throw UsageError{QStringLiteral("cannot read %1: %2").arg(name, file.errorString())};
    return DecodeBody(bytes, {});
}

// ok is the result of the last parse only; json is the object text to print.
struct Outcome {
    bool ok;
    QString json;
};

// Every page through one object; the object as JSON after the last.
template <typename Page, typename Parse, typename Print>
Outcome parseAll(const QStringList& pages, Parse parse, Print print) {
    // One page object for every file, so whatever the parser keeps carries from page to page; a
    // failure on an earlier file is forgotten when the last one succeeds. readOptions ensures at
    // least one file, so ok is always set by a parse.
    Page page;
    bool ok = false;
    for (const QString& html : pages)
        ok = parse(page, html);
    return {ok, print(page, ok)};
}

template <typename Page> Outcome searchPages(const QStringList& pages, const Options& options) {
    return parseAll<Page>(
        pages,
        [&](Page& page, const QString& html) {
            // Two ParseFromHTML forms: with the host when --host was given, without it otherwise.
            return options.host ? page.ParseFromHTML(html, *options.host)
                                : page.ParseFromHTML(html);
        },
        [](const Page& page, bool ok) { return pagejson::ToJson(page, ok); });
}

template <typename Page> Outcome referencePages(const QStringList& pages) {
    return parseAll<Page>(
        pages,
        [](Page& page, const QString& html) {
            // Each parse gets its own copy of the page text, so whatever the parser does to that
            // text does not reach the next file, unlike the sandbox runner.
            QString text = html;
            return page.ParseFromHTML(text);
        },
        [](const Page& page, bool ok) { return pagejson::ToJson(page, ok); });
}

using Runner = std::function<Outcome(const QStringList&, const Options&)>;

const std::map<QString, Runner>& runners() {
    using namespace pagesift;
    // Built once, on first use; engine names must match exactly, case included.
    static const std::map<QString, Runner> engines{
        {QStringLiteral("google"), &searchPages<GoogleSearchPage>},
        {QStringLiteral("yahoo"), &searchPages<YahooSearchpage>},
        {QStringLiteral("msn"), &searchPages<MSNSearchPage>},
        {QStringLiteral("overture"), &searchPages<OvertureSuggestPage>},
        {QStringLiteral("altavista"),
         [](const QStringList& pages, const Options& options) {
             return parseAll<AltavistaSearchpage>(
                 pages,
                 [&](AltavistaSearchpage& page, const QString& html) {
                     return page.ParseFromHTML(html, options.start);
                 },
                 [](const AltavistaSearchpage& page, bool ok) {
                     return pagejson::ToJson(page, ok);
                 });
         }},
        {QStringLiteral("cpc"),
         [](const QStringList& pages, const Options&) {
             return referencePages<GoogleCPCResults>(pages);
         }},
        {QStringLiteral("meta"), [](const QStringList& pages,
                                    const Options&) { return referencePages<WebPageMeta>(pages); }},
        // One text goes through every parse, each page appended to it, so what a parse
        // deletes from it carries to the next.
        {QStringLiteral("sandbox"),
         [](const QStringList& pages, const Options&) {
             // The text grows file by file: with files A and B, the second parse sees what the
             // first parse left of A with B appended.
             GoogleSandboxPage page;
             QString text;
             bool ok = false;
             for (const QString& html : pages) {
                 text += html;
                 ok = page.ParseFromHTML(text);
             }
             // The final text is printed as sHTML, because the page object does not hold it.
             return Outcome{ok, pagejson::ToJson(page, ok, text)};
         }},
    };
    return engines;
}

int run(const QStringList& args) {
    const Options options = readOptions(args);
    // The engine is looked up before any file is read, so "lycos page.html" reports the unknown
    // engine even though that file does not exist.
    const auto runner = runners().find(options.engine);
    if (runner == runners().end())
        throw UsageError{QStringLiteral("unknown ENGINE %1").arg(options.engine)};
    QStringList pages;
    // Every file is read before any parse, so one unreadable file means no parse and no output.
    for (const QString& file : options.files)
        pages << readPage(file);
    // Without --log-folder the library keeps its own default location for failure logs.
    if (!options.logFolder.isEmpty())
        pagesift::SetAppPath(options.logFolder);
    const Outcome outcome = runner->second(pages, options);
    // Standard output gets exactly one line: the JSON object followed by a newline.
    std::fputs(outcome.json.toUtf8().append('\n').constData(), stdout);
    return outcome.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    // Arguments are decoded with the local 8-bit encoding; argv[0] is skipped.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        return run(args);
    } catch (const UsageError& error) {
        // An empty message is a help request: the usage text goes to standard output with status
        // 0.
        if (error.message.isEmpty()) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "pagesift: %s (pagesift --help for usage)\n",
                     qPrintable(error.message));
    } catch (const pagesift::LogWriteError& error) {
        std::fprintf(stderr, "pagesift: %s\n", error.what());
    }
    return 2;
}
