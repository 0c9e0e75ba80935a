#pragma once

#include <optional>
#include <QString>
#include <QStringView>

// The inbound-link count on a "link:" results page, as text: after "about <b>" when the
// page says so, "0" when it says it "did not match any documents." (letter case
// ignored), else after "</b> of <b>"; up to the next "</b>". Empty when no count is
// there. A marker is taken where it first occurs, and not when that is the page's first
// character.
QString LinkCountText(QStringView page);

// A count as the crawler reads it: digits, with commas as thousands separators ignored
// and spaces around allowed. Nothing when it is not such a number or does not fit in 32
// bits.
std::optional<qint32> ReadCount(QStringView text);
