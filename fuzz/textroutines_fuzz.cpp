// Checks the text routines and conversions the parsers are built on against the promises
// of their headers. Input layout: byte 0 and byte 1 are the byte lengths of FromText and
// ToText (cut to what is there), then FromText, ToText, and the rest is InText; each part
// is read as UTF-8. The conversions read InText.

#include "pagesift/conversions.h"
#include "pagesift/parsefault.h"
#include "pagesift/textroutines.h"
#include "pagesift/types.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <QDate>
#include <QString>
#include <QStringView>
#include <string>

namespace pagesift {
namespace {

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool hasOuterSpace(QStringView text) {
    return !text.isEmpty() && (text.front() == u' ' || text.back() == u' ');
}

bool isInside(QStringView part, QStringView whole) {
    return part.isEmpty() || (part.data() >= whole.data() &&
                              part.data() + part.size() <= whole.data() + whole.size());
}

// The marker search finds what Qt's own search finds, from any start, with and without
// case (an empty marker is found nowhere at the end, unlike Qt's).
void checkFindText(const QString& in, const QString& marker) {
    if (marker.isEmpty())
        return;
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (const qsizetype from : {qsizetype(0), qsizetype(1), in.size() / 2, in.size()})
            require(FindText(in, marker, from, cs) == in.indexOf(marker, from, cs));
    }
}

void checkStringFromTo(const QString& in, const QString& from, const QString& to,
                       bool caseSensitive) {
    const auto cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString withFrom = StringFromTo(in, from, to, true, caseSensitive);
    const QString between = StringFromTo(in, from, to, false, caseSensitive);
    const QStringView view = StringFromToView(in, from, to, false, caseSensitive);

    // The same search with a view answer, pointing into InText.
    require(view == between);
    require(isInside(view, in));
    require(StringFromToView(in, from, to, true, caseSensitive) == withFrom);

    // Both answers are pieces of InText, in its case.
    require(in.contains(withFrom, Qt::CaseSensitive));
    require(in.contains(between, Qt::CaseSensitive));

    // Empty when either marker is missing.
    if (!in.contains(from, cs) || !in.contains(to, cs)) {
        require(withFrom.isEmpty());
        require(between.isEmpty());
    }

    // FromText included or not, it is the same match.
    require(withFrom.isEmpty() == between.isEmpty());
    if (withFrom.isEmpty())
        return;
    require(withFrom.startsWith(from, cs));
    require(withFrom.size() == from.size() + between.size());
    require(withFrom.endsWith(between, Qt::CaseSensitive));

    // Between the first FromText and the next ToText that starts at least one character
    // after FromText ends: checked where both markers are real text.
    if (from.isEmpty() || to.isEmpty())
        return;
    const QStringView text(in);
    const qsizetype start = view.data() - text.data();
    const qsizetype end = start + view.size();
    require(text.indexOf(from, 0, cs) == start - from.size());
    require(text.indexOf(to, start + 1, cs) == end);
    require(!view.isEmpty());
}

void checkStripAndDecode(const QString& text) {
    const QString stripped = StripFormatTags(text);
    require(!hasOuterSpace(stripped));
    require(stripped.size() <= text.size()); // every tag is longer than what replaces it
    if (!text.contains(u'<'))
        require(stripped == TrimSpaces(text));

    const QString decoded = DecodeEntities(text);
    require(!hasOuterSpace(decoded));
    require(decoded.size() <= text.size()); // every entity is longer than its character
    if (!text.contains(u'&'))
        require(decoded == TrimSpaces(text));
}

void checkTrimSpaces(const QString& text) {
    const QStringView whole(text);
    const QStringView trimmed = TrimSpaces(whole);
    require(!hasOuterSpace(trimmed));
    require(isInside(trimmed, whole));
    // Only U+0020 is cut away, from both ends.
    const qsizetype first = trimmed.isEmpty() ? whole.size() : trimmed.data() - whole.data();
    const qsizetype last = trimmed.isEmpty() ? whole.size() : first + trimmed.size();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i < first || i >= last)
            require(whole[i] == u' ');
    }
    if (!trimmed.isEmpty()) {
        require(trimmed.front() != u' ');
        require(trimmed.back() != u' ');
    }
}

// The plain forms the number rule must accept: spaces, a sign, digits, an optional point
// with digits, spaces. Few enough digits that a double holds the value.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isPlainNumber(QStringView text) {
    const QStringView core = TrimSpaces(text);
    const qsizetype sign = !core.isEmpty() && (core[0] == u'+' || core[0] == u'-') ? 1 : 0;
    auto digitsFrom = [&core](qsizetype at) {
        while (at < core.size() && isAsciiDigit(core[at]))
            ++at;
        return at;
    };
    const qsizetype wholeEnd = digitsFrom(sign);
    if (wholeEnd == sign)
        return false;
    qsizetype end = wholeEnd;
    if (end < core.size() && core[end] == u'.') {
        end = digitsFrom(end + 1);
        if (end == wholeEnd + 1)
            return false;
    }
    return end == core.size() && end - sign <= 300;
}

bool hasLetter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

bool hasAsciiDigit(QStringView text) {
    return std::any_of(text.begin(), text.end(), isAsciiDigit);
}

bool isOverflow(const ParseFault& fault) {
    return fault.description == QStringView(fault::kOverflow);
}

// A number's outcome: its value, "not a number", or an overflow.
struct NumberOutcome {
    std::optional<double> value;
    bool overflow = false;

    bool operator==(const NumberOutcome& other) const {
        if (overflow || other.overflow)
            return overflow == other.overflow;
        if (value.has_value() != other.value.has_value())
            return false;
        return !value || *value == *other.value;
    }
};

template <typename Recognize> NumberOutcome outcomeOf(Recognize recognize, QStringView text) {
    try {
        return {recognize(text), false};
    } catch (const ParseFault& fault) {
        require(isOverflow(fault));
        return {std::nullopt, true};
    }
}

void checkToLong(double value) {
    const double rounded = std::nearbyint(value);
    const bool fits = rounded >= double(std::numeric_limits<Long>::min()) &&
                      rounded <= double(std::numeric_limits<Long>::max());
    try {
        const Long result = ToLong(value);
        require(fits);
        require(std::fabs(double(result) - value) <= 0.5);
        if (std::fabs(double(result) - value) == 0.5)
            require(result % 2 == 0); // half to even
    } catch (const ParseFault& fault) {
        require(isOverflow(fault));
        require(!fits);
    }
}

void checkNumbers(const QString& text) {
    const NumberOutcome number = outcomeOf(RecognizeNumber, text);
    if (number.value) {
        require(std::isfinite(*number.value));
        require(!hasLetter(text));
        checkToLong(*number.value);
    }
    if (isPlainNumber(text)) {
        require(number.value.has_value());
        const std::string latin = TrimSpaces(text).toLatin1().toStdString();
        require(*number.value == std::strtod(latin.c_str(), nullptr));
    }

    // A count drops every "," and "." and then follows the number rule.
    QString digits = text;
    digits.remove(u',');
    digits.remove(u'.');
    const NumberOutcome count = outcomeOf(CountTextValue, text);
    require(count == outcomeOf(RecognizeNumber, digits));
    if (count.value)
        checkToLong(*count.value);
}

void checkDate(const QString& text) {
    std::optional<Date> date;
    try {
        date = RecognizeDate(text);
    } catch (const ParseFault& fault) {
        require(isOverflow(fault));
        return;
    }
    if (!date)
        return;
    // A calendar day, with a day and a year written in digits.
    require(hasAsciiDigit(text));
    require(std::floor(date->value) == date->value);
    const QDate day = date->ToDateTime().date();
    require(day.isValid());
    require(day.year() >= 100 && day.year() <= 9999);
    require(Date::FromDate(day).value == date->value);
}

} // namespace
} // namespace pagesift

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 2;
    std::size_t rest = size - 2;
    const std::size_t fromBytes = std::min<std::size_t>(data[0], rest);
    const QString from = QString::fromUtf8(bytes, qsizetype(fromBytes));
    bytes += fromBytes;
    rest -= fromBytes;
    const std::size_t toBytes = std::min<std::size_t>(data[1], rest);
    const QString to = QString::fromUtf8(bytes, qsizetype(toBytes));
    bytes += toBytes;
    rest -= toBytes;
    const QString in = QString::fromUtf8(bytes, qsizetype(rest));

    pagesift::checkFindText(in, from);
    pagesift::checkStringFromTo(in, from, to, true);
    pagesift::checkStringFromTo(in, from, to, false);
    pagesift::checkStripAndDecode(in);
    pagesift::checkTrimSpaces(in);
    pagesift::checkNumbers(in);
    pagesift::checkDate(in);
    return 0;
}
