#include "platform/Currency.h"

#include "platform/AppError.h"
#include "platform/NumericText.h"
#include "platform/ValueErrors.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr qint32 kDivisionByZero = 11;

// 2^63 as a floating value: the first magnitude a 64-bit count cannot hold.
constexpr long double kRawLimit = 9223372036854775808.0L;

Currency fromRounded(long double scaled)
{
    if (!std::isfinite(scaled))
        raiseOverflow();
    // The platform default rounding mode is to nearest, halves to even.
    // rint, not nearbyint: the same result, but nearbyint saves and restores
    // the floating-point environment around it, which cost more than the
    // rest of a price worked out for each of a long bill's lines.
    const long double rounded = std::rint(scaled);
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

Currency Currency::fromString(const QString& text)
{
    const std::optional<DecimalNumber> number = parseNumericText(text);
    if (!number)
        throw AppError(ErrNo::TypeMismatch, programTitle(), QStringLiteral("类型不匹配"));
    const FixedDigits fixed = toFixed(*number, 4, Rounding::HalfEven);
    if (fixed.intPart.size() > 15)
        raiseOverflow();
    __int128 raw = 0;
    for (char c : fixed.intPart + fixed.fracPart)
        raw = raw * 10 + (c - '0');
    if (fixed.negative)
        raw = -raw;
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        raiseOverflow();
    return fromRaw(qint64(raw));
}

Currency Currency::fromInteger(qint64 units)
{
    qint64 raw = 0;
    if (__builtin_mul_overflow(units, Scale, &raw))
        raiseOverflow();
    return fromRaw(raw);
}

namespace {

// "00" to "99", two digits at a time: an amount's text takes half the
// divisions a digit at a time takes.
struct DigitPairs
{
    char16_t chars[200];
    constexpr DigitPairs() : chars()
    {
        for (int i = 0; i < 100; ++i) {
            chars[2 * i] = char16_t(u'0' + i / 10);
            chars[2 * i + 1] = char16_t(u'0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

inline void putPair(char16_t* at, unsigned two)
{
    at[0] = kDigitPairs.chars[2 * two];
    at[1] = kDigitPairs.chars[2 * two + 1];
}

} // namespace

int Currency::toChars(char16_t* out) const
{
    // Whole units and ten-thousandths straight from the count (its magnitude
    // taken unsigned, so the lowest count has one too), written into the
    // caller's buffer: lists write thousands of amounts.
    const bool negative = raw_ < 0;
    const quint64 magnitude = negative ? 0 - quint64(raw_) : quint64(raw_);
    quint64 whole = magnitude / 10000;
    const unsigned frac = unsigned(magnitude % 10000);
    int length = 0;
    if (negative)
        out[length++] = u'-';
    int digits = 1;
    for (quint64 rest = whole; rest >= 10; rest /= 10)
        ++digits;
    length += digits;
    char16_t* at = out + length;
    for (; whole >= 100; whole /= 100) {
        at -= 2;
        putPair(at, unsigned(whole % 100));
    }
    if (whole >= 10)
        putPair(at - 2, unsigned(whole));
    else
        at[-1] = char16_t(u'0' + whole);
    if (frac == 0)
        return length;
    out[length++] = u'.';
    // Four places less the trailing zeros.
    const unsigned high = frac / 100, low = frac % 100;
    putPair(out + length, high);
    if (low == 0)
        return length + (high % 10 == 0 ? 1 : 2);
    putPair(out + length + 2, low);
    return length + (low % 10 == 0 ? 3 : 4);
}

QString Currency::toString() const
{
    char16_t text[TextChars];
    return QString(reinterpret_cast<const QChar*>(text), toChars(text));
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
    // Most products (a price times a quantity) fit 64 bits, where dividing
    // by the scale is a multiplication; 128-bit division is a library call.
    qint64 small = 0;
    if (!__builtin_mul_overflow(raw_, o.raw_, &small)) {
        qint64 quotient = small / Scale;
        const qint64 remainder = small % Scale;
        const qint64 twice = (remainder < 0 ? -remainder : remainder) * 2;
        if (twice > Scale || (twice == Scale && (quotient % 2) != 0))
            quotient += small < 0 ? -1 : 1;
        return fromRaw(quotient);
    }
    const __int128 product = static_cast<__int128>(raw_) * o.raw_;
    __int128 quotient = product / Scale;
    const __int128 remainder = product % Scale;
    const __int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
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
    return fromRounded(static_cast<long double>(raw_) / divisor);
}
