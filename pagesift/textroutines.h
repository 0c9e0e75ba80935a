#pragma once

#include "pagesift_export.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace pagesift {

// The first place of marker in text at or after from (0-based), or -1. An empty marker
// is found where the search starts when that is inside the text.
PAGESIFT_EXPORT qsizetype FindText(QStringView text, QStringView marker, qsizetype from,
                                   Qt::CaseSensitivity sensitivity);

// The pieces of text around every separator, left to right, empty pieces kept (as
// QStringView::split, with the search above).
PAGESIFT_EXPORT QList<QStringView> SplitText(QStringView text, QStringView separator,
                                             Qt::CaseSensitivity sensitivity);

// The text between the first FromText and the next ToText that starts at least one
// character after FromText ends (a ToText right after FromText is skipped), FromText
// included when IncludeFromText is set; empty when either marker is missing. The
// result is always in the case of InText.
PAGESIFT_EXPORT QString StringFromTo(const QString& InText, const QString& FromText,
                                     const QString& ToText, bool IncludeFromText,
                                     bool CaseSensitive);

// The same search, answering with a view into InText.
PAGESIFT_EXPORT QStringView StringFromToView(QStringView InText, QStringView FromText,
                                             QStringView ToText, bool IncludeFromText,
                                             bool CaseSensitive);

// Removes the bold, strong and small-font tags, turns <br> into CR LF, trims spaces.
PAGESIFT_EXPORT QString StripFormatTags(QString text);

// Decodes &amp;, &#39; and &nbsp; (in that order, so "&amp;nbsp;" becomes a space), trims.
PAGESIFT_EXPORT QString DecodeEntities(QString text);

// Removes leading and trailing U+0020 only; tabs, CR and LF stay.
PAGESIFT_EXPORT QStringView TrimSpaces(QStringView text);

} // namespace pagesift
