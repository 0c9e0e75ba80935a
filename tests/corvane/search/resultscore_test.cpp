#include "corvane/search/resultscore.h"

#include <gtest/gtest.h>

namespace {

struct ScoreCase {
    int position;
    int pageRank;
    int links;
    int linksOut;
    int score;
};

TEST(ResultScore, WeighsPositionRankAndLinksRoundingTiesToEven) {
    const ScoreCase cases[] = {
        {1, 5, 250, -1, 375},               // 300 + 50 + 25
        {3, 4, 25, 15, 310},                // 270 + 40, 312.5 gives 312, 310.5 gives 310
        {25, 2, 5, 0, 20},                  // 20.5 gives 20
        {19, 0, 0, -1, 30},                 // the last position that counts
        {20, 3, 15, -1, 32},                // 30 + 1.5 gives 32
        {20, 0, 0, 500, 0},                 // never below 0
        {1, 10, 2000000000, -1, 200000400}, // large counts do not overflow
        {5, 1, 35, 5, 254},                 // 240 + 10 + 3.5 gives 254, less 0.5 gives 254 (even)
    };
    for (const ScoreCase& c : cases) {
        EXPECT_EQ(ResultScore(c.position, c.pageRank, c.links, c.linksOut), c.score)
            << "position " << c.position << ", rank " << c.pageRank << ", links " << c.links
            << ", out " << c.linksOut;
    }
}

} // namespace
