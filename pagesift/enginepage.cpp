/*
 * Helpers that the SearchPageParse skeleton calls to cut marker-delimited text out of a results
 * page and to turn it into ad and result fields. The list helpers try their spans in order and
 * take the first one that gives something, and an empty span list gives an empty view or no count.
 * The read functions either name the first field they could not find as a Detected message, or put
 * in a placeholder text. pieceAt is the one function here that throws: it throws a ParseFault,
 * which SearchPageParse::run catches and reports as a run-time fault.
 */
#include "enginepage.h"

namespace pagesift::engine {

QStringView between(QStringView text, QStringView from, QStringView to) {
    return StringFromToView(text, from, to, false, false);
}

QStringView between(QStringView text, Span span) {
    return between(text, span.from, span.to);
}

QStringView fromTo(QStringView text, Span span) {
    return StringFromToView(text, span.from, span.to, true, false);
}

QStringView firstBetween(QStringView text, std::span<const Span> spans) {
    for (const Span& span : spans) {
        // An empty view counts as not found, so a span whose markers are present but enclose
        // nothing falls through to the next span.
        if (const QStringView found = between(text, span); !found.isEmpty())
            return found;
    }
    return {};
}

QStringView firstFromTo(QStringView text, std::span<const Span> spans) {
    for (const Span& span : spans) {
        if (const QStringView found = fromTo(text, span); !found.isEmpty())
            return found;
    }
    return {};
}

bool containsCaseless(QStringView text, QStringView marker) {
    return FindText(text, marker, 0, Qt::CaseInsensitive) >= 0;
}

QString trimmed(QStringView text) {
    return TrimSpaces(text).toString();
}

QString stripAndDecode(QStringView text) {
    return DecodeEntities(StripFormatTags(text.toString()));
}

QStringView pieceAt(const QList<QStringView>& pieces, qsizetype index) {
    // Only the upper bound is checked. The organic loop can skip a weather box and move j one past
    // the last piece, and this throw turns that case into a reported fault.
    if (index >= pieces.size())
        throw ParseFault{QString::fromUtf16(fault::kSubscriptOutOfRange)};
    return pieces[index];
}

std::optional<double> firstCount(QStringView page, std::span<const Span> spans) {
    for (const Span& span : spans) {
        // A span that is found but holds no count by CountTextValue's rule moves on to the next
        // span, just as a span that is missing does.
        if (std::optional<double> count = CountTextValue(between(page, span)))
            return count;
    }
    return std::nullopt;
}

Long resultPosition(qsizetype j, double startingResult) {
    // With startingResult 11 and j 3 the result is 3 + 11 - 1 = 13. With startingResult 1 or 0, j
    // is used unchanged.
    return startingResult > 1 ? ToLong(double(j) + startingResult - 1) : Long(j);
}

QString sponsoredTitle(QStringView title) {
    // Only a title that is exactly one space is replaced, and this happens before the tags are
    // stripped and the entities decoded.
    return stripAndDecode(title == u" " ? u"No Title" : title);
}

QString localLine(QStringView piece, QStringView urlLine) {
    // When urlLine is not found, urlLineAt is -1 and the <br> search starts at 0. The value 4
    // skips the "<br>" itself, and a <br> at index 0 is not accepted.
    const qsizetype urlLineAt = FindText(piece, urlLine, 0, Qt::CaseInsensitive);
    if (const qsizetype br = FindText(piece, u"<br>", urlLineAt + 1, Qt::CaseSensitive); br > 0)
        return trimmed(piece.sliced(br + 4));
    return {};
}

Detected readPageAdFields(QStringView piece, const PageAdMarkers& m, QString& destination,
                          QString& title, QString& urlLine, QString& text) {
    // The fields are read in order: destination with its fallback, then title, urlLine and text.
    // The first empty one ends the read, and the fields read before it keep their values in the
    // caller's item.
    destination = trimmed(between(piece, m.destination));
    if (destination.isEmpty())
        destination = trimmed(between(piece, m.destinationElse));
    if (destination.isEmpty())
        return QStringLiteral("Unable to parse page ad url!");
    title = StripFormatTags(trimmed(between(piece, m.title)));
    if (title.isEmpty())
        return QStringLiteral("Unable to parse page Ad Title!");
    urlLine = trimmed(between(piece, m.urlLine));
    if (urlLine.isEmpty())
        return QStringLiteral("Unable to parse page Ad Display URL!");
    text = DecodeEntities(StripFormatTags(trimmed(between(piece, m.text))));
    if (text.isEmpty())
        return QStringLiteral("Unable to parse page Ad Display Text!");
    return std::nullopt;
}

QString readAddress(QStringView piece, const AddressMarkers& m) {
    QString url = between(piece, m.link).toString();
    if (m.dropQuotes)
        url.remove(u'"');
    if (m.colonEscape != ColonEscape::Kept) {
        url.replace(QStringLiteral("%3a"), QStringLiteral(":"),
                    m.colonEscape == ColonEscape::ReplacedCaseless ? Qt::CaseInsensitive
                                                                   : Qt::CaseSensitive);
    }
    if (url.startsWith(u'/'))
        url = between(piece, u"q=", u"&e=").toString();
    if (url.isEmpty())
        url = between(piece, m.fallback).toString();
    return url;
}

QString readTitle(QStringView piece, const TitleMarkers& m) {
    // The link text runs from the engine's open marker to "</a>". When that gives nothing, the
    // text after a quote, a space and ">" is tried instead.
    QStringView title = between(piece, m.open, u"</a>");
    if (title.isEmpty())
        title = between(piece, u"\" >", u"</a>");
    QString text = StripFormatTags(title.toString());
    // The PDF label replaces only a title that is empty after stripping. The marker search starts
    // at index 1, so a marker at the very start of the piece does not count.
    if (text.isEmpty() && !m.pdf.isEmpty() && FindText(piece, m.pdf, 1, Qt::CaseInsensitive) >= 0)
        text = QStringLiteral("[PDF File]");
    return text;
}

QString readDescription(QStringView piece, std::span<const Span> spans) {
    QString text = StripFormatTags(firstBetween(piece, spans).toString());
    if (text.isEmpty())
        text = QStringLiteral("(No Description)");
    return text;
}

bool isWeatherBox(QStringView piece) {
    // Both tests must pass: "weather" anywhere in the piece in any case, and "<table" exactly,
    // searched from index 1.
    return FindText(piece, u"weather", 0, Qt::CaseInsensitive) >= 0 &&
           FindText(piece, u"<table", 1, Qt::CaseSensitive) >= 0;
}

} // namespace pagesift::engine
