#pragma once

#include "linkhistorytext.h"
#include "reportitem.h"

#include <vector>

// What outreach learnt of a row, a line each as a window shows it: the contact address,
// each mail sent (when, in the user's short format and local time; its template; the
// first message or its follow-up number), the day of the reply and why mail bounced.
// Only what the history holds; none for a row never written to.
std::vector<HistoryLine> DescribeOutreach(const OutreachHistory& outreach);
