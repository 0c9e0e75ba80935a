#pragma once

#include "pagesift_export.h"
#include "types.h"

#include <optional>
#include <QStringView>

namespace pagesift {

// Digits with an optional sign and decimal part ("." as the point), spaces around
// allowed. The empty text and anything with letters are not numbers. Throws ParseFault
// (Overflow) for a number too large for a double.
PAGESIFT_EXPORT std::optional<double> RecognizeNumber(QStringView text);

// A result count as an engine prints it: every "," and "." is dropped first, so both
// thousands separators vanish; then the rest must be a number.
PAGESIFT_EXPORT std::optional<double> CountTextValue(QStringView text);

// A calendar date in English: a month name (full or three letters) with a day and a
// year in either order, "Jan 5, 2004", "January 5, 2004", "5 Jan, 2004". A year of one
// or two digits means 2000 to 2029 below 30 and 1930 to 1999 from 30.
PAGESIFT_EXPORT std::optional<Date> RecognizeDate(QStringView text);

// Any date a page shows: the forms RecognizeDate reads, a numeric month/day/year
// ("5/12/2005", a year of two or four digits), or a month name and a year ("January 2005",
// the first of that month). Spaces, tabs and line ends around are allowed; a text of
// more than kLongestDateText characters without them is no date.
PAGESIFT_EXPORT std::optional<Date> ConvertDate(QStringView text);
inline constexpr qsizetype kLongestDateText = 64;

// A number as a keyword tool shows it: RecognizeNumber after a leading "$" and every ","
// (thousands separator) are dropped and whitespace around is trimmed. Throws ParseFault
// (Type mismatch) for anything else.
PAGESIFT_EXPORT double ConvertNumber(QStringView text);

// Rounds half to even into a Long; throws ParseFault (Overflow) outside its range.
PAGESIFT_EXPORT Long ToLong(double value);

} // namespace pagesift
