#pragma once

#include "reportitem.h"

#include <QDate>
#include <vector>

// How many partners linked back from a day on.
struct LinkedCount {
    QDate day;
    int linked = 0;

    bool operator==(const LinkedCount&) const = default;
};

// The partners linked over time, from the rows' histories: a count on each day a link was
// found or lost, oldest first, and one more on the latest check when that came later. A row
// whose oldest changes were dropped counts as linked from the day its link was first seen.
// Empty when no row was ever checked.
std::vector<LinkedCount> LinkedOverTime(const std::vector<LinkHistory>& histories);
