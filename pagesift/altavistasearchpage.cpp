#include "altavistasearchpage.h"

#include "enginepage.h"

#include <array>

namespace pagesift {

namespace {

using namespace engine;

// No sponsored links, no weather box, no dates; failures go to the Google log.
struct AltavistaEngine {
    using Page = AltavistaSearchpage;
    using PageAdItem = AltavistaPageAdItem;
    using ResultItem = AltavistaResultItem;

    static const EngineLog& log() {
        static const EngineLog log{QStringLiteral("/googleparse.log"),
                                   QStringLiteral("ParseGooglePage() Error -> ")};
        return log;
    }

    static constexpr QStringView titleNoise = u"AltaVista Search: ";
    static constexpr QStringView noMatch = u"we found 0 results";
    static constexpr std::array totals{Span{u"AltaVista found ", u" resul"},
                                       Span{u"</b> of <b>", u"</b>"}};

    // The page does not show where it starts: the caller says.
    std::optional<double> readStart(QStringView /*page*/) const { return startingResult; }

    static constexpr PageAdMarkers pageAds{.present = u"<a class=\"res\"",
                                           .block = {},
                                           .split = u"<a class=\"res\"",
                                           .destination = {u"yargs=", u"\""},
                                           .destinationElse = {u"&q=", u" "},
                                           .title = {u">", u"</a>"},
                                           .urlLine = {u"<span class=ngrn>", u"</span>"},
                                           .text = {u"<span class=s>", u"</span>"}};

    // The results are split over the whole page.
    static constexpr OrganicMarkers organic{
        .blockBetween = {},
        .blocks = {},
        .split = u"<a class='res'",
        .missing = u"Unable to find regular google search results block...",
        .weatherBox = false};

    static constexpr AddressMarkers address{.link = {u"/**", u"'"},
                                            .dropQuotes = false,
                                            .colonEscape = ColonEscape::ReplacedExact,
                                            .fallback = {u"q=", u"\""}};
    static constexpr TitleMarkers title{.open = u">", .pdf = {}};
    static constexpr std::array descriptions{Span{u"<span class=s>", u"</span>"}};

    Long startingResult;
};

} // namespace

AltavistaSearchpage::AltavistaSearchpage()
    : PageAds(std::make_shared<AltavistaPageAds>()), Results(std::make_shared<AltavistaResults>()) {
}

bool AltavistaSearchpage::ParseFromHTML(QString sHTML, Long lStartingResult) {
    return SearchPageParse(AltavistaEngine{lStartingResult}, *this).run(sHTML, parseErrorDetails_);
}

} // namespace pagesift
