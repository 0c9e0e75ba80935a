#pragma once

// The skeleton every engine results page is parsed with: title, no-match test, counts,
// top ads, sponsored links, the organic loop and the failure epilogue with its log. An
// engine is a type that gives its markers and the steps where it differs (see
// googlesearchpage.cpp for the model); internal to the library.

#include "conversions.h"
#include "failurelog.h"
#include "parsefault.h"
#include "textroutines.h"

#include <memory>
#include <optional>
#include <QList>
#include <QString>
#include <QStringView>
#include <span>

namespace pagesift::engine {

// The message of a detected failure; none when the step succeeded.
using Detected = std::optional<QString>;

// The text between two markers, or from the first one on to the second.
struct Span {
    QStringView from;
    QStringView to;
};

QStringView between(QStringView text, QStringView from, QStringView to);
QStringView between(QStringView text, Span span);
QStringView fromTo(QStringView text, Span span);
// The first of the spans that gives a text that is not empty.
QStringView firstBetween(QStringView text, std::span<const Span> spans);
QStringView firstFromTo(QStringView text, std::span<const Span> spans);

bool containsCaseless(QStringView text, QStringView marker);
QString trimmed(QStringView text);
QString stripAndDecode(QStringView text);

template <typename List> List& listOf(const std::shared_ptr<List>& list) {
    if (!list)
        throw ParseFault{QString::fromUtf16(fault::kObjectNotSet)};
    return *list;
}

QStringView pieceAt(const QList<QStringView>& pieces, qsizetype index);

// The first count the spans give, by the count-text rule.
std::optional<double> firstCount(QStringView page, std::span<const Span> spans);

// Results are numbered from the page's starting result when that is past 1.
Long resultPosition(qsizetype j, double startingResult);

// A sponsored link's title: a single space stands for "No Title".
QString sponsoredTitle(QStringView title);

// The trimmed text after the first <br> that follows where the display address began.
QString localLine(QStringView piece, QStringView urlLine);

// Top ads: where they are and where each field of an ad is.
struct PageAdMarkers {
    QStringView present;  // the page shows ads when it holds this (ci)
    Span block;           // the ads' part of the page; the whole page when from is empty
    QStringView split;    // one ad follows each of these (ci)
    Span destination;     // the advertiser's address,
    Span destinationElse; // or else this one
    Span title;
    Span urlLine;
    Span text;
};

Detected readPageAdFields(QStringView piece, const PageAdMarkers& m, QString& destination,
                          QString& title, QString& urlLine, QString& text);

// Sponsored links: where their block is and what each one begins with (cs).
struct SponsoredMarkers {
    QStringView present; // ci
    std::span<const Span> blocks;
    QStringView split;
};

// The organic results: their block (the whole page when there is none) and the pieces.
struct OrganicMarkers {
    Span blockBetween;            // tried first, read without its start marker (when set)
    std::span<const Span> blocks; // then these, from..to, the start marker included
    QStringView split;            // cs
    QStringView missing;          // the message when there is no result piece
    bool weatherBox;              // the engine shows a weather box as its first result
};

// Where an organic result's address is.
enum class ColonEscape { Kept, ReplacedCaseless, ReplacedExact };
struct AddressMarkers {
    Span link;
    bool dropQuotes;         // every double quote deleted from the link
    ColonEscape colonEscape; // "%3a" back to ":"
    Span fallback;           // where to look when the link gives nothing
};

QString readAddress(QStringView piece, const AddressMarkers& m);

// The link text; the PDF marker, when the engine has one, names an untitled document.
struct TitleMarkers {
    QStringView open;
    QStringView pdf;
};

QString readTitle(QStringView piece, const TitleMarkers& m);
QString readDescription(QStringView piece, std::span<const Span> spans);
bool isWeatherBox(QStringView piece);

// The page's counts and lists as the skeleton fills them. Engine is a type with:
//   using Page, PageAdItem, ResultItem (and AdWordItem when the page has AdWords);
//   static const EngineLog& log(); titleNoise, noMatch, totals, pageAds, organic,
//   address, title, descriptions;
//   std::optional<double> readStart(QStringView page) const;
//   sponsored and Detected readSponsoredLink(piece, position, isLast, list) when it
//   has sponsored links; void readDate(piece, item) when its results are dated.
template <typename Engine> class SearchPageParse {
public:
    using Page = typename Engine::Page;

    SearchPageParse(const Engine& engine, Page& page) : engine_(engine), page_(page) {}

    // ParseFromHTML: true when the page was understood to the end; the text for
    // ParseErrorDetails goes to details.
    bool run(QStringView html, QString& details) {
        Detected detected;
        std::optional<QString> faultDescription;
        try {
            detected = parse(html);
            if (!detected) {
                details.clear();
                return true;
            }
        } catch (const ParseFault& fault) {
            faultDescription = fault.description;
        }
        details =
            FinishFailedParse(html, Engine::log(), detected.value_or(QString()), faultDescription);
        return false;
    }

private:
    static constexpr bool kHasAdWords = requires(Page & p) { p.AdWords; };

    Detected parse(QStringView page) {
        if constexpr (kHasAdWords)
            listOf(page_.AdWords).RemoveAll();
        listOf(page_.PageAds).RemoveAll();
        listOf(page_.Results).RemoveAll();

        QString title = between(page, u"<title>", u"</title>").toString();
        title.remove(Engine::titleNoise.toString(), Qt::CaseSensitive);
        title = trimmed(title);
        if (title.isEmpty())
            return QStringLiteral("Unable to Parse <title> tag for search term!");
        page_.SearchTerm = title;

        if (containsCaseless(page, Engine::noMatch)) {
            page_.TotalResults = 0;
            return std::nullopt;
        }

        const std::optional<double> total = firstCount(page, Engine::totals);
        if (!total)
            return QStringLiteral("Unable to Parse Total Results Count!");
        page_.TotalResults = *total;

        const std::optional<double> start = engine_.readStart(page);
        if (!start)
            return QStringLiteral("Unable to parse starting result number!");
        page_.StartingResult = *start;

        if (Detected failure = readPageAds(page))
            return failure;
        if constexpr (kHasAdWords) {
            if (Detected failure = readSponsoredLinks(page))
                return failure;
        }
        return readOrganicResults(page);
    }

    Detected readPageAds(QStringView page) {
        const PageAdMarkers& m = Engine::pageAds;
        if (!containsCaseless(page, m.present))
            return std::nullopt;
        const QStringView block = m.block.from.isEmpty() ? page : between(page, m.block);
        const QList<QStringView> pieces = SplitText(block, m.split, Qt::CaseInsensitive);
        auto& ads = listOf(page_.PageAds);
        for (qsizetype k = 1; k < pieces.size(); ++k) {
            typename Engine::PageAdItem ad;
            if (Detected failure = readPageAdFields(pieces[k], m, ad.DestinationURL, ad.Title,
                                                    ad.URLLine, ad.Text))
                return failure;
            ad.Position = Long(k);
            ads.Add(std::make_shared<typename Engine::PageAdItem>(std::move(ad)));
        }
        return std::nullopt;
    }

    Detected readSponsoredLinks(QStringView page) {
        const SponsoredMarkers& m = Engine::sponsored;
        if (!containsCaseless(page, m.present))
            return std::nullopt;
        const QList<QStringView> pieces =
            SplitText(firstFromTo(page, m.blocks), m.split, Qt::CaseSensitive);
        auto& adWords = listOf(page_.AdWords);
        const qsizetype last = pieces.size() - 1;
        for (qsizetype k = 1; k <= last; ++k) {
            if (Detected failure =
                    Engine::readSponsoredLink(pieces[k], Long(k), k == last, adWords))
                return failure;
        }
        return std::nullopt;
    }

    Detected readOrganicResults(QStringView page) {
        const OrganicMarkers& m = Engine::organic;
        QStringView block;
        if (!m.blockBetween.from.isEmpty())
            block = between(page, m.blockBetween);
        if (block.isEmpty())
            block = m.blocks.empty() ? page : firstFromTo(page, m.blocks);
        const QList<QStringView> pieces = SplitText(block, m.split, Qt::CaseSensitive);
        if (block.isEmpty() || pieces.size() < 2)
            return m.missing.toString();
        auto& results = listOf(page_.Results);
        const qsizetype last = pieces.size() - 1;
        for (qsizetype j = 1; j <= last; ++j) {
            if (m.weatherBox && j == 1 && isWeatherBox(pieces[j])) {
                results.Add(weatherReport());
                ++j;
            }
            if (Detected failure = readResult(pieceAt(pieces, j), j, results))
                return failure;
        }
        return std::nullopt;
    }

    template <typename List> Detected readResult(QStringView piece, qsizetype j, List& results) {
        typename Engine::ResultItem result;
        result.URL = readAddress(piece, Engine::address);
        if (result.URL.isEmpty())
            return QStringLiteral("Unable to Parse Regular Results URL!");
        result.Title = readTitle(piece, Engine::title);
        if (result.Title.isEmpty())
            return QStringLiteral("Unable to parse regular results Title!");
        result.Position = resultPosition(j, page_.StartingResult);
        result.Text = readDescription(piece, Engine::descriptions);
        if constexpr (requires(typename Engine::ResultItem & r) { Engine::readDate(piece, r); })
            Engine::readDate(piece, result);
        results.Add(std::make_shared<typename Engine::ResultItem>(std::move(result)));
        return std::nullopt;
    }

    static std::shared_ptr<typename Engine::ResultItem> weatherReport() {
        auto item = std::make_shared<typename Engine::ResultItem>();
        item->Title = QStringLiteral("Local Weather Report");
        item->Text = QStringLiteral("Local Weather Report");
        item->URL = QStringLiteral("N/A");
        item->Position = 1;
        return item;
    }

    const Engine& engine_;
    Page& page_;
};

} // namespace pagesift::engine
