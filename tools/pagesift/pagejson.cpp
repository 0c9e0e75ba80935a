/*
 * Writes JSON text by hand, so the members of each object come out in the order of its add calls.
 * Small helpers turn strings, numbers, booleans and dates into JSON values; Object joins
 * name/value pairs; the item overloads choose a layout by which fields an item type has; items
 * walks a list through its 1-based Count and Items. Each public ToJson lays out one page class and
 * is called by pagesift's main after the last parse.
 */
#include "pagejson.h"

#include <charconv>
#include <QStringList>

namespace pagejson {

namespace {

using pagesift::Date;
using pagesift::Long;

// Only quote, backslash and control characters are escaped; all other characters, non-ASCII ones
// included, are copied unchanged, and the caller encodes the result.
QString text(QStringView value) {
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

// The shortest form that reads back as the same double.
QString number(double value) {
    // 32 characters hold the shortest form of any double; whole values print without a point, e.g.
    // 12345 as "12345".
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString boolean(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString date(Date value) {
    // A default-constructed Date means no date and prints null; any other keeps only its date
    // part, e.g. "2005-05-12", and the time of day is dropped.
    if (value == Date{})
        return QStringLiteral("null");
    return text(value.ToDateTime().date().toString(Qt::ISODate));
}

// Members in the order they are added; each value is JSON already.
class Object {
public:
    // Names are not checked for duplicates: adding a name twice writes it twice.
    Object& add(QStringView name, const QString& json) {
        members_ << text(name) + u':' + json;
        return *this;
    }
    QString json() const { return u'{' + members_.join(u',') + u'}'; }

private:
    QStringList members_;
};

QString array(const QStringList& values) {
    return u'[' + values.join(u',') + u']';
}

template <typename Item>
requires requires(Item i) {
    i.URL;
}
// The overload for items with a URL, such as search results; UpdatedDate is written only when the
// item type has it.
QString item(const Item& i) {
    Object o;
    o.add(u"Title", text(i.Title)).add(u"Text", text(i.Text)).add(u"URL", text(i.URL));
    if constexpr (requires { i.UpdatedDate; })
        o.add(u"UpdatedDate", date(i.UpdatedDate));
    return o.add(u"Position", number(i.Position)).json();
}

template <typename Item>
requires requires(Item i) {
    i.URLLine;
    i.Text;
}
// The overload for items with URLLine and Text, such as page ads.
QString item(const Item& i) {
    return Object()
        .add(u"Title", text(i.Title))
        .add(u"Text", text(i.Text))
        .add(u"URLLine", text(i.URLLine))
        .add(u"DestinationURL", text(i.DestinationURL))
        .add(u"Position", number(i.Position))
        .json();
}

template <typename Item>
requires requires(Item i) {
    i.TextLine1;
}
// The overload for items with TextLine1: LocalInfo is written when the type has it, TextLine3
// otherwise, so each item carries exactly one of the two.
QString item(const Item& i) {
    Object o;
    o.add(u"Title", text(i.Title))
        .add(u"TextLine1", text(i.TextLine1))
        .add(u"TextLine2", text(i.TextLine2))
        .add(u"URLLine", text(i.URLLine))
        .add(u"DestinationURL", text(i.DestinationURL));
    if constexpr (requires { i.LocalInfo; })
        o.add(u"LocalInfo", text(i.LocalInfo));
    else
        o.add(u"TextLine3", text(i.TextLine3));
    return o.add(u"Position", number(i.Position)).json();
}

// Here DataDate goes through date(), so a default date prints null, while the Overture page's own
// DataDate is printed as plain text.
QString item(const pagesift::OvertureSuggestionItem& i) {
    return Object()
        .add(u"SearchCount", number(i.SearchCount))
        .add(u"Keyword", text(i.Keyword))
        .add(u"DataCenter", text(i.DataCenter))
        .add(u"DataDate", date(i.DataDate))
        .json();
}

QString item(const pagesift::GoogleCPCResultItem& i) {
    return Object()
        .add(u"Keyword", text(i.Keyword))
        .add(u"Clicks", number(i.Clicks))
        .add(u"CPC", number(i.CPC))
        .add(u"DataDate", date(i.DataDate))
        .json();
}

// Items 1 to Count; a list the caller took away is null.
template <typename List> QString items(const List* list) {
    // A null list pointer prints null, not an empty array.
    if (!list)
        return QStringLiteral("null");
    QStringList values;
    // Items are numbered from 1 to Count, both ends included; an entry that Items returns empty
    // prints null in its place, so later entries keep their positions.
    for (Long i = 1; i <= list->Count(); ++i) {
        const auto entry = list->Items(i);
        values << (entry ? item(*entry) : QStringLiteral("null"));
    }
    return array(values);
}

template <typename Page>
QString texts(const Page& page, QString (Page::*entry)(Long) const, Long count) {
    QStringList values;
    for (Long i = 1; i <= count; ++i)
        values << text((page.*entry)(i));
    return array(values);
}

template <typename Page> QString searchPage(const Page& page, bool ok) {
    Object o;
    o.add(u"ok", boolean(ok))
        .add(u"SearchTerm", text(page.SearchTerm))
        .add(u"TotalResults", number(page.TotalResults))
        .add(u"StartingResult", number(page.StartingResult))
        .add(u"PageAds", items(page.PageAds.get()));
    // Only pages that have an AdWords member print it, so the msn object includes AdWords and the
    // AltaVista one does not.
    if constexpr (requires { page.AdWords; })
        o.add(u"AdWords", items(page.AdWords.get()));
    return o.add(u"Results", items(page.Results.get()))
        .add(u"DataDate", date(page.DataDate))
        .add(u"ParseErrorDetails", text(page.ParseErrorDetails()))
        .json();
}

} // namespace

QString ToJson(const pagesift::GoogleSearchPage& page, bool ok) {
    return searchPage(page, ok);
}

QString ToJson(const pagesift::YahooSearchpage& page, bool ok) {
    return searchPage(page, ok);
}

QString ToJson(const pagesift::MSNSearchPage& page, bool ok) {
    return searchPage(page, ok);
}

QString ToJson(const pagesift::AltavistaSearchpage& page, bool ok) {
    return searchPage(page, ok);
}

QString ToJson(const pagesift::OvertureSuggestPage& page, bool ok) {
    return Object()
        .add(u"ok", boolean(ok))
        .add(u"OriginalSearchTerm", text(page.OriginalSearchTerm))
        .add(u"SuggestedTerms", items(page.SuggestedTerms().get()))
        .add(u"OriginalTermFound", boolean(page.OriginalTermFound))
        .add(u"OriginalTermSearches", number(page.OriginalTermSearches))
        .add(u"DataCenter", text(page.DataCenter))
        .add(u"DataDate", text(page.DataDate))
        .add(u"ParseErrorDetails", text(page.ParseErrorDetails()))
        .json();
}

QString ToJson(const pagesift::GoogleCPCResults& page, bool ok) {
    return Object()
        .add(u"ok", boolean(ok))
        .add(u"Items", items(&page))
        .add(u"Count", number(page.Count()))
        .add(u"ParseErrorDetails", text(page.ParseErrorDetails()))
        .json();
}

// sHTML is the caller's text after the last parse; the counts come from the page, and each list
// has that many entries.
QString ToJson(const pagesift::GoogleSandboxPage& page, bool ok, const QString& sHTML) {
    using Page = pagesift::GoogleSandboxPage;
    return Object()
        .add(u"ok", boolean(ok))
        .add(u"SpecificKeywordSuggestion",
             texts(page, &Page::SpecificKeywordSuggestion, page.SpecificKeywordCount()))
        .add(u"SimilarKeywordSuggestion",
             texts(page, &Page::SimilarKeywordSuggestion, page.SimilarKeywordCount()))
        .add(u"AdditionalKeywordSuggestion",
             texts(page, &Page::AdditionalKeywordSuggestion, page.AdditionalKeywordCount()))
        .add(u"SpecificKeywordCount", number(page.SpecificKeywordCount()))
        .add(u"SimilarKeywordCount", number(page.SimilarKeywordCount()))
        .add(u"AdditionalKeywordCount", number(page.AdditionalKeywordCount()))
        .add(u"sHTML", text(sHTML))
        .json();
}

QString ToJson(const pagesift::WebPageMeta& page, bool ok) {
    return Object()
        .add(u"ok", boolean(ok))
        .add(u"MetaKeyword",
             texts(page, &pagesift::WebPageMeta::MetaKeyword, page.MetaKeywordCount()))
        .add(u"MetaKeywordCount", number(page.MetaKeywordCount()))
        .json();
}

} // namespace pagejson
