// Times GoogleSearchPage::ParseFromHTML on a full 100-result page and prints it as two
// ratios measured in the same run: against one case-insensitive scan of the page for a
// marker it does not contain, and against building a libxml2 HTML document of the page.

#include "meancapture.h"
#include "pagesift/googlesearchpage.h"
#include "pagewords.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kResultCount = 100;
constexpr int kTopAdCount = 3;
constexpr int kSponsoredLinkCount = 8;

QString topAd(Words& words, int k) {
    const QString host = QStringLiteral("www.%1%2deals.com").arg(words.next()).arg(k);
    return QStringLiteral("<tr><td id=tpa%1 nowrap bgcolor=#fff8dd><font size=-1>"
                          "<a href=/url?sa=L&ai=BpUc3kQx%1Zm&num=%1&q=http://%2/"
                          "&adurl=http://%2/landing%1.html id=pa%1 "
                          "onmouseover=\"return ss('go to %2')\" onmouseout=\"cs()\">%3</a> "
                          "<span class=a>%2</span> - %4 &amp; %5</font></td></tr>\n")
        .arg(k)
        .arg(host, words.phrase(4), words.phrase(7), words.phrase(3));
}

QString sponsoredLink(Words& words, int k, bool last) {
    const QString host = QStringLiteral("www.%1-%2.com").arg(words.next(), words.next());
    QString link =
        QStringLiteral("<a id=aw%1 href=/url?sa=L&ai=Bq%1Tz9f&num=%1"
                       "&adurl=http://%2/index.php%3ref=g%1 "
                       "onmouseover=\"return ss('go to %2')\" onmouseout=\"cs()\">"
                       "%4</a><br><font size=-1>%5<br>%6<br><font class=a>%2</font>")
            .arg(k)
            .arg(host, QStringLiteral("?"), words.phrase(3), words.phrase(6), words.phrase(5));
    if (k % 3 == 0)
        link += QStringLiteral("<br>Serving %1 County").arg(words.next());
    link += QStringLiteral("</font>");
    link += last ? QStringLiteral("</td></tr><tr><td><br>") : QStringLiteral("<br><br>\n");
    return link;
}

QString organicResult(Words& words, int j) {
    const QString host = QStringLiteral("www.%1%2.com").arg(words.next()).arg(j);
    const QString path = QStringLiteral("/%1/%2.html").arg(words.next(), words.next());
    QString description = words.phrase(12 + int(words.pick(10)));
    if (words.pick(2) == 0)
        description += QStringLiteral(" <b>...</b> ") + words.phrase(8 + int(words.pick(8)));
    description += QStringLiteral(" <b>...</b> <br> ") + words.phrase(10 + int(words.pick(6)));

    QString greenLine = host + path + QStringLiteral(" - %1k - ").arg(3 + words.pick(60));
    if (words.pick(4) != 0) {
        greenLine += QStringLiteral("%1 %2, %3 - ")
                         .arg(QString::fromLatin1(kMonths[words.pick(12)]))
                         .arg(1 + words.pick(28))
                         .arg(2002 + words.pick(3));
    }
    return QStringLiteral(
               "<p class=g><a href=\"http://%1%2\">%3</a><br><font size=-1>%4"
               "<br><font color=#008000>%5</font><nobr><a class=fl "
               "href=\"http://www.google.com/search?q=cache:Xy%6Ab:%1%2+foo+bar&hl=en\">"
               "Cached</a> - <a class=fl href=\"/search?hl=en&lr=&ie=UTF-8&q=related:%1%2\">"
               "Similar&nbsp;pages</a></nobr></font>\n")
        .arg(host, path, words.phrase(3 + int(words.pick(5))), description, greenLine)
        .arg(j);
}

// A page of 100 results for "foo bar" with three ads on top and eight in the side column.
QString buildPage() {
    Words words;
    QString page = QStringLiteral(
        "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">"
        "<title>foo bar - Google Search</title><style><!--\n"
        "body,td,div,.p,a{font-family:arial,sans-serif }\n"
        "div,td{color:#000}\n.f,.fl:link{color:#6f6f6f}\n"
        "a:link,.w,a.w:link,.w a:link{color:#00c}\n.a,.a:link{color:#008000}\n"
        ".j{width:34em}\n//-->\n</style>\n<script>\n<!--\n"
        "function ss(w){window.status=w;return true;}\n"
        "function cs(){window.status='';}\n//-->\n</script></head>\n"
        "<body bgcolor=#ffffff topmargin=3 marginheight=3>"
        "<table border=0 cellpadding=0 cellspacing=0 width=100%><tr><td class=bt>"
        "<font size=-1>&nbsp;<b>Web</b>&nbsp;&nbsp;&nbsp;&nbsp;"
        "<a class=q href=\"/imghp?hl=en&tab=wi&q=foo+bar\">Images</a>&nbsp;&nbsp;&nbsp;&nbsp;"
        "<a class=q href=\"/grphp?hl=en&tab=wg&q=foo+bar\">Groups</a></font></td></tr></table>\n"
        "<table width=100% border=0 cellpadding=0 cellspacing=0><tr><td bgcolor=#3366cc>"
        "<img width=1 height=1 alt=\"\"></td></tr></table>\n"
        "<table width=100% border=0 cellpadding=0 cellspacing=0 bgcolor=#e5ecf9><tr>"
        "<td bgcolor=#e5ecf9 nowrap><font size=+1>&nbsp;<b>Web</b></font>&nbsp;</td>"
        "<td bgcolor=#e5ecf9 align=right nowrap><font size=-1>"
        "Results <b>1</b> - <b>100</b> of about <b>1,230,000</b> for "
        "<b>foo</b> <b>bar</b>. (<b>0.21</b> seconds)&nbsp;</font></td></tr></table>\n");

    page += QStringLiteral("<table cellspacing=0 cellpadding=0 width=100% border=0>\n");
    for (int k = 1; k <= kTopAdCount; ++k)
        page += topAd(words, k);
    page += QStringLiteral("</table>\n");

    page += QStringLiteral(
        "<table align=right bgcolor=#ffffff border=0 cellpadding=0 cellspacing=0 width=25%>"
        "<tr><td width=10 nowrap>&nbsp;</td><td><font size=-1>Sponsored Links</font>"
        "<br><br>\n");
    for (int k = 1; k <= kSponsoredLinkCount; ++k)
        page += sponsoredLink(words, k, k == kSponsoredLinkCount);
    page += QStringLiteral("<font size=-1><a href=\"/select?hl=en&sourceid=ad-links\">"
                           "See your message here...</a></font></td></tr></table>\n<div>\n");

    for (int j = 1; j <= kResultCount; ++j)
        page += organicResult(words, j);

    page += QStringLiteral(
        "</div><br clear=all><br><center><table border=0 cellpadding=0 width=1% "
        "cellspacing=0 align=center><tr align=center valign=top>"
        "<td valign=bottom nowrap><font size=-1>Result&nbsp;Page:&nbsp;</font></td>"
        "<td><font color=#a90a08>1</font></td><td><a href=\"/search?q=foo+bar&num=100"
        "&hl=en&lr=&ie=UTF-8&start=100&sa=N\">2</a></td></tr></table></center>\n"
        "<center><font size=-1>&copy;2004 Google</font></center></body></html>\n");
    return page;
}

const QString& page() {
    static const QString text = buildPage();
    return text;
}

const QByteArray& pageUtf8() {
    static const QByteArray bytes = page().toUtf8();
    return bytes;
}

void BM_Parse(benchmark::State& state) {
    pagesift::GoogleSearchPage parser;
    for (auto _ : state) {
        bool ok = parser.ParseFromHTML(page());
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_Parse);

void BM_CaseInsensitiveScan(benchmark::State& state) {
    const QStringView text(page());
    for (auto _ : state) {
        qsizetype at = text.indexOf(u"absent marker text", 0, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_CaseInsensitiveScan);

void BM_LibxmlDocument(benchmark::State& state) {
    const QByteArray& bytes = pageUtf8();
    for (auto _ : state) {
        htmlDocPtr doc =
            htmlReadMemory(bytes.constData(), int(bytes.size()), "page.html", "UTF-8",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_LibxmlDocument);

// The page must parse completely, or the timing would measure an early failure.
void checkPage() {
    pagesift::GoogleSearchPage parser;
    if (!parser.ParseFromHTML(page())) {
        std::fprintf(stderr, "googleparse_bench: the generated page does not parse: %s\n",
                     qPrintable(parser.ParseErrorDetails()));
        std::exit(EXIT_FAILURE);
    }
    const auto results = parser.Results->Count();
    const auto pageAds = parser.PageAds->Count();
    const auto adWords = parser.AdWords->Count();
    if (results != kResultCount || pageAds != kTopAdCount || adWords != kSponsoredLinkCount) {
        std::fprintf(stderr,
                     "googleparse_bench: the generated page gives %d results, %d top ads and %d "
                     "sponsored links instead of %d, %d and %d\n",
                     int(results), int(pageAds), int(adWords), kResultCount, kTopAdCount,
                     kSponsoredLinkCount);
        std::exit(EXIT_FAILURE);
    }
    std::printf("page: %lld characters, %lld UTF-8 bytes\n", static_cast<long long>(page().size()),
                static_cast<long long>(pageUtf8().size()));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    xmlInitParser();
    checkPage();

    MeanCapture reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double parse = reporter.mean("BM_Parse");
    PrintRatio("parse / case-insensitive scan", parse, reporter.mean("BM_CaseInsensitiveScan"));
    PrintRatio("parse / libxml2 document build", parse, reporter.mean("BM_LibxmlDocument"));
    xmlCleanupParser();
    return EXIT_SUCCESS;
}
