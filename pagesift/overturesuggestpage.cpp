/*
 * Reads a keyword suggestion page into OvertureSuggestPage. After checking for
 * "/d/searchinventory", it takes the asked term and the data date, then walks the table twice:
 * first the shaded rows of the asked term, then the plain rows of suggestions, adding one item per
 * row. OvertureTable works in 1-based places. A missing marker throws IncompleteData, and a bad
 * length or date throws ParseFault; both are caught, so the page is logged and the reason kept.
 * The list is replaced before reading, so a failed parse keeps the rows read before the fault.
 */
#include "overturesuggestpage.h"

#include "conversions.h"
#include "failurelog.h"
#include "parsefault.h"
#include "textroutines.h"

#include <optional>

namespace pagesift {

namespace {

// The table is read at fixed distances from its cell markers; positions here count from
// 1, as those distances do, and 0 means not found.
const QString kShadedCell =
    QStringLiteral("<td><font face=\"verdana,sans-serif\" size=2 color=E8E8E8>&nbsp;"); // 62
// Each trailing count is its marker's length. The loops below add that count to a marker's place
// to reach the cell text, so a changed marker needs its count changed at every use.
const QString kPlainCell =
    QStringLiteral("<td><font face=\"verdana,sans-serif\" size=1>&nbsp;"); // 49
const QString kTermText =
    QStringLiteral("<font face=\"verdana,sans-serif\" size=1 color=#000000>"); // 53

class IncompleteData {};

class OvertureTable {
public:
    explicit OvertureTable(QStringView page) : page_(page) {}

    // from-1 and the +1 turn FindText's 0-based answer into this 1-based one: a marker at the
    // page's start gives 1, and a missing one turns -1 into 0.
    qsizetype find(QStringView marker, qsizetype from) const {
        return FindText(page_, marker, from - 1, Qt::CaseInsensitive) + 1;
    }

    // The end of a cell whose text starts at textStart; the search begins one character
    // later, so a cell is never empty.
    qsizetype cellEnd(qsizetype textStart, QStringView end) const {
        const qsizetype at = find(end, textStart + 1);
        // A found end lies at textStart+1 or later, so only the 0 of not found falls below
        // textStart.
        if (at < textStart)
            throw IncompleteData{};
        return at;
    }

    // The characters from first, length characters.
    QStringView mid(qsizetype first, qsizetype length) const {
        if (length < 0)
            throw ParseFault{QString::fromUtf16(fault::kInvalidCall)};
        return page_.sliced(first - 1, length);
    }

private:
    QStringView page_;
};

// The number of words of a term less one, as its pieces between spaces count them; the
// empty term has none at all and counts -1.
qsizetype wordCount(QStringView term) {
    return term.isEmpty() ? -1 : term.count(u' ');
}

const EngineLog& overtureLog() {
    static const EngineLog log{QStringLiteral("overtureparse.log"),
                               QStringLiteral("OvertureSuggestion ParseFromHTML Error -> ")};
    return log;
}

} // namespace

OvertureSuggestPage::OvertureSuggestPage()
    : suggestedTerms_(std::make_shared<OvertureSuggestions>()) {}

bool OvertureSuggestPage::ParseFromHTML(QString sHTML, const QString& sHost) {
    const QStringView page(sHTML);
    suggestedTerms_ = std::make_shared<OvertureSuggestions>();
    OvertureSuggestions& terms = *suggestedTerms_;
    const OvertureTable table(page);

    // The date is converted for each term. When DataDate does not convert, the first row throws a
    // Type mismatch fault and the whole page fails.
    auto addTerm = [&](QStringView keyword, Long count) {
        const std::optional<Date> date = ConvertDate(DataDate);
        if (!date)
            throw ParseFault{QString::fromUtf16(fault::kTypeMismatch)};
        terms.Add(std::make_shared<OvertureSuggestionItem>(
            OvertureSuggestionItem{.SearchCount = count,
                                   .Keyword = keyword.toString(),
                                   .DataCenter = sHost,
                                   .DataDate = *date}));
    };
    auto countOf = [](QStringView text) { return ToLong(ConvertNumber(text)); };

    QString detected;
    try {
        if (FindText(page, u"/d/searchinventory", 0, Qt::CaseSensitive) < 0) {
            detected = QStringLiteral("Page data does not appear to be contain overture suggestion "
                                      "data! - /d/searchinventory not found in HTML");
        } else {
            OriginalSearchTerm =
                StringFromToView(page, u"size=20 value=\"", u"\"", false, false).toString();
            const QStringView dateLine =
                StringFromToView(page, u"size=2 color=E8E8E8>", u"</", true, false);
            const QList<QStringView> dateWords = dateLine.split(u' ');
            if (!dateLine.isEmpty() && dateWords.size() >= 2)
                DataDate = dateWords[dateWords.size() - 2].toString() + u' ' + dateWords.last().toString();

            // The asked term's own row: a shaded count cell, then a shaded term cell.
            for (qsizetype s = table.find(kShadedCell, 1); s > 0;) {
                const qsizetype e = table.cellEnd(s + 62, u"</td>");
                const Long count = countOf(table.mid(s + 62, e - s - 62));
                const qsizetype a = table.find(kShadedCell, s + 63);
                // A count cell with no shaded cell after it makes the data incomplete.
                if (a <= 0)
                    throw IncompleteData{};
                const qsizetype b = table.cellEnd(a + 62, u"</td>");
                // The term is its cell text less four more characters than the marker length. A
                // cell of under four characters gives a negative length, and mid throws a
                // ParseFault.
                addTerm(table.mid(a + 62, b - a - 66), count);
                OriginalTermFound = true;
                // Each shaded pair overwrites these, so the last pair on the page wins.
                OriginalTermSearches = count;
                s = table.find(kShadedCell, a + 63);
            }

            // The suggestions: a plain count cell, then the term's link text.
            bool matched = false;
            for (qsizetype a = table.find(kPlainCell, 1); a > 0;) {
                const qsizetype e = table.cellEnd(a + 49, u"</td>");
                const Long count = countOf(table.mid(a + 49, e - a - 49));
                const qsizetype b = table.find(kTermText, a + 50);
                if (b <= 0)
                    throw IncompleteData{};
                const qsizetype c = table.cellEnd(b + 53, u"</a>");
                const QStringView keyword = table.mid(b + 53, c - b - 53);
                addTerm(keyword, count);
                const qsizetype words = wordCount(keyword);
                const qsizetype askedWords = wordCount(OriginalSearchTerm);
                // Example: asked "a b" gives askedWords 1. A first row "a b c" with count 50 has 2
                // words; while OriginalTermSearches is still 0, it sets that to 50 and sets
                // matched. A later row "a" with count 70 has 0 words and overwrites it with 70.
                // After the shaded pass sets a non-zero count, the second test never fires.
                if (matched && words < askedWords) {
                    OriginalTermFound = true;
                    OriginalTermSearches = count;
                }
                if (OriginalTermSearches == 0 && words >= askedWords) {
                    OriginalTermSearches = count;
                    OriginalTermFound = true;
                    matched = true;
                }
                a = table.find(kPlainCell, b + 54);
            }
            // Only a page read to its end clears the earlier reason.
            parseErrorDetails_.clear();
            return true;
        }
    } catch (const IncompleteData&) {
        detected = QStringLiteral("Incomplete Overture data!");
    } catch (const ParseFault& fault) {
        detected = overtureLog().faultPrefix + fault.description;
    }
    // Every failure reaches here, the missing marker included, so the page is written to the log
    // before the reason is kept.
    WriteParseLog(AppPathWithSlash() + overtureLog().logName, page);
    parseErrorDetails_ = detected;
    return false;
}

} // namespace pagesift
