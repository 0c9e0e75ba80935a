#include "linkhistory.h"

namespace linkhistory {

namespace {

void noteChange(LinkHistory& history, QDate day, bool linked) {
    history.Changes.push_back({day, linked});
    if (history.Changes.size() > kMaxChanges)
        history.Changes.erase(history.Changes.begin(),
                              history.Changes.end() - std::ptrdiff_t(kMaxChanges));
}

} // namespace

bool IsLinked(const LinkHistory& history) {
    return history.LastSeen.isValid() && history.LostOn.isNull();
}

void RecordCheck(LinkHistory& history, QDate day, LinkHistory::Outcome outcome,
                 const QString& reason) {
    using Outcome = LinkHistory::Outcome;
    if (outcome == Outcome::NotLinked && history.LastSeen.isValid())
        outcome = Outcome::Lost;
    switch (outcome) {
    case Outcome::Linked:
        if (!IsLinked(history))
            noteChange(history, day, true);
        if (history.FirstSeen.isNull())
            history.FirstSeen = day;
        history.LastSeen = day;
        history.LostOn = QDate();
        break;
    case Outcome::Lost:
        // A row the caller knew linked may have no history of it yet (an older report).
        if (history.LostOn.isNull()) {
            history.LostOn = day;
            noteChange(history, day, false);
        }
        break;
    case Outcome::NotLinked:
    case Outcome::NotChecked:
    case Outcome::None:
        break;
    }
    history.LastChecked = day;
    history.LastOutcome = outcome;
    history.LastReason = reason;
}

} // namespace linkhistory
