/*
 * Tests the pagesift text conversions. RecognizeNumber and CountTextValue return nullopt for text
 * they do not accept, and RecognizeNumber throws ParseFault "Overflow" past the range of double.
 * RecognizeDate reads month-name dates into a Date, or nullopt. ToLong rounds a double to the
 * 32-bit Long and throws outside that range. Date counts days from 1899-12-30, with the time of
 * day as the fraction.
 */
#include "pagesift/conversions.h"
#include "pagesift/parsefault.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <limits>

using namespace pagesift;

// Only plain decimals are accepted: an optional single sign, and spaces on either side. Exponents,
// hex, suffixes, inner spaces, a second dot, inf and nan each give nullopt.
TEST(RecognizeNumber, AcceptsSignedDecimalsWithSpacesAround) {
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" 42 ", 42},
        {"+7", 7},
        {"-7", -7},
        {"3.25", 3.25},
        {".5", 0.5},
        {"5.", 5},
        {"007", 7},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e5", std::nullopt},
        {"12k", std::nullopt},
        {"0x1F", std::nullopt},
        {"1 2", std::nullopt},
        {"1.2.3", std::nullopt},
        {"+-1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecognizeNumber(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(RecognizeNumber, ANumberBeyondDoubleIsAnOverflowFault) {
    // A "1" followed by 400 zeros is 1e400, beyond the largest double of about 1.8e308.
    const QString huge = QStringLiteral("1") + QString(400, u'0');
    try {
        RecognizeNumber(huge);
        FAIL() << "no fault";
    } catch (const ParseFault& fault) {
        EXPECT_EQ(fault.description, "Overflow");
    }
}

// Commas and dots are both dropped rather than read as a decimal point, so "1,2.3" becomes 123.
// Text that still isn't a number gives nullopt.
TEST(CountTextValue, DropsBothThousandsSeparators) {
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"1,230,000", 1230000},     {"1.230.000", 1230000}, {"1,2.3", 123},     {" 11 ", 11},
        {"about 10", std::nullopt}, {",", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountTextValue(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

// Two-digit years 00 to 29 map to 2000 to 2029, and 30 to 99 map to 1900 to 1999. A three-digit
// year, missing day or year, and trailing text are rejected. The day must exist in its month, so
// Feb 29 passes in 2004 but not in 2003.
TEST(RecognizeDate, ReadsTheEngineDateForms) {
    const struct {
        const char* text;
        QDate expected; // invalid: no date
    } cases[] = {
        {"Jan 5, 2004", QDate(2004, 1, 5)},
        {"January 5, 2004", QDate(2004, 1, 5)},
        {"jan 05, 2004", QDate(2004, 1, 5)},
        {"SEPT 30, 1999", QDate(1999, 9, 30)},
        {"5 Mar, 2004", QDate(2004, 3, 5)},
        {"Feb 29, 2004", QDate(2004, 2, 29)},
        {"Dec 31,2003", QDate(2003, 12, 31)},
        {"Jan 5, 04", QDate(2004, 1, 5)},
        {"Jan 5, 29", QDate(2029, 1, 5)},
        {"Jan 5, 30", QDate(1930, 1, 5)},
        {"Feb 29, 2003", QDate()},
        {"Feb 30, 2004", QDate()},
        {"Jan 0, 2004", QDate()},
        {"Jan 32, 2004", QDate()},
        {"Foo 5, 2004", QDate()},
        {"Jan 5", QDate()},
        {"Jan, 2004", QDate()},
        {"12k, 2004", QDate()},
        {"Jan 5, 2004 extra", QDate()},
        {"Jan 5, 099", QDate()},
        {"", QDate()},
    };
    for (const auto& c : cases) {
        const std::optional<Date> date = RecognizeDate(QString::fromLatin1(c.text));
        if (c.expected.isValid()) {
            ASSERT_TRUE(date.has_value()) << c.text;
            EXPECT_EQ(date->ToDateTime().date(), c.expected) << c.text;
        } else {
            EXPECT_FALSE(date.has_value()) << c.text;
        }
    }
}

// Halves round to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -2.5 gives -2.
// Values from 2147483648 up, below -2147483648, NaN and infinity each throw.
TEST(ToLong, RoundsHalfToEvenAndFaultsOutsideItsRange) {
    const struct {
        double value;
        Long expected;
    } cases[] = {{0.5, 0},
                 {1.5, 2},
                 {2.5, 2},
                 {-2.5, -2},
                 {2147483647.0, 2147483647},
                 {-2147483648.0, std::numeric_limits<Long>::min()}};
    for (const auto& c : cases)
        EXPECT_EQ(ToLong(c.value), c.expected) << c.value;
    for (double value :
         {2147483648.0, -2147483649.0, 1e20, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(ToLong(value), ParseFault) << value;
    }
}

// One unit per day from 1899-12-30. For example, 18:00 adds 0.75, so 2004-01-05 18:00 is 37991.75.
// Before the base day, the time fraction is still added to the day count, so 1899-12-29 06:00 is
// -1.25 rather than -0.75.
TEST(Date, CountsDaysFromTheBaseDayWithTheTimeAsFraction) {
    const struct {
        QDateTime dateTime;
        double value;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
        {QDateTime(QDate(1899, 12, 31), QTime(0, 0)), 1},
        {QDateTime(QDate(1990, 1, 1), QTime(0, 0)), 32874},
        {QDateTime(QDate(2004, 1, 5), QTime(18, 0)), 37991.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(1800, 1, 1), QTime(12, 0)), -36522.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Date::FromDateTime(c.dateTime).value, c.value)
            << c.dateTime.toString().toStdString();
        // Converting the value back gives the same QDateTime, so both directions agree on each
        // row.
        EXPECT_EQ(Date{c.value}.ToDateTime(), c.dateTime) << c.value;
    }
    EXPECT_EQ(Date::FromDate(QDate(1990, 1, 1)).value, 32874);
    // Values with no date, NaN or 1e300, give an invalid QDateTime instead of a fault.
    EXPECT_FALSE(Date{std::numeric_limits<double>::quiet_NaN()}.ToDateTime().isValid());
    EXPECT_FALSE(Date{1e300}.ToDateTime().isValid());
}
