/*
 * Turns doubles, decimal text and whole units into money counted in ten-thousandths, and does
 * money arithmetic on those counts, raising overflow when a result leaves the 64-bit count.
 * Floating values go through fromRounded, which rounds to nearest, halves to even. Decimal numbers
 * go through fromDecimal, which builds the count digit by digit in 128 bits. A product of two
 * amounts is rounded by hand from its 128-bit quotient and remainder. toString writes a count back
 * as decimal text.
 */
#include "platform/Currency.h"

#include "platform/AppError.h"
#include "platform/NumericText.h"
#include "platform/ValueErrors.h"
#include "platform/VbValue.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The error number a division by zero raises, as the header gives it (error 11).
constexpr qint32 kDivisionByZero = 11;

// 2^63 as a floating value: the first magnitude a 64-bit count cannot hold.
constexpr long double kRawLimit = 9223372036854775808.0L;

Currency fromRounded(long double scaled)
{
    if (!std::isfinite(scaled))
        raiseOverflow();
    // The platform default rounding mode is to nearest, halves to even.
    const long double rounded = std::rint(scaled);
    // The asymmetric test lets exactly -2^63, the lowest count, through while refusing +2^63.
    if (rounded >= kRawLimit || rounded < -kRawLimit)
        raiseOverflow();
    return Currency::fromRaw(qint64(rounded));
}

} // namespace

Currency Currency::fromDouble(double value)
{
    // Scaled in double precision first, as the hospital's programs convert:
    // 2.00005 becomes exactly 20000.5 and goes to the even 2.0000.
    return fromRounded(static_cast<long double>(value * double(Scale)));
}

Currency Currency::fromDecimal(const DecimalNumber& number)
{
    const FixedDigits fixed = toFixed(number, 4, Rounding::HalfEven);
    // Capping the whole digits keeps the digit loop within 128 bits for any length of input; the
    // range check below catches the counts this still lets past.
    if (fixed.intPart.size() > 15)
        raiseOverflow();
    __int128 raw = 0;
    for (char c : fixed.intPart + fixed.fracPart)
        raw = raw * 10 + (c - '0');
    if (fixed.negative)
        raw = -raw;
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        raiseOverflow();
    return Currency::fromRaw(qint64(raw));
}

Currency Currency::fromString(const QString& text)
{
    const std::optional<DecimalNumber> number = parseNumericText(text);
    if (!number)
        throw AppError(ErrNo::TypeMismatch, programTitle(), QStringLiteral("类型不匹配"));
    return fromDecimal(*number);
}

Currency Currency::fromLeadingNumber(const QString& text)
{
    return fromDecimal(parseLeadingNumber(text));
}

Currency Currency::fromInteger(qint64 units)
{
    qint64 raw = 0;
    if (__builtin_mul_overflow(units, Scale, &raw))
        raiseOverflow();
    return fromRaw(raw);
}

QString Currency::toString() const
{
    // The magnitude taken unsigned, so the lowest count has one too.
    const bool negative = raw_ < 0;
    const quint64 magnitude = negative ? 0 - quint64(raw_) : quint64(raw_);
    QString text = QString::number(magnitude / Scale);
    // A count of 125000 gives "12" and "5000", trimmed to "12.5"; a count of 1 gives "0" and
    // "0001", so "0.0001".
    QString places = QString::number(magnitude % Scale).rightJustified(4, u'0');
    while (places.endsWith(u'0'))
        places.chop(1);
    if (!places.isEmpty())
        text += u'.' + places;
    return negative ? u'-' + text : text;
}

Currency Currency::operator+(Currency o) const
{
    qint64 sum = 0;
    if (__builtin_add_overflow(raw_, o.raw_, &sum))
        raiseOverflow();
    return fromRaw(sum);
}

Currency Currency::operator-(Currency o) const
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(raw_, o.raw_, &difference))
        raiseOverflow();
    return fromRaw(difference);
}

Currency Currency::operator*(double factor) const
{
    return fromRounded(static_cast<long double>(raw_) * factor);
}

Currency Currency::operator*(Currency o) const
{
    const __int128 product = static_cast<__int128>(raw_) * o.raw_;
    __int128 quotient = product / Scale;
    const __int128 remainder = product % Scale;
    const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    // Division truncates toward zero, so the step goes away from zero. A product of 35000 gives
    // quotient 3 and remainder 5000, an exact half with an odd quotient, so the count becomes 4. A
    // product of 25000 stays at 2.
    if (twice > Scale || (twice == Scale && (quotient % 2) != 0))
        quotient += product < 0 ? -1 : 1;
    if (quotient > std::numeric_limits<qint64>::max() || quotient < std::numeric_limits<qint64>::min())
        raiseOverflow();
    return fromRaw(qint64(quotient));
}

Currency Currency::operator/(double divisor) const
{
    if (divisor == 0)
        throw AppError(kDivisionByZero, programTitle(), QStringLiteral("除数为零"));
    // The count is divided as a long double, then rounded and range-checked by fromRounded.
    return fromRounded(static_cast<long double>(raw_) / divisor);
}

QString shownPrice(Currency price)
{
    return Format(QVariant::fromValue(price), QString::fromLatin1(PriceFormat));
}
