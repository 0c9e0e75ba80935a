#include "links/anchors.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <vector>

using namespace links;

namespace {

using Texts = std::vector<QString>;

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

Texts texts(std::initializer_list<const char16_t*> list) {
    Texts result;
    for (const char16_t* s : list)
        result.push_back(text(s));
    return result;
}

// What the visitor is handed, one "href | tag | element" line per visit.
Texts visitsOf(const QString& page, void (*walk)(QStringView, const AnchorVisitor&)) {
    Texts visits;
    walk(page, [&visits](const QString& href, QStringView tag, QStringView element) {
        visits.push_back(QStringList{href, tag.toString(), element.toString()}.join(u" | "));
        return ScanStep::Continue;
    });
    return visits;
}

Texts hrefsOf(const QString& page, void (*walk)(QStringView, const AnchorVisitor&)) {
    Texts hrefs;
    walk(page, [&hrefs](const QString& href, QStringView, QStringView) {
        hrefs.push_back(href);
        return ScanStep::Continue;
    });
    return hrefs;
}

struct TagEndCase {
    const char* name;
    const char16_t* text;
    qsizetype expected;
};

void PrintTo(const TagEndCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkFindTagEnd : public testing::TestWithParam<TagEndCase> {};

TEST_P(LinkFindTagEnd, CountsThroughTheFirstCloseOutsideDoubleQuotes) {
    const TagEndCase& c = GetParam();
    EXPECT_EQ(FindTagEnd(text(c.text)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkFindTagEnd,
    testing::Values(TagEndCase{"closedTag", u"<a href=\"x\">text</a>", 12},
                    TagEndCase{"closeInDoubleQuotesSkipped", u"<a title=\"1>2\" href=x>t", 22},
                    TagEndCase{"singleQuotesDoNotProtect", u"<a title='1>2' href=x>t", 12},
                    TagEndCase{"unclosedRunsToTheEnd", u"<a href=x more text", 19},
                    TagEndCase{"unclosedQuoteRunsToTheEnd", u"<a href=\"x>text</a>", 19},
                    TagEndCase{"emptyText", u"", 0}));

struct HrefCase {
    const char* name;
    const char16_t* tag;
    const char16_t* expected;
};

void PrintTo(const HrefCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkGetHref : public testing::TestWithParam<HrefCase> {};

TEST_P(LinkGetHref, ReadsTheValueAsWritten) {
    const HrefCase& c = GetParam();
    EXPECT_EQ(GetHref(text(c.tag)), text(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkGetHref,
    testing::Values(
        HrefCase{"doubleQuoted", u"<a href=\"page.html\">", u"page.html"},
        HrefCase{"doubleQuotedWithBlanksInside", u"<a href=\"my page.html\">", u"my page.html"},
        HrefCase{"unquotedEndsAtClose", u"<a href=page.html>", u"page.html"},
        HrefCase{"unquotedEndsAtSpace", u"<a href=page.html target=_top>", u"page.html"},
        HrefCase{"unquotedEndsAtTab", u"<a href=page.html\ttarget=_top>", u"page.html"},
        HrefCase{"unquotedEndsAtLineFeed", u"<a href=page.html\ntarget=_top>", u"page.html"},
        HrefCase{"unquotedEndsAtCarriageReturn", u"<a href=page.html\rtarget=_top>", u"page.html"},
        HrefCase{"blanksAfterEquals", u"<a href= \t\r\n\"page.html\">", u"page.html"},
        HrefCase{"blanksBeforeEquals", u"<a href =page.html>", u"page.html"},
        HrefCase{"singleQuotesKept", u"<a href='page.html'>", u"'page.html'"},
        HrefCase{"nameInAnyCaseValueCaseKept", u"<A HREF=\"Page.HTML\">", u"Page.HTML"},
        HrefCase{"fragmentKept", u"<a href=\"page.html#top\">", u"page.html#top"},
        HrefCase{"firstHrefWinsEvenInsideLongerName", u"<a data-href=\"one\" href=\"two\">",
                 u"one"},
        HrefCase{"nohrefOnArea", u"<area nohref href=\"map.html\">", u""},
        HrefCase{"nohrefAnywhereInAnyCase", u"<a href=\"NoHref.html\">", u""},
        HrefCase{"noHref", u"<a name=\"top\">", u""},
        HrefCase{"hrefAtTheFirstCharacter", u"href=page.html>", u""},
        HrefCase{"hrefAtTheSecondCharacter", u"<href=page.html>", u"page.html"},
        HrefCase{"noEquals", u"<a href>", u""},
        HrefCase{"equalsOfTheNextAttribute", u"<a href title=\"t\">", u"t"},
        HrefCase{"emptyQuotes", u"<a href=\"\">", u""},
        HrefCase{"onlyBlanksBeforeTheLastCharacter", u"<a href=  x", u""},
        HrefCase{"singleCharacterValueAtTheEnd", u"<a href=x", u""},
        HrefCase{"twoCharacterValueAtTheEnd", u"<a href=xy", u"xy"},
        HrefCase{"valueOfOnlyClose", u"<a href=>", u""},
        HrefCase{"unclosedDoubleQuoteGivesTheRest", u"<a href=\"page.html>more", u"page.html>more"},
        HrefCase{"unclosedDoubleQuoteAtTheEnd", u"<a href=\"x", u"x"}));

struct ScanCase {
    const char* name;
    const char16_t* page;
    Texts expected;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

// Which hrefs reach the visitor, in which order.
class LinkScanAnchorsHrefs : public testing::TestWithParam<ScanCase> {};

TEST_P(LinkScanAnchorsHrefs, VisitsTheWebLinksInPageOrder) {
    const ScanCase& c = GetParam();
    EXPECT_EQ(hrefsOf(text(c.page), ScanAnchors), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkScanAnchorsHrefs,
    testing::Values(
        ScanCase{"pageOrderAnyTagCase",
                 u"<p>x</p><a href=\"one.html\">1</a><A HREF=two.html>2</A><a href='three'>3</a>",
                 texts({u"one.html", u"two.html", u"'three'"})},
        ScanCase{"areaAndOtherTagsStartingWithA",
                 u"<map><area shape=rect href=map.html></map><abbr href=abbr.html>x</abbr>"
                 u"<address>no link</address>",
                 texts({u"map.html", u"abbr.html"})},
        ScanCase{"withoutHrefOrWithNohrefNothing",
                 u"<p><a name=top>x</a><area nohref href=map.html><a href=\"\">y</a>", texts({})},
        ScanCase{"fragmentCutOrDropped",
                 u"<p><a href=\"page.html#top\">1</a><a href=\"#top\">2</a><a href=#>3</a>"
                 u"<a href=\"b.html#x#y\">4</a>",
                 texts({u"page.html", u"b.html"})},
        ScanCase{"otherSchemesInAnyCaseDropped",
                 u"<p><a href=\"MAILTO:me@x.y\">1</a><a href=Ftp://x.y>2</a>"
                 u"<a href=\"javascript:go()\">3</a><a href=\"JavaScript:go()\">4</a>"
                 u"<a href=telnet:x.y>5</a><a href=GOPHER:x.y>6</a><a href=news:x.y>7</a>"
                 u"<a href=mailto.html>8</a><a href=\"HTTP://x.y/\">9</a>",
                 texts({u"news:x.y", u"mailto.html", u"HTTP://x.y/"})},
        ScanCase{"anchorAtTheFirstCharacterPassedOver",
                 u"<a href=first.html>1</a><a href=second.html>2</a>", texts({u"second.html"})},
        ScanCase{"onlyAnAnchorAtTheFirstCharacter", u"<a href=first.html>1</a>", texts({})},
        ScanCase{"searchGoesOnInsideThePassedOverTag",
                 u"<a href=outer.html title=\"<a href=inner.html>\">x</a>", texts({u"inner.html"})},
        ScanCase{"searchResumesAfterTheTag",
                 u"x<a href=outer.html title=\"<a href=inner.html>\">x</a>",
                 texts({u"outer.html"})},
        ScanCase{"unclosedTagAtTheEnd", u"x<a href=b.html>b</a><a href=\"c.html\"",
                 texts({u"b.html", u"c.html"})},
        ScanCase{"unclosedDoubleQuoteSwallowsTheRest",
                 u"x<a href=\"b.html>b</a><a href=c.html>c</a>",
                 texts({u"b.html>b</a><a href=c.html>c</a>"})},
        ScanCase{"emptyPage", u"", texts({})}));

// The tag and element texts handed with each href.
class LinkScanAnchorsTexts : public testing::TestWithParam<ScanCase> {};

TEST_P(LinkScanAnchorsTexts, HandsTheTagAndElementText) {
    const ScanCase& c = GetParam();
    EXPECT_EQ(visitsOf(text(c.page), ScanAnchors), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkScanAnchorsTexts,
    testing::Values(
        ScanCase{"elementThroughItsClose", u"<p><a href=\"a.html\">A <b>bold</b></a> after</p>",
                 texts({u"a.html | <a href=\"a.html\"> | <a href=\"a.html\">A <b>bold</b></a>"})},
        ScanCase{"closeInAnyCase", u"<p><A href=a.html>A</A>",
                 texts({u"a.html | <A href=a.html> | <A href=a.html>A</A>"})},
        ScanCase{
            "areaEndsAtTheNextAnchorClose", u"<map><area href=m.html></map><a href=n.html>N</a>",
            texts({u"m.html | <area href=m.html> | <area href=m.html></map><a href=n.html>N</a>",
                   u"n.html | <a href=n.html> | <a href=n.html>N</a>"})},
        ScanCase{"areaEndsAtItsOwnCloseWhenThatComesFirst",
                 u"<map><area href=m.html></AREA><a href=n.html>N</a>",
                 texts({u"m.html | <area href=m.html> | <area href=m.html></AREA>",
                        u"n.html | <a href=n.html> | <a href=n.html>N</a>"})},
        ScanCase{"anchorEndsAtAreaCloseWhenThatComesFirst", u"<p><a href=a.html>A</area>B</a>",
                 texts({u"a.html | <a href=a.html> | <a href=a.html>A</area>"})},
        ScanCase{"noCloseRunsToTheEnd", u"<p><a href=a.html>A<p>B",
                 texts({u"a.html | <a href=a.html> | <a href=a.html>A<p>B"})},
        ScanCase{"elementsOverlapWhenACloseIsMissing", u"<p><a href=a.html>A <a href=b.html>B</a>",
                 texts({u"a.html | <a href=a.html> | <a href=a.html>A <a href=b.html>B</a>",
                        u"b.html | <a href=b.html> | <a href=b.html>B</a>"})},
        ScanCase{"closeInsideAQuotedValueEndsTheElementInsideTheTag",
                 u"<p><a title=\"x</a>\" href=a.html>A</a>",
                 texts({u"a.html | <a title=\"x</a>\" href=a.html> | <a title=\"x</a>"})},
        ScanCase{"fragmentCutOnlyInTheHref", u"<p><a href=a.html#top>A</a>",
                 texts({u"a.html | <a href=a.html#top> | <a href=a.html#top>A</a>"})}));

TEST(LinkScanAnchors, VisitorEndsTheScan) {
    const QString page =
        text(u"<p><a href=one.html>1</a><a href=two.html>2</a><a href=three.html>3</a>");
    Texts seen;
    ScanAnchors(page, [&seen](const QString& href, QStringView, QStringView) {
        seen.push_back(href);
        return href == u"two.html" ? ScanStep::Stop : ScanStep::Continue;
    });
    EXPECT_EQ(seen, texts({u"one.html", u"two.html"}));
}

TEST(LinkWalkAnchors, KeepsEveryScheme) {
    const QString page =
        text(u"<p><a href=\"MAILTO:me@x.y?subject=hi#x\">m</a><a href=ftp://x.y>f</a>"
             u"<a href=\"#top\">t</a><a href=\"javascript:go()\">j</a>");
    EXPECT_EQ(hrefsOf(page, WalkAnchors),
              texts({u"MAILTO:me@x.y?subject=hi", u"ftp://x.y", u"javascript:go()"}));
}

TEST(LinkScanAnchors, TagAndElementPointIntoThePage) {
    const QString page = text(u"<p><a href=a.html>A</a>");
    int visits = 0;
    ScanAnchors(page, [&](const QString&, QStringView tag, QStringView element) {
        ++visits;
        EXPECT_EQ(tag.data(), page.constData() + 3);
        EXPECT_EQ(element.data(), page.constData() + 3);
        EXPECT_EQ(element.data() + element.size(), page.constData() + page.size());
        return ScanStep::Continue;
    });
    EXPECT_EQ(visits, 1);
}

// A walk that searched the rest of the page for the closing markers at every anchor
// would take minutes here.
TEST(LinkScanAnchors, ManyAnchorsWithOneCloseFarAway) {
    constexpr int kAnchors = 200000;
    QString page = text(u"<html>");
    for (int i = 0; i < kAnchors; ++i)
        page += u"<a href=x>";
    page += u"</a>";
    int visits = 0;
    ScanAnchors(page, [&](const QString& href, QStringView tag, QStringView element) {
        ++visits;
        const bool expected = href == u"x" && tag == u"<a href=x>" &&
                              element.data() + element.size() == page.constData() + page.size();
        return expected ? ScanStep::Continue : ScanStep::Stop;
    });
    EXPECT_EQ(visits, kAnchors);
}

} // namespace
