#include "linkhistorychart.h"

#include <map>

namespace {

// The row's changes, preceded by its first find when the kept changes begin later.
std::vector<LinkChange> knownChanges(const LinkHistory& history) {
    std::vector<LinkChange> changes;
    if (history.FirstSeen.isValid() &&
        (history.Changes.empty() || history.Changes.front().day > history.FirstSeen))
        changes.push_back({history.FirstSeen, true});
    changes.insert(changes.end(), history.Changes.begin(), history.Changes.end());
    return changes;
}

} // namespace

std::vector<LinkedCount> LinkedOverTime(const std::vector<LinkHistory>& histories) {
    std::map<QDate, int> deltas;
    QDate lastChecked;
    bool checked = false;
    for (const LinkHistory& history : histories) {
        if (history == LinkHistory())
            continue;
        checked = true;
        if (history.LastChecked > lastChecked)
            lastChecked = history.LastChecked;
        bool linked = false;
        for (const LinkChange& change : knownChanges(history)) {
            if (change.linked == linked)
                continue;
            linked = change.linked;
            deltas[change.day] += linked ? 1 : -1;
        }
    }
    if (!checked)
        return {};
    std::vector<LinkedCount> counts;
    int linked = 0;
    for (const auto& [day, delta] : deltas) {
        linked += delta;
        counts.push_back({day, linked});
    }
    if (lastChecked.isValid() && (counts.empty() || lastChecked > counts.back().day))
        counts.push_back({lastChecked, linked});
    return counts;
}
