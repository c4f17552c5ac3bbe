#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>

struct DecimalNumber;

// Money: 64-bit fixed point with four decimals, as the hospital's databases
// and servers keep it. Never a float in between.
class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    // Whole units (yuan).
    constexpr explicit Currency(qint64 units) : raw_(units * Scale) {}

    static constexpr Currency fromRaw(qint64 raw) { Currency c; c.raw_ = raw; return c; }
    // Rounds to four decimals, halves to even; raises overflow (error 6) out of range.
    static Currency fromDouble(double value);
    // Decimal text such as "12.5", "-0.0001", " 3 "; raises type mismatch (13)
    // when the text is not a number. Rounds past four decimals, halves to even.
    static Currency fromString(const QString& text);
    // The number at the start of the text, as Val reads it, taken exactly:
    // 0 where there is none; raises overflow (6) out of range.
    static Currency fromLeadingNumber(const QString& text);
    // An exact decimal number; rounds past four decimals, halves to even;
    // raises overflow (6) out of range.
    static Currency fromDecimal(const DecimalNumber& number);
    // Whole units from a 64-bit count; raises overflow (6) out of range, where
    // the constructor above would silently wrap.
    static Currency fromInteger(qint64 units);

    constexpr qint64 raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scale; }
    // Plain decimal text without trailing zeros: 12.5, -3, 0.0001 (as Str/CStr give it).
    QString toString() const;

    Currency operator-() const { return fromRaw(-raw_); }
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    // Sums, products and quotients raise overflow (6) out of range; products
    // and quotients are rounded to four decimals, halves to even. Dividing by
    // zero raises error 11.
    Currency operator*(double factor) const;
    Currency operator*(Currency o) const;
    Currency operator/(double divisor) const;

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool operator==(const Currency&) const = default;

private:
    qint64 raw_ = 0;
};

Q_DECLARE_METATYPE(Currency)

// How a price is shown to a nurse (a grid column's format, or Format's
// pattern): with the four places the price list keeps a price to, 2.9750,
// so that what she reads is what is charged. Amounts of money show two.
inline constexpr const char* PriceFormat = "##0.0000";
// A price's text in that form.
QString shownPrice(Currency price);
