#pragma once

#include <optional>
#include <QString>
#include <QtGlobal>

// Checking what the user typed into a box, and reading numbers from it.

// Kinds of field for ValidateField.
enum FieldKind { PlainText = 1, DateField = 2, NumberField = 3, EmailField = 4, CurrencyField = 6 };
// The "no bound" value of MinValue and MaxValue.
constexpr double kNoBound = -1111.11;
// Whether text passes: required (not blank), length within MinLength and MaxLength (0: no
// maximum), and the kind's content test (a date, a number within the bounds, an address
// like "?*@?*.?*", a currency amount). Any error makes it false.
bool ValidateField(const QString& text, bool required, int kind, int minLength, int maxLength,
                   double minValue, double maxValue);

// A number as the user types it into a number box (spaces around allowed, "." or the
// locale's decimal point, a sign); nothing when the text is not one.
std::optional<double> TextToNumber(const QString& text);
// A number box's text as an integer: rounded to the nearest, a tie to the even
// neighbour; nothing when it is not a number or out of the 32-bit range.
std::optional<qint32> TextToInteger(const QString& text);
