/*
 * Tests field text by kind and reads numbers with a small grammar: an optional sign, digits that
 * may be grouped by three, then an optional decimal point and digits. Which separators count comes
 * from the current QLocale and depends on the use: plain numbers take "." or the locale's point
 * with no grouping, while currency amounts allow grouping and have a currency symbol stripped
 * first. The accepted text is rebuilt in canonical form and converted in the C locale, so the
 * locale only decides which separators are recognised.
 */
#include "validatefield.h"

#include <cmath>
#include <limits>
#include <QDate>
#include <QLocale>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// The separators a number may be written with.
struct NumberNotation {
    QStringList decimalPoints;
    QStringList groupSeparators; // empty: no thousands separators
};

// Reads the separator from the list at position, advancing past it.
bool TakeAny(QStringView text, qsizetype& position, const QStringList& candidates) {
    // The first candidate in list order wins; an empty candidate is skipped because it would match
    // everywhere.
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty() && text.sliced(position).startsWith(candidate)) {
            position += candidate.size();
            return true;
        }
    }
    return false;
}

QString TakeDigits(QStringView text, qsizetype& position) {
    QString digits;
    // Only ASCII digits count, so digits of other scripts end the number.
    while (position < text.size() && text[position] >= u'0' && text[position] <= u'9')
        digits += text[position++];
    return digits;
}

// Digits with separators between groups of three ("1,234,567"); empty when malformed.
QString TakeGroupedDigits(QStringView text, qsizetype& position, const QStringList& separators) {
    QString digits = TakeDigits(text, position);
    // More than three leading digits ("1234") cannot start a grouped number; they are returned
    // whole and any separator after them is left for the caller.
    if (digits.isEmpty() || digits.size() > 3)
        return digits;
    // Groups are read ahead through next, and position moves only past a complete group; a group
    // that is not exactly three digits, as in "1,23", "1," or "1,2345", makes the whole result
    // empty.
    qsizetype next = position;
    while (TakeAny(text, next, separators)) {
        const QString group = TakeDigits(text, next);
        if (group.size() != 3)
            return {};
        digits += group;
        position = next;
    }
    return digits;
}

// sign, digits, decimal part; converted in the C locale so that only the grammar above
// decides what is accepted.
std::optional<double> ParseNumber(QStringView text, const NumberNotation& notation) {
    qsizetype position = 0;
    QString canonical;
    if (position < text.size() && (text[position] == u'-' || text[position] == u'+'))
        canonical += text[position++];
    const QString whole = TakeGroupedDigits(text, position, notation.groupSeparators);
    QString fraction;
    if (TakeAny(text, position, notation.decimalPoints))
        fraction = TakeDigits(text, position);
    // Text left over, or no digits at all ("-", "."), is refused; ".5" and "5." both pass.
    if (position != text.size() || (whole.isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    // E.g. "-1,234.5" becomes "-1234.50"; the appended "0" turns "5." into "5.0", and an empty
    // whole part becomes "0", so ".5" gives "0.50".
    canonical += (whole.isEmpty() ? u"0"_s : whole) + u'.' + fraction + u'0';
    bool ok = false;
    const double value = canonical.toLatin1().toDouble(&ok);
    // Hundreds of digits give infinity and are refused.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// QLocale() is the system's locale unless the program chose another default.
NumberNotation PlainNotation() {
    // With no group separators, "1,000" is refused where the locale's point is "." and reads as 1
    // where it is ",".
    return {{u"."_s, QLocale().decimalPoint()}, {}};
}

// "." and the locale's decimal point, unless one of them separates thousands there.
NumberNotation CurrencyNotation() {
    const QLocale locale = QLocale();
    // E.g. a locale with "," as point and "." for thousands: groups become {"."} and points {","}.
    // In a locale with "." as point and "," for thousands, groups stay {",", ","} and points {".",
    // "."}.
    QStringList groups{locale.groupSeparator(), u","_s};
    groups.removeAll(locale.decimalPoint());
    QStringList points{locale.decimalPoint(), u"."_s};
    for (const QString& group : groups)
        points.removeAll(group);
    return {points, groups};
}

// The amount without a currency symbol before or after it (after a leading sign too).
QString WithoutCurrencySymbol(QString amount) {
    QString sign;
    // The sign is held aside so that a symbol right after it is found: "-$5" gives "-5". Only one
    // symbol is removed, the locale's tried before "$".
    if (amount.startsWith(u'-') || amount.startsWith(u'+')) {
        sign = amount.first(1);
        amount.remove(0, 1);
    }
    for (const QString& symbol : {QLocale().currencySymbol(), u"$"_s}) {
        if (symbol.isEmpty())
            continue;
        if (amount.startsWith(symbol)) {
            amount.remove(0, symbol.size());
            break;
        }
        if (amount.endsWith(symbol)) {
            amount.chop(symbol.size());
            break;
        }
    }
    return sign + amount.trimmed();
}

bool IsDate(const QString& text) {
    const QString date = text.trimmed();
    // The ISO form, then the locale's short format, then Qt's text form; any one of them is
    // enough.
    return QDate::fromString(date, Qt::ISODate).isValid() ||
           QLocale().toDate(date, QLocale::ShortFormat).isValid() ||
           QDate::fromString(date, Qt::TextDate).isValid();
}

bool IsNumberWithin(const QString& text, double minValue, double maxValue) {
    const std::optional<double> value = TextToNumber(text);
    if (!value)
        return false;
    // A bound equal to kNoBound is not applied; both bounds are inclusive, so 10 passes with a
    // maximum of 10.
    if (minValue != kNoBound && *value < minValue)
        return false;
    return maxValue == kNoBound || *value <= maxValue;
}

// The pattern "?*@?*.?*": something, "@", something, ".", something.
bool IsEmailAddress(const QString& text) {
    const qsizetype at = text.indexOf(u'@', 1);
    const qsizetype dot = text.lastIndexOf(u'.', text.size() - 2);
    return at > 0 && dot >= at + 2;
}

bool IsCurrency(const QString& text) {
    return ParseNumber(WithoutCurrencySymbol(text.trimmed()), CurrencyNotation()).has_value();
}

bool PassesContentTest(const QString& text, int kind, double minValue, double maxValue) {
    switch (kind) {
    case DateField:
        return IsDate(text);
    case NumberField:
        return IsNumberWithin(text, minValue, maxValue);
    case EmailField:
        return IsEmailAddress(text);
    case CurrencyField:
        return IsCurrency(text);
    // PlainText, and any kind not listed here such as 5, has no content test.
    default:
        return true;
    }
}

// Ties go to the even neighbour, whatever the floating-point rounding mode.
double RoundHalfToEven(double value) {
    const double below = std::floor(value);
    const double rest = value - below;
    // E.g. 2.5 gives 2 and 3.5 gives 4; -2.5 has floor -3 and rest 0.5, and -3 is odd, so it gives
    // -2.
    if (rest < 0.5)
        return below;
    if (rest > 0.5)
        return below + 1;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

} // namespace

std::optional<double> TextToNumber(const QString& text) {
    // Spaces around the number are trimmed; spaces inside it make it fail.
    return ParseNumber(QStringView(text).trimmed(), PlainNotation());
}

std::optional<qint32> TextToInteger(const QString& text) {
    const std::optional<double> value = TextToNumber(text);
    if (!value)
        return std::nullopt;
    const double rounded = RoundHalfToEven(*value);
    // The range is checked after rounding: "2147483647.4" fits, while "2147483647.5" rounds to
    // 2147483648 and is refused.
    if (rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

bool ValidateField(const QString& text, bool required, int kind, int minLength, int maxLength,
                   double minValue, double maxValue) {
    try {
        // Required tests the trimmed text, so "   " counts as blank; the length limits below use
        // the untrimmed length in UTF-16 units.
        if (required && text.trimmed().isEmpty())
            return false;
        // A maxLength of 0 or less sets no maximum.
        if (text.size() < minLength || (maxLength > 0 && text.size() > maxLength))
            return false;
        return PassesContentTest(text, kind, minValue, maxValue);
    } catch (...) {
        return false;
    }
}
