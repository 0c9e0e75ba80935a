#pragma once

#include "reportitem.h"

#include <QString>
#include <vector>

// One line of a row's link history as a window shows it: a caption ("First seen:") and
// its value.
struct HistoryLine {
    QString caption;
    QString value;

    bool operator==(const HistoryLine&) const = default;
};

// What the link checks learnt of a row, a line each: first seen, last seen, lost on, the
// last check with its outcome, and the reason when there is one. Days are in the user's
// short date format and a day that never happened reads "never". None for a row that was
// never checked.
std::vector<HistoryLine> DescribeHistory(const LinkHistory& history);

// The same lines as one text, one "caption value" a line (a tooltip); empty for a row that
// was never checked.
QString HistoryText(const LinkHistory& history);
