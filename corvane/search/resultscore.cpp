#include "resultscore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Nearest integer, a tie to the even neighbour (the default rounding mode).
double roundHalfEven(double value) {
    return std::nearbyint(value);
}

} // namespace

int ResultScore(int googleRank, int pageRank, int links, int linksOut) {
    double score = googleRank < 20 ? 315.0 - 15.0 * googleRank : 0.0;
    score += 10.0 * pageRank;
    score = roundHalfEven(score + links / 10.0);
    if (linksOut > 0)
        score = roundHalfEven(score - linksOut / 10.0);
    return int(std::clamp(score, 0.0, double(std::numeric_limits<int>::max())));
}
