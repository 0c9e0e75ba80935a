#include "helvick/loader/rankanswer.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QString>

using namespace Qt::Literals::StringLiterals;

TEST(RankFromAnswer, ReadsTheRankAtTheEndOfTheAnswer) {
    const struct {
        QString answer;
        int rank;
    } cases[] = {
        {u"Rank_1:1:7"_s, 7},
        {u"Rank_1:1:0"_s, 0},
        {u"Rank_1:1:10"_s, 10},
        {u"Rank_1:1:9"_s, 9},
        {u"4"_s, 4},
        // Line breaks are dropped wherever they are, before the end is read.
        {u"Rank_1:1:7\r\n"_s, 7},
        {u"Rank_1:1:10\n\n"_s, 10},
        {u"Rank_1:1:1\r\n0"_s, 10},
        // Anything else at the end is not a rank.
        {u""_s, 0},
        {u"\r\n"_s, 0},
        {u"Rank_1:1:x"_s, 0},
        {u"Rank_1:1:7 "_s, 0},
        {u"<html><body>Service unavailable</body></html>"_s, 0},
        {u"Rank_1:1:\u0667"_s, 0}, // ARABIC-INDIC DIGIT SEVEN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        EXPECT_EQ(RankFromAnswer(c.answer), c.rank);
    }
}
