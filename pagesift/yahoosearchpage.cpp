#include "yahoosearchpage.h"

#include "enginepage.h"

#include <array>

namespace pagesift {

namespace {

using namespace engine;

struct YahooEngine {
    using Page = YahooSearchpage;
    using PageAdItem = YahooPageAdItem;
    using ResultItem = YahooResultItem;

    static const EngineLog& log() {
        static const EngineLog log{QStringLiteral("/yahooparse.log"),
                                   QStringLiteral("ParseyahooPage() Error -> ")};
        return log;
    }

    static constexpr QStringView titleNoise = u" - Yahoo! Search Results";
    static constexpr QStringView noMatch = u"We did not find results for";
    static constexpr std::array totals{Span{u"</strong> of about <strong>", u"</strong>"}};

    static std::optional<double> readStart(QStringView page) {
        return CountTextValue(between(page, u"Results <strong>", u" -"));
    }

    static constexpr PageAdMarkers pageAds{.present = u"<div class=yschspns>",
                                           .block = {u"<div class=yschspns>", u"<div id=yschiy>"},
                                           .split = u"<li",
                                           .destination = {u"yargs=", u"\""},
                                           .destinationElse = {u"/**", u"\""},
                                           .title = {u"\">", u"</a>"},
                                           .urlLine = {u"<em>", u"</em>"},
                                           .text = {u"</a>\n", u"<em>"}};

    static constexpr std::array sponsoredBlocks{Span{u"<div id=yschsec>", u"<li class=yschprom>"},
                                                Span{u"<a id=aw", u"See your message here..."}};
    static constexpr SponsoredMarkers sponsored{
        .present = u"<div id=yschsec>", .blocks = sponsoredBlocks, .split = u"<li>"};

    // A sponsored link has no second or third text line here.
    static Detected readSponsoredLink(QStringView piece, Long position, bool /*isLast*/,
                                      YahooAdWords& adWords) {
        YahooAdWordItem link;
        link.DestinationURL = between(piece, u"yargs=", u"\">").toString();
        if (link.DestinationURL.isEmpty())
            link.DestinationURL = StripFormatTags(between(piece, u"</div>", u"</li>").toString());
        if (link.DestinationURL.isEmpty())
            return QStringLiteral("Unable to parse yahoo AdWord Destination URL");
        link.Position = position;
        link.Title = sponsoredTitle(between(piece, u"\">", u"</a>"));
        if (link.Title.isEmpty())
            return QStringLiteral("Unable to parse yahoo AdWord Title!");
        link.TextLine1 = stripAndDecode(between(piece, u"<div>", u"</div>"));
        if (link.TextLine1.isEmpty())
            return QStringLiteral("Unable to parse yahoo AdWord Line 1!");
        link.URLLine = stripAndDecode(between(piece, u"<em>", u"</em>"));
        if (link.URLLine.isEmpty())
            return QStringLiteral("Unable to parse yahoo AdWord URL Line!");
        adWords.Add(std::make_shared<YahooAdWordItem>(std::move(link)));
        return std::nullopt;
    }

    static constexpr std::array organicBlocks{Span{u"<div id=yschweb>", u"<div class=yschspns>"},
                                              Span{u"WEB RESULTS", u"<div id=yschpg>"}};
    static constexpr OrganicMarkers organic{
        .blockBetween = {},
        .blocks = organicBlocks,
        .split = u"<li>",
        .missing = u"Unable to find regular yahoo search results block...",
        .weatherBox = true};

    static constexpr AddressMarkers address{.link = {u"/**", u"\""},
                                            .dropQuotes = true,
                                            .colonEscape = ColonEscape::ReplacedCaseless,
                                            .fallback = {u"q=", u"\""}};
    static constexpr TitleMarkers title{.open = u"\">", .pdf = u"(PDF)"};
    static constexpr std::array descriptions{Span{u"<div class=yschabstr>", u"</div>"}};
};

} // namespace

YahooSearchpage::YahooSearchpage()
    : PageAds(std::make_shared<YahooPageAds>()), AdWords(std::make_shared<YahooAdWords>()),
      Results(std::make_shared<YahooResults>()) {}

bool YahooSearchpage::ParseFromHTML(QString sHTML, const QString& /*sHost*/) {
    return SearchPageParse(YahooEngine{}, *this).run(sHTML, parseErrorDetails_);
}

} // namespace pagesift
