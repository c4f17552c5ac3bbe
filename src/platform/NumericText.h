#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <string>

// Exact decimal numbers, shared by the value conversions, Currency and Format.
// Going through decimal digits instead of doubles keeps "0.125" or "1.005"
// rounding the way a person reading the text expects.
struct DecimalNumber
{
    bool negative = false;
    std::string digits;  // significant digits, no leading or trailing zeros; empty is zero
    int exponent = 0;    // value = digits × 10^exponent

    bool isZero() const { return digits.empty(); }
    void normalize();
};

enum class Rounding { HalfEven, HalfAwayFromZero };

// Digits on each side of the decimal point after rounding to a number of
// decimals. intPart has no leading zeros (empty for a zero integer part);
// fracPart has exactly the requested decimals.
struct FixedDigits
{
    bool negative = false;
    std::string intPart;
    std::string fracPart;

    bool isZero() const;
};

FixedDigits toFixed(const DecimalNumber& number, int decimals, Rounding rounding);

// The whole text as a number, in the forms the hospital's users and servers
// write: surrounding blanks, a currency sign (¥, ￥), a sign, thousands commas
// between digits, a decimal point, an exponent (E or D), or &H/&O numbers.
// nullopt when the text is not a number.
std::optional<DecimalNumber> parseNumericText(QStringView text);

// The number at the start of the text, blanks, tabs and line feeds ignored
// everywhere; zero when the text does not start with one. Never fails.
DecimalNumber parseLeadingNumber(QStringView text);

// The decimal digits of a double, rounded to significantDigits (15 for
// doubles, 7 for singles). The value must be finite.
DecimalNumber decimalFromDouble(double value, int significantDigits = 15);
DecimalNumber decimalFromInteger(qint64 value, int exponent = 0);

// Nearest double; ±infinity beyond the double range.
double decimalToDouble(const DecimalNumber& number);
