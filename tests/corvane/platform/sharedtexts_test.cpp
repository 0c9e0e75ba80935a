#include "corvane/platform/sharedtexts.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(SharedTextsTest, NumbersAreWrittenInDecimal) {
    struct Case {
        qint64 value;
        QString text;
    };
    const std::vector<Case> cases{
        {0, u"0"_s},
        {7, u"7"_s},
        {1023, u"1023"_s},
        {1024, u"1024"_s},
        {4999, u"4999"_s},
        {-1, u"-1"_s},
        {-1024, u"-1024"_s},
        {std::numeric_limits<qint64>::max(), u"9223372036854775807"_s},
        {std::numeric_limits<qint64>::min(), u"-9223372036854775808"_s},
    };
    SharedTexts shared;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(shared.number(c.value), c.text);
    }
}

// Sharing is what keeps a list of many repeated values small: the same text asked for
// again is the same string, not a copy of it.
TEST(SharedTextsTest, RepeatedTextsAreOneString) {
    SharedTexts shared;
    for (qint64 value : {0LL, 10LL, 1023LL, 4999LL, -5LL}) {
        SCOPED_TRACE(value);
        const QString first = shared.number(value);
        EXPECT_EQ(shared.number(value).constData(), first.constData());
    }
    const QString word = shared.text(u"blue widgets");
    EXPECT_EQ(shared.text(QString(u"blue widgets"_s)).constData(), word.constData());
    // A number and the same digits as text are the same text.
    EXPECT_EQ(shared.text(u"4999"), u"4999"_s);
}

TEST(SharedTextsTest, ATextTakingTheSlotOfAnotherLeavesTheOtherIntact) {
    SharedTexts shared;
    std::vector<QString> kept;
    // Far more texts than slots: each kept copy must still read as it was made.
    for (int i = 0; i < 20000; ++i)
        kept.push_back(shared.text(u"text %1"_s.arg(i)));
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(kept[std::size_t(i)], u"text %1"_s.arg(i));
}

} // namespace
