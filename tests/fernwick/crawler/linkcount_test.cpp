#include "fernwick/linkcount.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct CountCase {
    const char* name;
    QString page;
    QString text;
    std::optional<qint32> count;
};

class LinkCount : public testing::TestWithParam<CountCase> {};

TEST_P(LinkCount, ReadsTheCountTheWayTheCrawlerDoes) {
    const CountCase& c = GetParam();
    EXPECT_EQ(LinkCountText(c.page), c.text);
    EXPECT_EQ(ReadCount(LinkCountText(c.page)), c.count);
}

const CountCase kCountCases[] = {
    {"AboutWithThousandsComma", u"<p>Results <b>1</b> - <b>10</b> of about <b>1,230</b> for"_s,
     u"1,230"_s, 1230},
    {"ExactCount", u"<p>Results <b>1</b> - <b>3</b> of <b>3</b> linking"_s, u"3"_s, 3},
    {"AboutWinsOverOf", u"<p> of <b>7</b> ... about <b>12</b>"_s, u"12"_s, 12},
    {"AboutIsCaseSensitive", u"<p>ABOUT <b>9</b> and </b> of <b>4</b>"_s, u"4"_s, 4},
    {"NoMatchAnyCase", u"<p>Your search - DID NOT MATCH ANY DOCUMENTS. </b> of <b>4</b>"_s, u"0"_s,
     0},
    {"MarkerAtTheFirstCharacterDoesNotCount", u"about <b>5</b>"_s, QString(), std::nullopt},
    {"NoCountAtAll", u"<html><body>Server busy</body></html>"_s, QString(), std::nullopt},
    {"CountThatIsNoNumber", u"<p>of about <b>lots</b>"_s, u"lots"_s, std::nullopt},
    {"CountBeyond32Bits", u"<p>of about <b>3,000,000,000</b>"_s, u"3,000,000,000"_s, std::nullopt},
    {"EndMarkerRightAfterStartIsSkipped", u"<p>about <b></b>x</b>"_s, u"</b>x"_s, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Pages, LinkCount, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ReadCount, AcceptsDigitsWithCommasAndSpacesAroundOnly) {
    EXPECT_EQ(ReadCount(u" 2,147,483,647 "), 2147483647);
    EXPECT_EQ(ReadCount(u"0"), 0);
    for (const QString& text : {u""_s, u","_s, u"-5"_s, u"1.5"_s, u"12a"_s, u"2147483648"_s})
        EXPECT_EQ(ReadCount(text), std::nullopt) << text.toStdString();
}

} // namespace
