#pragma once

#include "reportitem.h"

#include <QDate>
#include <QString>

// The rules by which a link check's outcome enters a row's history.
namespace linkhistory {

// How many changes of a row's linked state are kept.
inline constexpr std::size_t kMaxChanges = 20;

// Records one check made on day. A site read to the end without the link is Lost when the
// link was seen before (or the caller knows it was linked) and NotLinked otherwise, so a
// caller may pass either. A check that could not read the site (NotChecked) changes only
// LastChecked, LastOutcome and LastReason. Every change of the linked state (first found,
// lost, found again) is noted in Changes, of which the latest kMaxChanges are kept. The
// reason is the linking page of a Linked check and why the site could not be read of a
// NotChecked one.
void RecordCheck(LinkHistory& history, QDate day, LinkHistory::Outcome outcome,
                 const QString& reason);

// Whether the history's latest knowledge is that the link is there.
bool IsLinked(const LinkHistory& history);

} // namespace linkhistory
