#include "pagesift/textroutines.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace pagesift;

namespace {

struct FromToCase {
    const char* name;
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    bool includeFrom;
    bool caseSensitive;
    const char16_t* expected;
};

void PrintTo(const FromToCase& c, std::ostream* os) {
    *os << c.name;
}

class StringFromToTest : public testing::TestWithParam<FromToCase> {};

} // namespace

TEST_P(StringFromToTest, AnswersTheTextBetweenTheMarkers) {
    const FromToCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(StringFromTo(text, QString::fromUtf16(c.from), QString::fromUtf16(c.to),
                           c.includeFrom, c.caseSensitive),
              QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringFromToTest,
    testing::Values(
        FromToCase{"plain", u"<a>one</a>", u"<a>", u"</a>", false, false, u"one"},
        FromToCase{"includesStartMarker", u"x<a>one</a>", u"<a>", u"</a>", true, false, u"<a>one"},
        FromToCase{"firstStartThenNextEnd", u"<i>1</i><i>2</i>", u"<i>", u"</i>", false, true,
                   u"1"},
        FromToCase{"upperCaseTitleFoundAndCaseKept", u"<TITLE>Big Word</TITLE>", u"<title>",
                   u"</title>", false, false, u"Big Word"},
        FromToCase{"caseSensitiveMisses", u"<TITLE>x</TITLE>", u"<title>", u"</title>", false, true,
                   u""},
        FromToCase{"caseSensitiveHits", u"<title>x</TITLE></title>", u"<title>", u"</title>", false,
                   true, u"x</TITLE>"},
        FromToCase{"endRightAfterStartIsSkipped", u"<UL></UL><LI>a</UL>tail", u"<UL>", u"</UL>",
                   false, false, u"</UL><LI>a"},
        FromToCase{"endOneCharacterLaterIsFound", u"<b>x</b>", u"<b>", u"</b>", false, false, u"x"},
        FromToCase{"onlyAnImmediateEnd", u"<b></b>", u"<b>", u"</b>", false, false, u""},
        FromToCase{"endBeforeStartIgnored", u"</a><a>one</a>", u"<a>", u"</a>", false, false,
                   u"one"},
        FromToCase{"noStart", u"abc", u"<x>", u"c", false, false, u""},
        FromToCase{"noEnd", u"<a>abc", u"<a>", u"</a>", false, false, u""},
        FromToCase{"emptyText", u"", u"<a>", u"</a>", false, false, u""},
        FromToCase{"startAtTheVeryEnd", u"abc<a>", u"<a>", u"x", false, false, u""},
        FromToCase{"nonLatinCaseFolding", u"ÄÖ<ÜL>grün</üL>", u"<ül>", u"</ÜL>", false, false,
                   u"grün"}),
    [](const testing::TestParamInfo<FromToCase>& p) { return std::string(p.param.name); });

TEST(StringFromTo, LeavesTheCallersMarkersAsTheyWere) {
    QString from = QStringLiteral("<TITLE>");
    QString to = QStringLiteral("</TITLE>");
    EXPECT_EQ(StringFromTo(QStringLiteral("<title>t</title>"), from, to, false, false), "t");
    EXPECT_EQ(from, "<TITLE>");
    EXPECT_EQ(to, "</TITLE>");
}

TEST(StripFormatTags, RemovesFormatTagsAndRestoresLineBreaks) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<b>bold</b> and <B>BOLD</B>", "bold and BOLD"},
        {"<strong>s</strong><STRONG>S</STRONG>", "sS"},
        {"one<br>two", "one\r\ntwo"},
        {"one<BR>two", "one\r\ntwo"},
        {"one\r\n<br>two", "one\r\ntwo"},
        {"<font size=-1>small</font> <font size=+0>normal</FONT>", "small normal"},
        {"  <b> padded </b>  ", "padded"},
        {"<i>italic</i> <font color=red>kept</font>", "<i>italic</i> <font color=red>kept"},
        {"\ttab stays\t", "\ttab stays\t"},
        {"<b<b>>", "<b>"},
        {"<fo<b>nt size=-1>x</fo</b>nt>", "x"},
        {"<<b>/b>", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripFormatTags(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected))
            << c.text;
}

TEST(DecodeEntities, DecodesThreeEntitiesInOrder) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"it&#39;s", "it's"},
        {"a&nbsp;b", "a b"},
        {"a&AMP;b&NBSP;c", "a&b c"},
        {"x&amp;nbsp;y", "x y"},
        {"x&amp;amp;y", "x&amp;y"},
        {"x&amp;#39;y", "x'y"},
        {"&am&amp;p;", "&am&p;"},
        {"&lt;b&gt; &quot;", "&lt;b&gt; &quot;"},
        {"&nbsp;edge&nbsp;", "edge"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeEntities(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected))
            << c.text;
}

TEST(TrimSpaces, RemovesOnlySpaces) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"  a b  ", "a b"}, {"\t a \t", "\t a \t"}, {"\r\n x \r\n", "\r\n x \r\n"}, {"    ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimSpaces(QString::fromLatin1(c.text)).toString(),
                  QString::fromLatin1(c.expected))
            << c.text;
}

TEST(FindText, FindsMarkersWhateverTheirCaseAndPlace) {
    const struct {
        const char16_t* text;
        const char16_t* marker;
        qsizetype from;
        Qt::CaseSensitivity cs;
        qsizetype expected;
    } cases[] = {
        {u"<P CLASS=G>x", u"<p class=g", 0, Qt::CaseInsensitive, 0},
        {u"<P CLASS=G>x", u"<p class=g", 0, Qt::CaseSensitive, -1},
        {u"a<b>c<B>", u"<b>", 1, Qt::CaseInsensitive, 1},
        {u"a<b>c<B>", u"<b>", 2, Qt::CaseInsensitive, 5},
        {u"ab<", u"b<c", 0, Qt::CaseInsensitive, -1},
        {u"=q=Q=", u"Q=", 1, Qt::CaseInsensitive, 1},
        {u"weather WEATHER", u"Weather", 1, Qt::CaseInsensitive, 8},
        {u"x \u212A=1", u"k=", 0, Qt::CaseInsensitive, 2},
        {u"STRASSE <ü>", u"<Ü>", 0, Qt::CaseInsensitive, 8},
        {u"[@]", u"[`]", 0, Qt::CaseInsensitive, -1},
        {u"abc", u"", 1, Qt::CaseInsensitive, 1},
        {u"abc", u"", 3, Qt::CaseInsensitive, -1},
        {u"", u"<", 0, Qt::CaseInsensitive, -1},
        {u"<a>", u"<a>", 4, Qt::CaseInsensitive, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindText(QString::fromUtf16(c.text), QString::fromUtf16(c.marker), c.from, c.cs),
                  c.expected)
            << QString::fromUtf16(c.text).toStdString() << " / "
            << QString::fromUtf16(c.marker).toStdString();
    }
}

// The fast search must agree with Qt's own search on every start position, with and
// without case, for short and long texts alike.
TEST(FindText, AgreesWithQtsSearch) {
    QString page;
    for (int i = 0; i < 60; ++i) {
        page += QStringLiteral("<p class=g><A HREF=\"http://site%1.com/\">Title <B>%1</b></a><br>"
                               "<font size=-1>Text &amp; more<BR><font color=#008000>site%1.com/"
                               " - 12k - Jan %1, 2004 - </font>\u00c4\u00e4\u212a</font>")
                    .arg(i);
    }
    const char16_t* markers[] = {
        u"<p class=g", u"<b>",    u"</B>",    u"href=\"", u"q=",
        u"jan 5",      u"k - j",  u"\u00e4<", u"12K",     u"<font color=#008000",
        u"site59.com", u"absent", u"&AMP;",   u"k</font>"};
    for (const char16_t* m : markers) {
        const QString marker = QString::fromUtf16(m);
        for (const QStringView text : {QStringView(page), QStringView(page).first(300)}) {
            // Every start in the short text: the search takes eight places at a time and the
            // rest one by one.
            const qsizetype step = text.size() > 300 ? 7 : 1;
            for (qsizetype from = 0; from <= text.size(); from += step) {
                for (const Qt::CaseSensitivity cs : {Qt::CaseInsensitive, Qt::CaseSensitive}) {
                    ASSERT_EQ(FindText(text, marker, from, cs), text.indexOf(marker, from, cs))
                        << marker.toStdString() << " from " << from << " in " << text.size()
                        << (cs == Qt::CaseSensitive ? " with case" : " without case");
                }
            }
        }
    }
}

// Splitting gives the pieces Qt's own split gives, empty ones kept.
TEST(SplitText, GivesThePiecesAroundEverySeparator) {
    const struct {
        const char16_t* text;
        const char16_t* separator;
        Qt::CaseSensitivity cs;
    } cases[] = {
        {u"<h3>a<h3>b", u"<h3>", Qt::CaseSensitive}, {u"a<H3>b<h3>", u"<h3>", Qt::CaseInsensitive},
        {u"a<H3>b<h3>", u"<h3>", Qt::CaseSensitive}, {u"<li><li>x<li>", u"<li>", Qt::CaseSensitive},
        {u"aaaa", u"aa", Qt::CaseSensitive},         {u"no separator", u"<h3>", Qt::CaseSensitive},
        {u"", u"<h3>", Qt::CaseSensitive},           {u"abc", u"", Qt::CaseSensitive},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString separator = QString::fromUtf16(c.separator);
        EXPECT_EQ(SplitText(text, separator, c.cs),
                  QStringView(text).split(separator, Qt::KeepEmptyParts, c.cs))
            << text.toStdString() << " / " << separator.toStdString();
    }
}
