#include "corvane/app/modmain.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

struct FieldCase {
    QString text;
    bool required;
    int minLength;
    int maxLength;
    bool valid;
};

struct ContentCase {
    QString text;
    bool valid;
};

// Makes locale the default (which stands for the system's locale) while it lives.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(previous_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale previous_;
};

const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);
const QLocale kGermany(QLocale::German, QLocale::Germany);

bool Validate(const QString& text, int kind) {
    return ValidateField(text, false, kind, 0, 0, kNoBound, kNoBound);
}

} // namespace

TEST(ValidateFieldTest, RequiredAndLengthRules) {
    const FieldCase cases[] = {
        {u""_s, false, 0, 0, true},
        {u""_s, true, 0, 0, false},
        {u"   "_s, true, 0, 0, false},
        {u" x "_s, true, 0, 0, true},
        {u"abc"_s, false, 3, 3, true},
        {u"ab"_s, false, 3, 0, false},
        {u"abcd"_s, false, 0, 3, false},
        {u"a much longer text than usual"_s, false, 0, 0, true}, // 0: no maximum
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(ValidateField(c.text, c.required, PlainText, c.minLength, c.maxLength, kNoBound,
                                kNoBound),
                  c.valid)
            << '"' << c.text.toStdString() << '"';
}

TEST(ValidateFieldTest, Dates) {
    const DefaultLocale locale(kGermany);
    const ContentCase cases[] = {
        {u"2024-03-09"_s, true},
        {u" 2024-03-09 "_s, true},
        {QDate(2024, 3, 9).toString(Qt::TextDate), true},
        {u"09.03.24"_s, true}, // the locale's short format
        {u"31.02.24"_s, false},
        {u"2024-02-30"_s, false},
        {u"tomorrow"_s, false},
        {u""_s, false},
    };
    for (const ContentCase& c : cases)
        EXPECT_EQ(Validate(c.text, DateField), c.valid) << c.text.toStdString();
}

TEST(ValidateFieldTest, NumbersWithinBounds) {
    const DefaultLocale locale(kUnitedStates);
    const struct {
        QString text;
        double minValue;
        double maxValue;
        bool valid;
    } cases[] = {
        {u"5"_s, 1, 10, true},
        {u"1"_s, 1, 10, true},
        {u"10"_s, 1, 10, true},
        {u"0.99"_s, 1, 10, false},
        {u"10.01"_s, 1, 10, false},
        {u"-5000"_s, kNoBound, 10, true},
        {u"5000"_s, 1, kNoBound, true},
        {u"-1111.12"_s, -2000, 0, true},
        {u"-1111.12"_s, kNoBound, kNoBound, true},
        {u"abc"_s, kNoBound, kNoBound, false},
        {u""_s, kNoBound, kNoBound, false}, // an empty optional number is not a number
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateField(c.text, false, NumberField, 0, 0, c.minValue, c.maxValue), c.valid)
            << c.text.toStdString() << " in " << c.minValue << ".." << c.maxValue;
}

TEST(ValidateFieldTest, EmailAddressesFollowThePattern) {
    const ContentCase cases[] = {
        {u"a@b.c"_s, true},   {u"first.last@example.co.uk"_s, true},
        {u"a@b@c.d"_s, true}, {u"a@.b.c"_s, true},
        {u"@b.c"_s, false},   {u"a@.c"_s, false},
        {u"a@b."_s, false},   {u"a.b@c"_s, false},
        {u"ab.c"_s, false},   {u""_s, false},
    };
    for (const ContentCase& c : cases)
        EXPECT_EQ(Validate(c.text, EmailField), c.valid) << c.text.toStdString();
}

TEST(ValidateFieldTest, CurrencyAmounts) {
    const DefaultLocale locale(kUnitedStates);
    const ContentCase cases[] = {
        {u"12"_s, true},
        {u"12.50"_s, true},
        {u"$12.50"_s, true},
        {u"-$12.50"_s, true},
        {u"$ 1,234,567.89"_s, true},
        {u"12.50 $"_s, true},
        {u"1234567"_s, true},
        {u"1,23"_s, false},
        {u"$$12"_s, false},
        {u"12 EUR"_s, false},
        {u""_s, false},
    };
    for (const ContentCase& c : cases)
        EXPECT_EQ(Validate(c.text, CurrencyField), c.valid) << c.text.toStdString();
}

TEST(ValidateFieldTest, OtherKindsOnlyCheckRequiredAndLength) {
    EXPECT_TRUE(Validate(u"anything at all"_s, 5));
    EXPECT_TRUE(Validate(u""_s, 0));
    EXPECT_FALSE(ValidateField(u""_s, true, 5, 0, 0, kNoBound, kNoBound));
    EXPECT_FALSE(ValidateField(u"toolong"_s, false, 5, 0, 3, kNoBound, kNoBound));
}

TEST(ValidateFieldTest, CurrencyAmountsInTheLocaleNotation) {
    const DefaultLocale locale(kGermany);
    const ContentCase cases[] = {
        {u"1.234,56 \u20ac"_s, true}, {u"\u20ac12,50"_s, true}, {u"$12,50"_s, true},
        {u"-12,50 \u20ac"_s, true},   {u"12.50"_s, false}, // "." separates thousands here
        {u"1,234.56"_s, false},
    };
    for (const ContentCase& c : cases)
        EXPECT_EQ(Validate(c.text, CurrencyField), c.valid) << c.text.toStdString();
}

TEST(TextToNumberTest, AcceptsWhatANumberBoxHolds) {
    const DefaultLocale locale(kUnitedStates);
    const struct {
        QString text;
        std::optional<double> number;
    } cases[] = {
        {u"42"_s, 42},
        {u" 7 "_s, 7},
        {u"-3.25"_s, -3.25},
        {u"+3.5"_s, 3.5},
        {u".5"_s, 0.5},
        {u"5."_s, 5},
        {u"-0"_s, 0},
        {u""_s, std::nullopt},
        {u"  "_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u"1e3"_s, std::nullopt}, // no exponents: a letter is not part of a number
        {u"0x1A"_s, std::nullopt},
        {u"1,000"_s, std::nullopt}, // no thousands separators in a number box
        {u"1.2.3"_s, std::nullopt},
        {u"--1"_s, std::nullopt},
        {u"-"_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u"1 2"_s, std::nullopt},
        {u"inf"_s, std::nullopt},
        {u"nan"_s, std::nullopt},
        {QString(400, u'9'), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToNumber(c.text), c.number) << '"' << c.text.toStdString() << '"';
}

TEST(TextToNumberTest, AcceptsTheLocaleDecimalPointBesidesTheDot) {
    const DefaultLocale locale(kGermany);
    EXPECT_EQ(TextToNumber(u"2,5"_s), 2.5);
    EXPECT_EQ(TextToNumber(u"2.5"_s), 2.5);
    EXPECT_EQ(TextToNumber(u"1.234,5"_s), std::nullopt);
}

TEST(TextToIntegerTest, RoundsHalfToEven) {
    const DefaultLocale locale(kUnitedStates);
    const struct {
        QString text;
        std::optional<qint32> integer;
    } cases[] = {
        {u"10.5"_s, 10},
        {u"11.5"_s, 12},
        {u"-0.5"_s, 0},
        {u"-1.5"_s, -2},
        {u"-2.5"_s, -2},
        {u"2.4999"_s, 2},
        {u"2.5001"_s, 3},
        {u" 7 "_s, 7},
        {u"2147483647"_s, 2147483647},
        {u"2147483647.4"_s, 2147483647},
        {u"2147483647.5"_s, std::nullopt},
        {u"-2147483648"_s, -2147483647 - 1},
        {u"-2147483649"_s, std::nullopt},
        {u"1e3"_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToInteger(c.text), c.integer) << '"' << c.text.toStdString() << '"';
}
