#pragma once

// The score of an accepted site: 315 less 15 per position for the first 19 positions,
// 10 per page-rank point, a tenth of the inbound links, less a tenth of the outbound
// links when they were counted (above 0); each tenth rounded with the running sum to the
// nearest integer, a tie to the even neighbour; never below 0.
int ResultScore(int googleRank, int pageRank, int links, int linksOut);
