/*
 * Reads numbers from text and converts between exact decimals, integers and doubles. The common
 * form is a DecimalNumber: a sign, a digit string and a power-of-ten exponent. parseNumericText
 * accepts only a whole text that is a number, while parseLeadingNumber takes whatever number
 * starts the text. Both collect digits and a decimal exponent and then call normalize, so a result
 * has no leading or trailing zeros, and zero has an empty digit string and no sign. toFixed rounds
 * such a number to a count of decimals digit by digit, never through a double, and normalize also
 * clamps every nonzero exponent to ±kExponentLimit.
 */
#include "platform/NumericText.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Exponents past this are beyond any double and any text a user types; the
// clamp keeps the arithmetic on them from overflowing an int.
constexpr int kExponentLimit = 100000;

// Only ASCII 0 to 9 count as digits: a full-width digit makes parseNumericText reject the text and
// ends the number in parseLeadingNumber.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Only space and tab are blanks here, so a line feed or carriage return around the text makes
// parseNumericText reject it.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Only these two code points are read as a currency sign; any other sign makes the text not a
// number.
bool isCurrencySign(QChar c) { return c == QChar(0x00A5) || c == QChar(0xFFE5); }

// Value of c as a digit of base 8 or 16, or -1: '7' gives 7 in both, '8' and 'a' give -1 in base
// 8, and 'F' or 'f' gives 15 in base 16.
int hexDigitValue(QChar c, int base)
{
    int v = -1;
    if (isDigit(c))
        v = c.unicode() - '0';
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        v = c.unicode() - 'a' + 10;
    else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        v = c.unicode() - 'A' + 10;
    return v < base ? v : -1;
}

// &H and &O numbers are 16-bit when they fit 16 bits and 32-bit otherwise, so
// &HFFFF is -1 and &H10000 is 65536, as the hospital's programs read them.
std::optional<qint64> radixValue(quint64 raw, bool overflowed)
{
    // Past 32 bits, or once the digit loop has stopped accumulating, there is no reading at all.
    if (overflowed || raw > 0xFFFFFFFFull)
        return std::nullopt;
    // Wraps into 16 bits: 0x7FFF stays 32767, 0x8000 becomes -32768 and 0xFFFF becomes -1.
    if (raw <= 0xFFFFull)
        return qint64(qint16(quint16(raw)));
    // From 0x10000 up the value wraps into 32 bits: 0x10000 stays 65536 and 0xFFFFFFFF becomes -1.
    return qint64(qint32(quint32(raw)));
}

int clampExponent(qint64 e) { return int(std::clamp<qint64>(e, -kExponentLimit, kExponentLimit)); }

// Adds one to a string of decimal digits; returns false when it carries out.
bool incrementDigits(std::string& digits)
{
    // Walks from the last digit: each 9 turns to 0 and carries, and the first other digit takes
    // the one. "199" becomes "200", while "99" becomes "00" with false, so the caller puts a 1 in
    // front.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return true;
        }
        *it = '0';
    }
    return false;
}

} // namespace

// Leading zeros do not change the value and are dropped, and trailing zeros move into the
// exponent. "00120" × 10^-3 loses "00", then its one trailing zero turns into exponent -2 over
// "12", still 0.12. An all-zero or empty digit string becomes zero with its sign cleared, so -0
// and 0 are the same.
void DecimalNumber::normalize()
{
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        digits.clear();
        exponent = 0;
        negative = false;
        return;
    }
    digits.erase(0, first);
    const auto last = digits.find_last_not_of('0');
    // last is found after the leading zeros are gone, so size - 1 - last counts just the trailing
    // zeros.
    exponent = clampExponent(qint64(exponent) + qint64(digits.size() - 1 - last));
    digits.erase(last + 1);
}

// intPart has no leading zeros, so an empty one means an integer part of zero.
bool FixedDigits::isZero() const
{
    return intPart.empty() && fracPart.find_first_not_of('0') == std::string::npos;
}

// Splits the digits at the decimal point, rounds the magnitude on the first dropped digit and
// carries into the integer part as needed. The sign is kept apart, so rounding the magnitude up
// means rounding away from zero. Negative decimals count as zero.
FixedDigits toFixed(const DecimalNumber& number, int decimals, Rounding rounding)
{
    FixedDigits out;
    out.negative = number.negative;
    // A zero becomes an empty integer part and `decimals` zeros, unsigned.
    if (number.isZero()) {
        out.negative = false;
        out.fracPart.assign(size_t(std::max(decimals, 0)), '0');
        return out;
    }
    decimals = std::max(decimals, 0);
    const qint64 size = qint64(number.digits.size());
    // Examples: "12345" × 10^-3 is 12.345 with point 2, and "5" × 10^-3 is 0.005 with point -2, so
    // its fraction is "00" followed by "5".
    const qint64 point = size + number.exponent;  // digits before the decimal point

    std::string intPart;
    std::string frac;
    // With 2 decimals, "7" × 10^-10 has point -9 and gets the fraction "0001". The first dropped
    // digit is 0, so it rounds down, and the string stays decimals + 2 long however small the
    // exponent.
    if (point <= 0) {
        // Digits far right of the point cannot reach the kept decimals; a
        // single stand-in digit keeps the rounding decision right.
        if (-point > decimals + 1)
            frac = std::string(size_t(decimals + 1), '0') + "1";
        else
            frac = std::string(size_t(-point), '0') + number.digits;
    } else if (point >= size) {
        // A point at or past the last digit pads with zeros: "12" × 10^3 gives intPart "12000" and
        // no fraction.
        intPart = number.digits + std::string(size_t(point - size), '0');
    } else {
        intPart = number.digits.substr(0, size_t(point));
        frac = number.digits.substr(size_t(point));
    }

    bool roundUp = false;
    if (qint64(frac.size()) > decimals) {
        const char first = frac[size_t(decimals)];
        // Away from zero: 1.005 to 2 decimals has the fraction "005" and a first dropped 5, so it
        // rounds up to 1.01.
        if (rounding == Rounding::HalfAwayFromZero) {
            roundUp = first >= '5';
        } else if (first != '5') {
            roundUp = first > '5';
        } else {
            // On a dropped 5, any nonzero digit after it means more than half; otherwise the
            // parity of the last kept digit decides. 0.125 to 2 decimals gives 0.12, 2.5 to 0
            // gives 2 and 3.5 gives 4, while 0.5, with no kept digit, gives 0.
            const bool moreAfter = frac.find_first_not_of('0', size_t(decimals) + 1) != std::string::npos;
            char lastKept = '0';
            if (decimals > 0)
                lastKept = frac[size_t(decimals - 1)];
            else if (!intPart.empty())
                lastKept = intPart.back();
            roundUp = moreAfter || ((lastKept - '0') % 2 == 1);
        }
        frac.resize(size_t(decimals));
    }
    // A fraction shorter than `decimals` is padded: 1.5 to 3 decimals gives "500".
    frac.resize(size_t(decimals), '0');

    // Rounding up adds one to the integer and fraction digits taken as one number, and a carry out
    // of the top adds a digit. 9.96 to 1 decimal turns "99" into "100", giving intPart "10" and
    // fracPart "0"; 0.96, with an empty intPart, becomes "1" and "0".
    if (roundUp) {
        std::string all = intPart + frac;
        if (!incrementDigits(all))
            all.insert(all.begin(), '1');
        intPart = all.substr(0, all.size() - frac.size());
        frac = all.substr(all.size() - frac.size());
    }
    // Any leading zeros are dropped, and an all-zero integer part becomes empty, as FixedDigits
    // requires.
    const auto firstNonZero = intPart.find_first_not_of('0');
    intPart.erase(0, firstNonZero == std::string::npos ? intPart.size() : firstNonZero);

    out.intPart = std::move(intPart);
    out.fracPart = std::move(frac);
    // Rounding can reach zero, as -0.004 to 2 decimals does; such a result drops its sign so it
    // never reads as -0.00.
    if (out.isZero())
        out.negative = false;
    return out;
}

// Trims the text and reads any leading signs. It then reads either an &H/&O integer or a decimal
// with optional commas, point and exponent, and anything left over rejects the whole text.
std::optional<DecimalNumber> parseNumericText(QStringView text)
{
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    if (i >= n)
        return std::nullopt;

    DecimalNumber result;
    bool sawSign = false;
    bool sawCurrency = false;
    // Takes at most one sign and at most one currency sign, in either order, each possibly
    // followed by blanks. "-¥ 12" and "¥-12" both read as -12, while "--1" is rejected.
    for (;;) {
        if (i < n && !sawSign && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            sawSign = true;
            result.negative = text[i] == QLatin1Char('-');
        } else if (i < n && !sawCurrency && isCurrencySign(text[i])) {
            sawCurrency = true;
        } else {
            break;
        }
        ++i;
        while (i < n && isBlank(text[i]))
            ++i;
    }

    // &H and &O take no sign or currency sign: after one of those the & is not a digit and the
    // text is rejected. "&H" alone and "&X1" are rejected too.
    if (!sawSign && !sawCurrency && n - i >= 2 && text[i] == QLatin1Char('&')) {
        const QChar kind = text[i + 1].toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (base == 0 || n - i == 2)
            return std::nullopt;
        quint64 raw = 0;
        bool overflowed = false;
        for (qsizetype k = i + 2; k < n; ++k) {
            const int d = hexDigitValue(text[k], base);
            if (d < 0)
                return std::nullopt;
            // Once the value is past 32 bits it is no longer accumulated, so a long digit string
            // cannot wrap 64 bits, but every digit is still checked.
            if (!overflowed)
                raw = raw * quint64(base) + quint64(d);
            overflowed = overflowed || raw > 0xFFFFFFFFull;
        }
        const auto value = radixValue(raw, overflowed);
        if (!value)
            return std::nullopt;
        return decimalFromInteger(*value);
    }

    qint64 fracDigits = 0;
    bool anyDigit = false;
    while (i < n) {
        if (isDigit(text[i])) {
            result.digits.push_back(char(text[i].unicode()));
            anyDigit = true;
            ++i;
        } else if (text[i] == QLatin1Char(',') && anyDigit && i + 1 < n && isDigit(text[i + 1])) {
            ++i;  // thousands separator between digits
        } else {
            break;
        }
    }
    // Digits after the point go into the same string and are counted, so ".5" and "5." are numbers
    // but "." is not.
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i])) {
            result.digits.push_back(char(text[i].unicode()));
            ++fracDigits;
            anyDigit = true;
            ++i;
        }
    }
    if (!anyDigit)
        return std::nullopt;

    qint64 exponent = 0;
    // Whatever follows the digits must be an exponent running to the end: E or D in either case,
    // an optional sign and at least one digit. So "1e" and "1 e5" are rejected.
    if (i < n) {
        const QChar e = text[i].toUpper();
        if (e != QLatin1Char('E') && e != QLatin1Char('D'))
            return std::nullopt;
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNegative = text[i] == QLatin1Char('-');
            ++i;
        }
        if (i >= n)
            return std::nullopt;
        while (i < n) {
            if (!isDigit(text[i]))
                return std::nullopt;
            // The exponent saturates at kExponentLimit, so a long run of digits cannot overflow
            // it.
            exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - '0'), kExponentLimit);
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    // Fraction digits shift the exponent: "12.345e2" has digits "12345", three fraction digits and
    // exponent 2, giving 12345 × 10^-1.
    result.exponent = clampExponent(exponent - fracDigits);
    result.normalize();
    return result;
}

// Strips space, tab and line feed first; a carriage return stays and ends the number. It then
// reads a sign, digits, a point and an exponent for as far as they go.
DecimalNumber parseLeadingNumber(QStringView text)
{
    // Blanks, tabs and line feeds do not end the number, wherever they are:
    // "1 000" reads as 1000.
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);
    }
    const qsizetype n = s.size();
    qsizetype i = 0;

    // Reads hex or octal digits up to the first other character. "&H" with no digits gives zero,
    // as do "&Hz" and "&X" followed by anything.
    if (n >= 2 && s[0] == QLatin1Char('&')) {
        const QChar kind = s[1].toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (base == 0)
            return {};
        quint64 raw = 0;
        bool overflowed = false;
        for (i = 2; i < n; ++i) {
            const int d = hexDigitValue(s[i], base);
            if (d < 0)
                break;
            // Saturates at the largest 64-bit value rather than wrapping, so a very long digit
            // string still reads as a huge value.
            if (raw > (std::numeric_limits<quint64>::max() - quint64(d)) / quint64(base))
                raw = std::numeric_limits<quint64>::max();
            else
                raw = raw * quint64(base) + quint64(d);
            overflowed = overflowed || raw > 0xFFFFFFFFull;
        }
        if (const auto value = radixValue(raw, overflowed))
            return decimalFromInteger(*value);
        // Past 32 bits there is no signed reading; the plain value is the
        // nearest thing to a number the text holds, and every narrowing of it
        // overflows.
        DecimalNumber big;
        big.digits = std::to_string(raw);
        big.normalize();
        return big;
    }

    DecimalNumber result;
    // One sign only, and no currency sign or commas: "1,000" reads as 1 and "-5kg" as -5.
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        result.negative = s[i] == QLatin1Char('-');
        ++i;
    }
    qint64 fracDigits = 0;
    bool anyDigit = false;
    while (i < n && isDigit(s[i])) {
        result.digits.push_back(char(s[i].unicode()));
        anyDigit = true;
        ++i;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(s[i])) {
            result.digits.push_back(char(s[i].unicode()));
            ++fracDigits;
            anyDigit = true;
            ++i;
        }
    }
    if (!anyDigit)
        return {};

    qint64 exponent = 0;
    // "12.5D2" gives 1250 and "5e+x" gives 5.
    if (i < n && (s[i].toUpper() == QLatin1Char('E') || s[i].toUpper() == QLatin1Char('D'))) {
        qsizetype k = i + 1;
        bool expNegative = false;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) {
            expNegative = s[k] == QLatin1Char('-');
            ++k;
        }
        // An exponent letter without digits after it is simply where the number stops.
        if (k < n && isDigit(s[k])) {
            while (k < n && isDigit(s[k])) {
                exponent = std::min<qint64>(exponent * 10 + (s[k].unicode() - '0'), kExponentLimit);
                ++k;
            }
            if (expNegative)
                exponent = -exponent;
        }
    }
    result.exponent = clampExponent(exponent - fracDigits);
    result.normalize();
    return result;
}

// to_chars rounds to the requested significant digits in scientific form, such as
// "1.25000000000000e-01" for 0.125. The mantissa digits are then taken without the point, along
// with the exponent after 'e'. Zero, NaN and infinities give zero.
DecimalNumber decimalFromDouble(double value, int significantDigits)
{
    DecimalNumber result;
    if (value == 0 || !std::isfinite(value))
        return result;
    char buf[64];
    // With 15 digits, the double nearest 1.005 prints as "1.00500000000000", so toFixed then sees
    // exactly 1.005.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                 significantDigits - 1);
    const std::string_view text(buf, size_t(r.ptr - buf));
    size_t pos = 0;
    if (text[pos] == '-') {
        result.negative = true;
        ++pos;
    }
    const size_t ePos = text.find('e');
    for (size_t k = pos; k < ePos; ++k) {
        if (text[k] != '.')
            result.digits.push_back(text[k]);
    }
    int exp10 = 0;
    // from_chars takes no leading '+', so it is skipped; a '-' it reads itself.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(), exp10);
    // The exponent moves from after the first digit to after the last: 0.125 gives -1 - 14 = -15,
    // and normalize turns "125000000000000" × 10^-15 into "125" × 10^-3.
    result.exponent = exp10 - int(result.digits.size() - 1);
    result.normalize();
    return result;
}

DecimalNumber decimalFromInteger(qint64 value, int exponent)
{
    DecimalNumber result;
    result.negative = value < 0;
    // Through the unsigned magnitude so that the most negative value works.
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    result.digits = std::to_string(magnitude);
    result.exponent = exponent;
    result.normalize();
    return result;
}

double decimalToDouble(const DecimalNumber& number)
{
    if (number.isZero())
        return 0.0;
    // Writes the number as text, such as "125e-3", and lets from_chars round it to the nearest
    // double.
    const std::string text = number.digits + "e" + std::to_string(number.exponent);
    double value = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range means overflow when digits stand before the point, giving infinity, and
    // underflow otherwise, giving 0; the sign is put back afterwards.
    if (r.ec == std::errc::result_out_of_range) {
        const bool large = qint64(number.digits.size()) + number.exponent > 0;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return number.negative ? -value : value;
}
