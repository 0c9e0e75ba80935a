/*
 * Teaches the shared engine page parser to read an MSN result page. MSNEngine bundles static
 * parts: the log names, the texts that bound each part of the page, and readers for the starting
 * result, each sponsored link and each result's date. ParseFromHTML hands a fresh MSNEngine and
 * the page to SearchPageParse. The date reader splits a result into list entries and strips
 * closing list tags before conversion, copying only when a tag sits mid-entry.
 */
#include "msnsearchpage.h"

#include "enginepage.h"

#include <array>

namespace pagesift {

namespace {

using namespace engine;

struct MSNEngine {
    using Page = MSNSearchPage;
    using PageAdItem = MSNPageAdItem;
    using ResultItem = MSNResultItem;

    // A function-local static, so the names are built once, on the first call, and shared by every
    // parse.
    static const EngineLog& log() {
        static const EngineLog log{QStringLiteral("/MSNparse.log"),
                                   QStringLiteral("ParseMSNPage() Error -> ")};
        return log;
    }

    static constexpr QStringView titleNoise = u"MSN Search: ";
    static constexpr QStringView noMatch = u"We couldn't find any results containing";
    static constexpr std::array totals{Span{u"of ", u" results"}};

    // The first page says so; later ones give their start in the next-page links.
    static std::optional<double> readStart(QStringView page) {
        // Only the first page is recognised by its own text; on any other page, the text between
        // "first=" and the following "&" goes to CountTextValue, and its result is returned as is.
        if (FindText(page, u"<h5>Page 1 of", 0, Qt::CaseSensitive) >= 0)
            return 1;
        return CountTextValue(between(page, u"first=", u"&"));
    }

    static constexpr PageAdMarkers pageAds{.present = u"class=\"first\">",
                                           .block = {u"class=\"first\"", u"class=\"flank\""},
                                           .split = u"<h3>",
                                           .destination = {u"yargs%3d", u"\">"},
                                           .destinationElse = {u"%26yargs%3d", u"\">"},
                                           .title = {u"\">", u"</a>"},
                                           .urlLine = {u"<span> - ", u"</span>"},
                                           .text = {u"</span></h3><p>", u"</p></li>"}};

    static constexpr std::array sponsoredBlocks{
        Span{u"<div id=\"ads_rightC\"><h2>SPONSORED SITES</h2><ul><li class=\"first\"><h3>",
             u"See your message here...</a>"},
        Span{u"<div id=\"ads_rightC\">", u"See your message here...</a>"}};
    static constexpr SponsoredMarkers sponsored{
        .present = u"<div id=\"ads_rightC\">", .blocks = sponsoredBlocks, .split = u"<h3>"};

    // A sponsored site has no second text line here; the piece is read whole.
    static Detected readSponsoredLink(QStringView piece, Long position, bool /*isLast*/,
                                      MSNAdWords& adWords) {
        MSNAdWordItem link;
        link.DestinationURL =
            firstBetween(piece, std::array{Span{u"yargs%3d", u"\">"}, Span{u"%26yargs%3d", u"\">"}})
                .toString();
        // Fields are read in order, and the first one that comes out empty ends the link with its
        // message, so nothing is added; LocalInfo alone may stay empty.
        if (link.DestinationURL.isEmpty())
            return QStringLiteral("Unable to parse AdWord Destination URL");
        link.Position = position;
        link.Title = sponsoredTitle(between(piece, u"\">", u"</a>"));
        if (link.Title.isEmpty())
            return QStringLiteral("Unable to parse AdWord Title!");
        link.TextLine1 = stripAndDecode(between(piece, u"</h3><p class=\"first\">", u"</p><p>"));
        if (link.TextLine1.isEmpty())
            return QStringLiteral("Unable to parse AdWord Line 1!");
        // Kept as the raw view, not only as cleaned text, because localLine is given it along with
        // the piece.
        const QStringView urlLine = between(piece, u"</p><p>", u"</p>");
        link.URLLine = stripAndDecode(urlLine);
        if (link.URLLine.isEmpty())
            return QStringLiteral("Unable to parse AdWord URL Line!");
        link.LocalInfo = localLine(piece, urlLine);
        adWords.Add(std::make_shared<MSNAdWordItem>(std::move(link)));
        return std::nullopt;
    }

    static constexpr std::array organicBlocks{Span{u"class=\"flank\">", u"id=\"ads_rightC\">"}};
    static constexpr OrganicMarkers organic{
        .blockBetween = {u"<div id=\"results", u"</div>"},
        .blocks = organicBlocks,
        .split = u"<h3>",
        .missing = u"Unable to find regular MSN search results block...",
        .weatherBox = false};

    static constexpr AddressMarkers address{.link = {u"href=\"", u"\""},
                                            .dropQuotes = true,
                                            .colonEscape = ColonEscape::Kept,
                                            .fallback = {u"<a href=", u"\""}};
    static constexpr TitleMarkers title{.open = u"\">", .pdf = u"[PDF]"};
    static constexpr std::array descriptions{Span{u"</h3><p>", u"</p><ul>"}};

    // The first list entry with a "/" that reads as a date, as in "<li>5/12/2005</li>";
    // entries such as a page address with slashes are passed over.
    static void readDate(QStringView piece, MSNResultItem& result) {
        constexpr QStringView separator = u"<li>";
        QString storage;
        // Walks the entries between "<li>" separators without building a list. The text before the
        // first separator is an entry too, and start turns -1 after the last entry, so the loop
        // ends.
        for (qsizetype start = 0; start >= 0;) {
            const qsizetype end = FindText(piece, separator, start, Qt::CaseSensitive);
            const QStringView entry =
                end < 0 ? piece.sliced(start) : piece.sliced(start, end - start);
            start = end < 0 ? -1 : end + separator.size();
            if (!entry.contains(u'/'))
                continue;
            // Example: from "A/B/C</li></ul>" the tags are cut, giving "A/B/C" for ConvertDate.
            // storage is declared here because the returned view may point into it.
            if (const std::optional<Date> date = ConvertDate(withoutListTags(entry, storage))) {
                result.UpdatedDate = *date;
                return;
            }
        }
    }

    // The entry with every "</li>" and then every "</ul>" taken out. Copied into storage
    // only when a tag stands before other text: tags that only close the entry, the usual
    // case, are cut off.
    static QStringView withoutListTags(QStringView entry, QString& storage) {
        const qsizetype first = firstListTag(entry);
        if (first < 0)
            return entry;
        // In "A/B</li></ul>" the first tag is at 3 and the tail holds only tags, so "A/B" comes
        // back uncopied; in "A</li>/B" the tail holds other text, so the copy becomes "A/B".
        if (onlyListTags(entry.sliced(first)))
            return entry.first(first);
        storage = entry.toString();
        storage.remove(QLatin1StringView("</li>"), Qt::CaseSensitive);
        storage.remove(QLatin1StringView("</ul>"), Qt::CaseSensitive);
        return storage;
    }

    // Matches exactly "</li>" or "</ul>", in lower case, at the start of text; the size test keeps
    // the indexing inside it.
    static bool isListTag(QStringView text) {
        return text.size() >= 5 && text[0] == u'<' && text[1] == u'/' && text[4] == u'>' &&
               ((text[2] == u'l' && text[3] == u'i') || (text[2] == u'u' && text[3] == u'l'));
    }

    static qsizetype firstListTag(QStringView entry) {
        // Jumps between "</" places, so other closing tags such as "</a>" are passed over.
        for (qsizetype at = FindText(entry, u"</", 0, Qt::CaseSensitive); at >= 0;
             at = FindText(entry, u"</", at + 2, Qt::CaseSensitive)) {
            if (isListTag(entry.sliced(at)))
                return at;
        }
        return -1;
    }

    static bool onlyListTags(QStringView tail) {
        // Steps one tag width at a time. A leftover that is not a whole list tag fails isListTag,
        // so only a tail made wholly of list tags passes.
        for (; !tail.isEmpty(); tail = tail.sliced(5)) {
            if (!isListTag(tail))
                return false;
        }
        return true;
    }
};

} // namespace

// Every list exists from construction, so the lists can be used before any parse.
MSNSearchPage::MSNSearchPage()
    : PageAds(std::make_shared<MSNPageAds>()), AdWords(std::make_shared<MSNAdWords>()),
      Results(std::make_shared<MSNResults>()) {}

// sHost plays no part in reading this engine's pages; run is given parseErrorDetails_ to fill.
bool MSNSearchPage::ParseFromHTML(QString sHTML, const QString& /*sHost*/) {
    return SearchPageParse(MSNEngine{}, *this).run(sHTML, parseErrorDetails_);
}

} // namespace pagesift
