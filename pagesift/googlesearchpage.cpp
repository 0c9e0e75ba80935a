#include "googlesearchpage.h"

#include "conversions.h"
#include "failurelog.h"
#include "parsefault.h"
#include "textroutines.h"

#include <optional>

namespace pagesift {

namespace {

// The message of a detected failure; none when the step succeeded.
using Detected = std::optional<QString>;

const EngineLog& googleLog() {
    static const EngineLog log{QStringLiteral("/googleparse.log"),
                               QStringLiteral("ParseGooglePage() Error -> ")};
    return log;
}

QStringView between(QStringView text, QStringView from, QStringView to) {
    return StringFromToView(text, from, to, false, false);
}

QStringView fromTo(QStringView text, QStringView from, QStringView to) {
    return StringFromToView(text, from, to, true, false);
}

// The first of the blocks that is not empty.
QStringView firstBlock(QStringView page, QStringView from,
                       std::initializer_list<QStringView> ends) {
    for (QStringView end : ends) {
        if (const QStringView block = fromTo(page, from, end); !block.isEmpty())
            return block;
    }
    return {};
}

QString trimmed(QStringView text) {
    return TrimSpaces(text).toString();
}

QString stripAndDecode(QStringView text) {
    return DecodeEntities(StripFormatTags(text.toString()));
}

template <typename List> List& listOf(const std::shared_ptr<List>& list) {
    if (!list)
        throw ParseFault{QString::fromUtf16(fault::kObjectNotSet)};
    return *list;
}

QStringView pieceAt(const QList<QStringView>& pieces, qsizetype index) {
    if (index >= pieces.size())
        throw ParseFault{QString::fromUtf16(fault::kSubscriptOutOfRange)};
    return pieces[index];
}

Detected readTopAd(QStringView piece, Long position, GooglePageAds& ads) {
    GooglePageAdItem ad;
    ad.DestinationURL = trimmed(between(piece, u"&adurl=", u" "));
    if (ad.DestinationURL.isEmpty())
        ad.DestinationURL = trimmed(between(piece, u"&q=", u" "));
    if (ad.DestinationURL.isEmpty())
        return QStringLiteral("Unable to parse page ad url!");
    ad.Title = StripFormatTags(trimmed(between(piece, u"=\"cs()\">", u"</a>")));
    if (ad.Title.isEmpty())
        return QStringLiteral("Unable to parse page Ad Title!");
    ad.URLLine = trimmed(between(piece, u"<span class=a>", u"</span>"));
    if (ad.URLLine.isEmpty())
        return QStringLiteral("Unable to parse page Ad Display URL!");
    ad.Text = DecodeEntities(StripFormatTags(trimmed(between(piece, u"</span>", u"</font>"))));
    if (ad.Text.isEmpty())
        return QStringLiteral("Unable to parse page Ad Display Text!");
    ad.Position = position;
    ads.Add(std::make_shared<GooglePageAdItem>(std::move(ad)));
    return std::nullopt;
}

Detected readTopAds(QStringView page, GooglePageAds& ads) {
    const QList<QStringView> pieces =
        page.split(u"<td id=tpa", Qt::KeepEmptyParts, Qt::CaseInsensitive);
    for (qsizetype k = 1; k < pieces.size(); ++k) {
        if (Detected failure = readTopAd(pieces[k], Long(k), ads))
            return failure;
    }
    return std::nullopt;
}

Detected readSponsoredLink(QStringView piece, Long position, bool isLast, GoogleAdWords& adWords) {
    GoogleAdWordItem link;
    QStringView destination = between(piece, u"adurl=", u" ");
    if (destination.isEmpty())
        destination = between(piece, u"q=", u"&");
    if (destination.isEmpty())
        destination = between(piece, u"q=", u" ");
    if (destination.isEmpty())
        return QStringLiteral("Unable to parse AdWord Destination URL");
    link.DestinationURL = destination.toString();
    link.Position = position;

    QStringView title = between(piece, u"\"cs()\">", u"</a>");
    if (title == u" ")
        title = u"No Title";
    link.Title = stripAndDecode(title);
    if (link.Title.isEmpty())
        return QStringLiteral("Unable to parse AdWord Title!");
    link.TextLine1 = stripAndDecode(between(piece, u"</a><br>", u"<br>"));
    if (link.TextLine1.isEmpty())
        return QStringLiteral("Unable to parse AdWord Line 1!");

    const QStringView cut =
        isLast ? between(piece, u"<br>", u"</td>") : between(piece, u"<br>", u"<br><br>");
    link.TextLine2 = stripAndDecode(between(cut, u"<br>", u"<br>"));
    if (link.TextLine2.isEmpty())
        return QStringLiteral("Unable to parse AdWord Line 2!");

    const QStringView urlLine = between(cut, u"<font class=a>", u"</font>");
    link.URLLine = stripAndDecode(urlLine);
    if (link.URLLine.isEmpty())
        return QStringLiteral("Unable to parse AdWord URL Line!");

    // The local line follows the first <br> after the display address began.
    const qsizetype urlLineAt = FindText(cut, urlLine, 0, Qt::CaseInsensitive);
    if (const qsizetype br = FindText(cut, u"<br>", urlLineAt + 1, Qt::CaseSensitive); br > 0)
        link.LocalInfo = trimmed(cut.sliced(br + 4));
    adWords.Add(std::make_shared<GoogleAdWordItem>(std::move(link)));
    return std::nullopt;
}

Detected readSponsoredLinks(QStringView page, GoogleAdWords& adWords) {
    const QStringView block =
        firstBlock(page, u"<a id=aw", {u"See your message here...</a>", u"<img width=1 height=1"});
    const QStringView links =
        block.isEmpty() ? fromTo(page, u"<a id=an", u"<img width=1 height=1") : block;
    const QList<QStringView> pieces = links.split(u"<a id");
    const qsizetype last = pieces.size() - 1;
    for (qsizetype k = 1; k <= last; ++k) {
        if (Detected failure = readSponsoredLink(pieces[k], Long(k), k == last, adWords))
            return failure;
    }
    return std::nullopt;
}

// The date the engine shows in the green address line, as in "www.site.com/ - 12k - Jan 5, 2004".
Date readUpdatedDate(QStringView piece) {
    QString line = between(piece, u"<font color=#008", u"</font>").toString();
    const QString span = between(line, u"<span", u"</span>").toString();
    if (!span.isEmpty())
        line.remove(span, Qt::CaseSensitive);
    for (QStringView part : QStringView(line).tokenize(u'-')) {
        if (!part.contains(u','))
            continue;
        if (part.contains(u'.'))
            return {};
        return RecognizeDate(TrimSpaces(part)).value_or(Date{});
    }
    return {};
}

// Results are numbered from the page's starting result when that is past 1.
Long resultPosition(qsizetype j, double startingResult) {
    return startingResult > 1 ? ToLong(double(j) + startingResult - 1) : Long(j);
}

Detected readResult(QStringView piece, qsizetype j, double startingResult, GoogleResults& results) {
    GoogleResultItem result;
    QString url = between(piece, u"href=\"", u"\"").toString();
    url.remove(u'"');
    if (url.startsWith(u'/'))
        url = between(piece, u"q=", u"&e=").toString();
    if (url.isEmpty())
        url = between(piece, u"q=", u"\"").toString();
    if (url.isEmpty())
        return QStringLiteral("Unable to Parse Regular Results URL!");
    result.URL = std::move(url);

    QStringView title = between(piece, u"\">", u"</a>");
    if (title.isEmpty())
        title = between(piece, u"\" >", u"</a>");
    result.Title = StripFormatTags(title.toString());
    if (result.Title.isEmpty() && FindText(piece, u"[PDF]", 1, Qt::CaseInsensitive) >= 0)
        result.Title = QStringLiteral("[PDF File]");
    if (result.Title.isEmpty())
        return QStringLiteral("Unable to parse regular results Title!");

    result.Position = resultPosition(j, startingResult);
    QStringView description = between(piece, u"<br>", u"<br><font color=#008000");
    if (description.isEmpty())
        description = between(piece, u"<td class=j><font size=-1>", u"<br><font color=#008000");
    result.Text = StripFormatTags(description.toString());
    if (result.Text.isEmpty())
        result.Text = QStringLiteral("(No Description)");
    result.UpdatedDate = readUpdatedDate(piece);
    results.Add(std::make_shared<GoogleResultItem>(std::move(result)));
    return std::nullopt;
}

bool isWeatherBox(QStringView piece) {
    return FindText(piece, u"weather", 0, Qt::CaseInsensitive) >= 0 &&
           FindText(piece, u"<table", 1, Qt::CaseSensitive) >= 0;
}

std::shared_ptr<GoogleResultItem> weatherReport() {
    return std::make_shared<GoogleResultItem>(
        GoogleResultItem{.Title = QStringLiteral("Local Weather Report"),
                         .Text = QStringLiteral("Local Weather Report"),
                         .URL = QStringLiteral("N/A"),
                         .UpdatedDate = {},
                         .Position = 1});
}

Detected readOrganicResults(QStringView page, double startingResult, GoogleResults& results) {
    const QStringView block =
        firstBlock(page, u"<p class=g",
                   {u"<td valign=bottom nowrap>", u"<br clear=all><br>", u"</div><br clear=all>"});
    const QList<QStringView> pieces = block.split(u"<p class=g");
    if (block.isEmpty() || pieces.size() < 2)
        return QStringLiteral("Unable to find regular google search results block...");
    const qsizetype last = pieces.size() - 1;
    for (qsizetype j = 1; j <= last; ++j) {
        if (j == 1 && isWeatherBox(pieces[j])) {
            results.Add(weatherReport());
            ++j;
        }
        if (Detected failure = readResult(pieceAt(pieces, j), j, startingResult, results))
            return failure;
    }
    return std::nullopt;
}

} // namespace

GoogleSearchPage::GoogleSearchPage()
    : PageAds(std::make_shared<GooglePageAds>()), AdWords(std::make_shared<GoogleAdWords>()),
      Results(std::make_shared<GoogleResults>()) {}

bool GoogleSearchPage::ParseFromHTML(QString sHTML, const QString& /*sHost*/) {
    const QStringView page(sHTML);
    auto parse = [&]() -> Detected {
        listOf(AdWords).RemoveAll();
        listOf(PageAds).RemoveAll();
        listOf(Results).RemoveAll();

        QString title = between(page, u"<title>", u"</title>").toString();
        title.remove(QStringLiteral(" - Google Search"), Qt::CaseSensitive);
        title = trimmed(title);
        if (title.isEmpty())
            return QStringLiteral("Unable to Parse <title> tag for search term!");
        SearchTerm = title;

        if (FindText(page, u"did not match any documents.", 0, Qt::CaseInsensitive) >= 0) {
            TotalResults = 0;
            return std::nullopt;
        }

        std::optional<double> total = CountTextValue(between(page, u"</b> of about <b>", u"</b>"));
        if (!total)
            total = CountTextValue(between(page, u"</b> of <b>", u"</b>"));
        if (!total)
            return QStringLiteral("Unable to Parse Total Results Count!");
        TotalResults = *total;

        const std::optional<double> start = CountTextValue(between(page, u"Results <b>", u"</b>"));
        if (!start)
            return QStringLiteral("Unable to parse starting result number!");
        StartingResult = *start;

        if (Detected failure = readTopAds(page, listOf(PageAds)))
            return failure;
        if (FindText(page, u"size=-1>Sponsored Links", 0, Qt::CaseInsensitive) >= 0) {
            if (Detected failure = readSponsoredLinks(page, listOf(AdWords)))
                return failure;
        }
        return readOrganicResults(page, StartingResult, listOf(Results));
    };

    Detected detected;
    std::optional<QString> faultDescription;
    try {
        detected = parse();
        if (!detected) {
            parseErrorDetails_.clear();
            return true;
        }
    } catch (const ParseFault& fault) {
        faultDescription = fault.description;
    }
    parseErrorDetails_ =
        FinishFailedParse(page, googleLog(), detected.value_or(QString()), faultDescription);
    return false;
}

} // namespace pagesift
