#pragma once

#include "reportitem.h"

#include <QString>
#include <utility>
#include <vector>

class XmlElement;

// A row's link history as attributes of its "ResultItem" element: LinkFirstSeen,
// LinkLastSeen, LinkLostOn and LastChecked as "yyyy-MM-dd", LastCheckOutcome by its name,
// LastCheckReason, and LinkChanges as days with "+" (linked) or "-" (gone), oldest first:
// "2026-11-02+ 2026-12-08-". Only what the history holds is written.
namespace linkhistoryattributes {

// Adds the history's attributes to a row's element; nothing for an empty history.
void Write(const LinkHistory& history, XmlElement& element);

// The history in a row element's attributes; others are passed over. A value that cannot
// be read is left out on its own (a bad date stays null); the rest is taken.
LinkHistory Read(const std::vector<std::pair<QString, QString>>& attributes);

} // namespace linkhistoryattributes
