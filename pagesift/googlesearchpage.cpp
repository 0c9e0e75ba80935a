/*
 * Gives SearchPageParse the Google-specific markers and steps as static members of GoogleEngine.
 * GoogleSearchPage::ParseFromHTML runs the skeleton over the page object itself. The skeleton
 * reads the title, the no-match text, the totals, the starting result, the top ads, the sponsored
 * links and then the organic results, stopping at the first failure. The AdWords member of
 * GoogleSearchPage makes the skeleton call readSponsoredLink, and readDate is called for each
 * organic result.
 */
#include "googlesearchpage.h"

#include "enginepage.h"

#include <array>

namespace pagesift {

namespace {

using namespace engine;

struct GoogleEngine {
    using Page = GoogleSearchPage;
    using PageAdItem = GooglePageAdItem;
    using ResultItem = GoogleResultItem;

    static const EngineLog& log() {
        // The log name is appended to AppPathWithSlash(), and the prefix goes before the
        // description of a run-time fault.
        static const EngineLog log{QStringLiteral("/googleparse.log"),
                                   QStringLiteral("ParseGooglePage() Error -> ")};
        return log;
    }

    static constexpr QStringView titleNoise = u" - Google Search";
    static constexpr QStringView noMatch = u"did not match any documents.";
    // The "of about" wording is tried first, then plain "of".
    static constexpr std::array totals{Span{u"</b> of about <b>", u"</b>"},
                                       Span{u"</b> of <b>", u"</b>"}};

    static std::optional<double> readStart(QStringView page) {
        // The starting result is the number after "Results <b>", and the number's text stops at
        // the next "</b>".
        return CountTextValue(between(page, u"Results <b>", u"</b>"));
    }

    // The block is left empty so the whole page is split. The split runs in any case on the same
    // marker that shows ads are present, and piece 0, the text before the first ad, is skipped.
    // The destination address stops at the first space.
    static constexpr PageAdMarkers pageAds{.present = u"<td id=tpa",
                                           .block = {},
                                           .split = u"<td id=tpa",
                                           .destination = {u"&adurl=", u" "},
                                           .destinationElse = {u"&q=", u" "},
                                           .title = {u"=\"cs()\">", u"</a>"},
                                           .urlLine = {u"<span class=a>", u"</span>"},
                                           .text = {u"</span>", u"</font>"}};

    // The blocks are tried in order and read with their start marker included. The first one that
    // gives text is split on "<a id", with case kept.
    static constexpr std::array sponsoredBlocks{Span{u"<a id=aw", u"See your message here...</a>"},
                                                Span{u"<a id=aw", u"<img width=1 height=1"},
                                                Span{u"<a id=an", u"<img width=1 height=1"}};
    static constexpr SponsoredMarkers sponsored{
        .present = u"size=-1>Sponsored Links", .blocks = sponsoredBlocks, .split = u"<a id"};

    static Detected readSponsoredLink(QStringView piece, Long position, bool isLast,
                                      GoogleAdWords& adWords) {
        GoogleAdWordItem link;
        // The three spans are tried in order: "adurl=" up to a space, then "q=" up to "&", then
        // "q=" up to a space.
        link.DestinationURL = firstBetween(piece, std::array{Span{u"adurl=", u" "},
                                                             Span{u"q=", u"&"}, Span{u"q=", u" "}})
                                  .toString();
        if (link.DestinationURL.isEmpty())
            return QStringLiteral("Unable to parse AdWord Destination URL");
        link.Position = position;
        link.Title = sponsoredTitle(between(piece, u"\"cs()\">", u"</a>"));
        if (link.Title.isEmpty())
            return QStringLiteral("Unable to parse AdWord Title!");
        link.TextLine1 = stripAndDecode(between(piece, u"</a><br>", u"<br>"));
        if (link.TextLine1.isEmpty())
            return QStringLiteral("Unable to parse AdWord Line 1!");

        // The last link ends with its table cell, the others with an empty line.
        const QStringView cut =
            isLast ? between(piece, u"<br>", u"</td>") : between(piece, u"<br>", u"<br><br>");
        link.TextLine2 = stripAndDecode(between(cut, u"<br>", u"<br>"));
        if (link.TextLine2.isEmpty())
            return QStringLiteral("Unable to parse AdWord Line 2!");
        const QStringView urlLine = between(cut, u"<font class=a>", u"</font>");
        link.URLLine = stripAndDecode(urlLine);
        if (link.URLLine.isEmpty())
            return QStringLiteral("Unable to parse AdWord URL Line!");
        // The raw display-address text is used as the search marker, so the local line is whatever
        // follows the next <br> after it.
        link.LocalInfo = localLine(cut, urlLine);
        adWords.Add(std::make_shared<GoogleAdWordItem>(std::move(link)));
        return std::nullopt;
    }

    // No block-between span is set, so only these from..to blocks are tried, in order.
    static constexpr std::array organicBlocks{Span{u"<p class=g", u"<td valign=bottom nowrap>"},
                                              Span{u"<p class=g", u"<br clear=all><br>"},
                                              Span{u"<p class=g", u"</div><br clear=all>"}};
    // With weatherBox set, a first piece that passes isWeatherBox becomes a placeholder result,
    // and the loop goes on with the next piece.
    static constexpr OrganicMarkers organic{
        .blockBetween = {},
        .blocks = organicBlocks,
        .split = u"<p class=g",
        .missing = u"Unable to find regular google search results block...",
        .weatherBox = true};

    // Every quote is deleted from the link and "%3a" is left as it is. The fallback span starts at
    // "q=" and ends at the next quote.
    static constexpr AddressMarkers address{.link = {u"href=\"", u"\""},
                                            .dropQuotes = true,
                                            .colonEscape = ColonEscape::Kept,
                                            .fallback = {u"q=", u"\""}};
    // The open marker is a quote followed by ">", and its first match in the piece is used.
    static constexpr TitleMarkers title{.open = u"\">", .pdf = u"[PDF]"};
    // The first description span ends where the green address line starts, and the second span
    // covers a description set in a table cell.
    static constexpr std::array descriptions{
        Span{u"<br>", u"<br><font color=#008000"},
        Span{u"<td class=j><font size=-1>", u"<br><font color=#008000"}};

    // The date in the green address line, as in "www.site.com/ - 12k - Jan 5, 2004".
    static void readDate(QStringView piece, GoogleResultItem& result) {
        // Any "<span ... </span>" part inside the green line is deleted before the line is split
        // on '-'. The first part that holds a comma decides the result, and no later part is
        // looked at.
        QString line = between(piece, u"<font color=#008", u"</font>").toString();
        const QString span = between(line, u"<span", u"</span>").toString();
        if (!span.isEmpty())
            line.remove(span, Qt::CaseSensitive);
        for (QStringView part : QStringView(line).tokenize(u'-')) {
            if (!part.contains(u','))
                continue;
            // A part with a comma that also holds a dot is taken as not being a date, and
            // UpdatedDate is left alone. A date that is not recognized sets UpdatedDate to an
            // empty Date.
            if (!part.contains(u'.'))
                result.UpdatedDate = RecognizeDate(TrimSpaces(part)).value_or(Date{});
            return;
        }
    }
};

} // namespace

// All three lists are allocated here, so listOf finds them set when a parse begins.
GoogleSearchPage::GoogleSearchPage()
    : PageAds(std::make_shared<GooglePageAds>()), AdWords(std::make_shared<GoogleAdWords>()),
      Results(std::make_shared<GoogleResults>()) {}

bool GoogleSearchPage::ParseFromHTML(QString sHTML, const QString& /*sHost*/) {
    // run clears parseErrorDetails_ on success or sets it to the failure text, and every parse
    // starts by emptying the three lists.
    return SearchPageParse(GoogleEngine{}, *this).run(sHTML, parseErrorDetails_);
}

} // namespace pagesift
