// Times the Yahoo, MSN and AltaVista parsers each on a page of 100 results of its engine
// and prints each as a ratio against one case-insensitive scan of the same page for a
// marker it does not contain, measured in the same run.

#include "meancapture.h"
#include "pagesift/altavistasearchpage.h"
#include "pagesift/msnsearchpage.h"
#include "pagesift/yahoosearchpage.h"
#include "pagewords.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <QString>
#include <QStringView>

namespace {

// Number of organic results on each page; checkPage insists that every parser reports exactly this
// many in Results.
constexpr int kResultCount = 100;
// Ads written above the results, which checkPage matches against PageAds->Count().
constexpr int kTopAdCount = 3;
// Ads in a separate sponsor list; only pages checked with sponsored true must report this many in
// AdWords, and the others must report none.
constexpr int kSponsoredLinkCount = 8;

QString host(Words& words, int n) {
    return QStringLiteral("www.%1%2.com").arg(words.next()).arg(n);
}

// The pages are written with "~3" for the "%3" of an escaped character ("http%3a//",
// "yargs%3d"), which QString::arg would take for a place holder.
QString withEscapes(QString page) {
    // This must run after every arg call, since only then can the "%3" it writes no longer be
    // taken as a place holder; each page builder returns through it.
    return page.replace(QStringLiteral("~3"), QStringLiteral("%3"));
}

QString yahooPage() {
    Words words;
    QString page = QStringLiteral(
        "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">"
        "<title>foo bar - Yahoo! Search Results</title><link rel=stylesheet href=\"/ysch.css\">"
        "</head><body><div id=yschhd><form action=\"http://search.yahoo.com/search\">"
        "<input type=text name=p value=\"foo bar\"></form></div>\n<div id=yschinfo><p>Results "
        "<strong>1 - 100</strong> of about <strong>1,230,000</strong> for <strong>foo bar</strong>"
        " - 0.21 sec.</p></div>\n<div class=yschspns><h2>Sponsor Results</h2><ul>\n");
    // The chained calls fill place holders from the lowest: .arg(k) fills %1, then the
    // three-string call fills %2, %3 and %4, so the site lands in both places written %2.
    for (int k = 1; k <= kTopAdCount; ++k) {
        const QString site = host(words, k);
        page +=
            QStringLiteral("<li><a href=\"http://rc%1.search.yahoo.com/click?yargs=http://%2/\">"
                           "%3</a>\n%4 <em>%2</em></li>\n")
                .arg(k)
                .arg(site, words.phrase(4), words.phrase(9));
    }
    page += QStringLiteral("</ul></div><div id=yschiy></div>\n<div id=yschsec><h3>Sponsor Results"
                           "</h3><ul>\n");
    for (int k = 1; k <= kSponsoredLinkCount; ++k) {
        const QString site = host(words, k);
        page +=
            QStringLiteral("<li><a href=\"http://rc.search.yahoo.com/click?num=%1&yargs=%2/\">%3"
                           "</a><div>%4</div><em>%2</em></li>\n")
                .arg(k)
                .arg(site, words.phrase(3), words.phrase(8));
    }
    page += QStringLiteral("<li class=yschprom><a href=\"http://searchmarketing.yahoo.com/\">See "
                           "your message here...</a></li></ul></div>\n<div id=yschweb><ol>\n");
    // Three steps of arg: j fills %1, the five strings fill %2 to %6, and the last call fills %7,
    // the number before the literal "k". The "~3a" in the link is not a place holder and stays for
    // withEscapes.
    for (int j = 1; j <= kResultCount; ++j) {
        const QString site = host(words, j);
        page += QStringLiteral("<li><div><a class=yschttl href=\"http://rds.yahoo.com/_ylt=A0oG%1/"
                               "SIG=11/**http~3a//%2/%3.html\">%4</a></div><div class=yschabstr>%5"
                               " <b>...</b> %6</div><em class=yschurl>%2/%3.html</em> - %7k - "
                               "<a href=\"http://cache.yahoo.com/search/cache?p=foo+bar&u=%2\">"
                               "Cached</a></li>\n")
                    .arg(j)
                    .arg(site, words.next(), words.phrase(5), words.phrase(14), words.phrase(10))
                    .arg(3 + words.pick(60));
    }
    page +=
        QStringLiteral("</ol></div>\n<div class=yschspns></div><div id=yschpg><a href=\"/search?"
                       "p=foo+bar&b=101\">Next</a></div></body></html>\n");
    return withEscapes(page);
}

QString msnPage() {
    Words words;
    QString page = QStringLiteral(
        "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
        "<title>MSN Search: foo bar</title></head><body><div id=\"header\"><form action="
        "\"/results.aspx\"><input type=\"text\" name=\"q\" value=\"foo bar\"></form></div>\n"
        "<ul id=\"topads\">");
    // Only the first ad gets the class attribute; for the others an empty string fills %1 with
    // nothing.
    for (int k = 1; k <= kTopAdCount; ++k) {
        const QString site = host(words, k);
        page +=
            QStringLiteral("<li%1><h3><a href=\"http://g.msn.com/0AD0001/%2?yargs~3dhttp://%3/\">"
                           "%4</a><span> - %3</span></h3><p>%5</p></li>\n")
                .arg(k == 1 ? QStringLiteral(" class=\"first\"") : QString())
                .arg(k)
                .arg(site, words.phrase(4), words.phrase(9));
    }
    page +=
        QStringLiteral("</ul>\n<div class=\"flank\"><div id=\"results\"><h5>Page 1 of 1,230,000 "
                       "results</h5><ul>\n");
    // Here the five strings come first and take %1 to %5, leaving %6 to %9 to the four single
    // calls in order: the three picks of the date, then j for the cache link.
    for (int j = 1; j <= kResultCount; ++j) {
        const QString site = host(words, j);
        page +=
            QStringLiteral("<li><h3><a href=\"http://%1/%2.html\">%3</a></h3><p>%4 <b>...</b> "
                           "%5</p><ul><li>http://%1/%2.html</li><li>%6/%7/200%8</li><li><a "
                           "href=\"/cache.aspx?q=foo+bar&d=%9\">Cached page</a></li></ul></li>\n")
                .arg(site, words.next(), words.phrase(5), words.phrase(14), words.phrase(10))
                .arg(1 + words.pick(12))
                .arg(1 + words.pick(28))
                .arg(words.pick(6))
                .arg(j);
    }
    page +=
        QStringLiteral("</ul></div></div>\n<div id=\"ads_rightC\"><h2>SPONSORED SITES</h2><ul>");
    for (int k = 1; k <= kSponsoredLinkCount; ++k) {
        const QString site = host(words, k);
        page +=
            QStringLiteral("<li%1><h3><a href=\"http://g.msn.com/0AD0002/%2?yargs~3dhttp://%3/\">"
                           "%4</a></h3><p class=\"first\">%5</p><p>%3</p></li>\n")
                .arg(k == 1 ? QStringLiteral(" class=\"first\"") : QString())
                .arg(k)
                .arg(site, words.phrase(3), words.phrase(8));
    }
    page += QStringLiteral("</ul><a href=\"http://adcenter.msn.com/\">See your message here...</a>"
                           "</div><a href=\"/results.aspx?q=foo+bar&first=101&FORM=PERE\">Next</a>"
                           "</body></html>\n");
    return withEscapes(page);
}

QString altavistaPage() {
    Words words;
    QString page = QStringLiteral(
        "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">"
        "<title>AltaVista Search: foo bar</title></head><body><form action=\"/web/results\">"
        "<input type=text name=q value=\"foo bar\"></form>\n<div id=info>AltaVista found "
        "1,230,000 results</div>\n<div id=ads>");
    for (int k = 1; k <= kTopAdCount; ++k) {
        const QString site = host(words, k);
        page +=
            QStringLiteral("<a class=\"res\" href=\"http://rd.yahoo.com/av/%1?yargs=http://%2/\">"
                           "%3</a><br><span class=s>%4</span><br><span class=ngrn>%2</span><br>\n")
                .arg(k)
                .arg(site, words.phrase(4), words.phrase(9));
    }
    page += QStringLiteral("</div><div id=results>\n");
    // j fills %1, which appears twice (in ck_sm and in the cache link), and the strings fill %2 to
    // %6.
    for (int j = 1; j <= kResultCount; ++j) {
        const QString site = host(words, j);
        page +=
            QStringLiteral("<a class='res' href='http://www.altavista.com/r?ck_sm=%1&r=/**http~3a"
                           "//%2/%3.html'>%4</a><br><span class=s>%5 <b>...</b> %6</span><br>"
                           "<span class=ngrn>%2/%3.html</span> - <a href='/cache?q=foo+bar&d=%1'>"
                           "More pages from this site</a><br><br>\n")
                .arg(j)
                .arg(site, words.next(), words.phrase(5), words.phrase(14), words.phrase(10));
    }
    page +=
        QStringLiteral("</div><a href=\"/web/results?q=foo+bar&stq=100\">Next</a></body></html>\n");
    return withEscapes(page);
}

// The default member initializers build all three pages when the struct is constructed.
struct EnginePages {
    QString yahoo = yahooPage();
    QString msn = msnPage();
    QString altavista = altavistaPage();
};

// Built on the first call, which main makes before registering anything, so building the pages is
// never timed; being static, the pages outlive every benchmark that holds a pointer to them.
const EnginePages& pages() {
    static const EnginePages built;
    return built;
}

// The parser is constructed once, outside the timed loop, so each iteration measures ParseFromHTML
// on the same object; its result goes to DoNotOptimize so the call cannot be dropped.
template <typename Page> void BM_Parse(benchmark::State& state, const QString* html) {
    Page parser;
    for (auto _ : state) {
        bool ok = parser.ParseFromHTML(*html);
        benchmark::DoNotOptimize(ok);
    }
}

// The marker never occurs in the page, so every indexOf walks the whole text and returns -1; this
// is the fixed cost each parse is measured against.
void BM_Scan(benchmark::State& state, const QString* html) {
    const QStringView text(*html);
    for (auto _ : state) {
        qsizetype at = text.indexOf(u"absent marker text", 0, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(at);
    }
}

// A page must parse completely, or the timing would measure an early failure.
template <typename Page> void checkPage(const char* engine, const QString& html, bool sponsored) {
    Page parser;
    const bool ok = parser.ParseFromHTML(html);
    // Starts at the expected value so that a parser without an AdWords member passes this part;
    // the requires test decides at compile time, so the count line is compiled only for parsers
    // that have the member.
    long adWords = sponsored ? kSponsoredLinkCount : 0;
    if constexpr (requires { parser.AdWords; })
        adWords = parser.AdWords->Count();
    // Any mismatch ends the program before a benchmark is registered, so no figures are printed
    // for a page that does not parse whole.
    if (!ok || parser.Results->Count() != kResultCount || parser.PageAds->Count() != kTopAdCount ||
        adWords != (sponsored ? kSponsoredLinkCount : 0)) {
        std::fprintf(stderr, "engineparse_bench: the %s page does not parse whole: %s\n", engine,
                     qPrintable(parser.ParseErrorDetails()));
        std::exit(EXIT_FAILURE);
    }
    // The length gives a scale for the times that follow.
    std::printf("%s page: %lld characters\n", engine, static_cast<long long>(html.size()));
}

} // namespace

int main(int argc, char** argv) {
    // Initialize takes the benchmark library's own flags out of argv; anything left over is an
    // unknown argument and stops the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    const EnginePages& p = pages();
    // The third page is checked with sponsored false because its builder writes no sponsor list.
    checkPage<pagesift::YahooSearchpage>("Yahoo", p.yahoo, true);
    checkPage<pagesift::MSNSearchPage>("MSN", p.msn, true);
    checkPage<pagesift::AltavistaSearchpage>("AltaVista", p.altavista, false);

    // Each parse is paired with a scan of the same page, and the two names differ only by their
    // Parse or Scan prefix, which the loop below relies on.
    benchmark::RegisterBenchmark("BM_ParseYahoo", BM_Parse<pagesift::YahooSearchpage>, &p.yahoo);
    benchmark::RegisterBenchmark("BM_ScanYahoo", BM_Scan, &p.yahoo);
    benchmark::RegisterBenchmark("BM_ParseMSN", BM_Parse<pagesift::MSNSearchPage>, &p.msn);
    benchmark::RegisterBenchmark("BM_ScanMSN", BM_Scan, &p.msn);
    benchmark::RegisterBenchmark("BM_ParseAltavista", BM_Parse<pagesift::AltavistaSearchpage>,
                                 &p.altavista);
    benchmark::RegisterBenchmark("BM_ScanAltavista", BM_Scan, &p.altavista);

    // The reporter keeps the results by benchmark name, and its means are read back once all
    // benchmarks have run.
    MeanCapture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // These names are joined onto "BM_Parse" and "BM_Scan", so each must match its registered name
    // exactly: the third is spelled with a lower-case v, unlike its label in checkPage.
    for (const char* engine : {"Yahoo", "MSN", "Altavista"}) {
        const std::string name(engine);
        // Mean parse time over mean scan time, e.g. a parse of 40 µs against a scan of 2 µs gives
        // 20.
        PrintRatio((name + " parse / case-insensitive scan").c_str(),
                   reporter.mean("BM_Parse" + name), reporter.mean("BM_Scan" + name));
    }
    return EXIT_SUCCESS;
}
