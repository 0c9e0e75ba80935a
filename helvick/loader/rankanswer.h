#pragma once

#include <QStringView>

// The page rank at the end of a page-rank answer such as "Rank_1:1:7": line breaks are
// dropped, an answer ending in "10" gives 10, otherwise its last character read as a
// digit; anything else (a letter, an empty answer) gives 0.
int RankFromAnswer(QStringView answer);
