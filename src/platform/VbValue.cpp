/*
 * Converts QVariant values between numbers, Currency, booleans, texts and date-times, formats them
 * with numeric or date patterns, and provides 1-based text helpers that mostly raise an invalid
 * call on a negative length, count or start. Most numeric conversions pass through numericOf,
 * which yields either an exact decimal (texts, integers, Bool, Currency) or a double (floating
 * values and dates); callers then round, range-check or convert that form. Errors leave as
 * AppError exceptions thrown by the raise helpers. Dates are day counts from dateZero, with the
 * time of day as a fraction, through toOADate and fromOADate, and texts become dates through
 * parseDateText. Format chooses date or number formatting by whether the pattern holds any date
 * letter.
 */
#include "platform/VbValue.h"

#include "platform/AppError.h"
#include "platform/NumericText.h"
#include "platform/ValueErrors.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

// Declared in ValueErrors.h so that other code raises the same error; it throws with the program
// title as the source and never returns.
void raiseOverflow()
{
    throw AppError(ErrNo::Overflow, programTitle(), QStringLiteral("溢出"));
}

namespace {

// These helpers always throw, so a caller may end a non-void path with one of them, as CStr does.
[[noreturn]] void raiseTypeMismatch()
{
    throw AppError(ErrNo::TypeMismatch, programTitle(), QStringLiteral("类型不匹配"));
}

[[noreturn]] void raiseNull()
{
    throw AppError(ErrNo::InvalidUseOfNull, programTitle(), QStringLiteral("无效使用 Null"));
}

[[noreturn]] void raiseInvalidCall()
{
    throw AppError(ErrNo::InvalidProcedureCall, programTitle(), QStringLiteral("无效的过程调用或参数"));
}

// 24 × 60 × 60 × 1000 milliseconds: the unit of the fractional part of a day count.
constexpr qint64 kMsPerDay = 86400000;
// Day counts of 0100-01-01 and of the day after 9999-12-31: the date range
// the hospital's programs and databases accept.
constexpr double kFirstDay = -657434.0;
constexpr double kPastLastDay = 2958466.0;

// Null is an invalid variant or one holding nullptr; a null QString has type QString and is not
// Null here.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// QDate and QTime count as dates too; dateTimeOf widens them to a full date-time.
bool isDateType(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

bool isCurrency(const QVariant& v)
{
    return v.typeId() == qMetaTypeId<Currency>();
}

bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Char types count as integers, not as texts.
bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A QDate becomes that day at midnight and a QTime that time on the date zero, which dateText then
// shows as a date alone or a time alone.
QDateTime dateTimeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(dateZero().date(), v.toTime());
    default:
        return v.toDateTime();
    }
}

// An unsigned 64-bit value may lie above the qint64 maximum, so it is built from its own decimal
// text; every other integer type fits a qint64.
DecimalNumber integerDecimal(const QVariant& v)
{
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        DecimalNumber d;
        d.digits = std::to_string(v.toULongLong());
        d.normalize();
        return d;
    }
    return decimalFromInteger(v.toLongLong());
}

// A value as a number: exact decimals for texts, integers and Currency, the
// double itself for floating values and dates.
struct Numeric
{
    // When floating is set the value is that double and decimal is unused; otherwise decimal holds
    // the value.
    std::optional<double> floating;
    DecimalNumber decimal;
};

// Throws on Null, on texts that do not parse as numbers and on any other type it does not list; a
// Bool gives -1 for true and 0 for false, and Currency comes as its raw integer read with four
// decimal places.
Numeric numericOf(const QVariant& v)
{
    if (isNull(v))
        raiseNull();
    Numeric n;
    if (isText(v)) {
        auto parsed = parseNumericText(v.toString());
        if (!parsed)
            raiseTypeMismatch();
        n.decimal = *parsed;
    } else if (v.typeId() == QMetaType::Bool) {
        n.decimal = decimalFromInteger(v.toBool() ? -1 : 0);
    } else if (isInteger(v)) {
        n.decimal = integerDecimal(v);
    } else if (isCurrency(v)) {
        n.decimal = decimalFromInteger(v.value<Currency>().raw(), -4);
    } else if (isFloating(v)) {
        n.floating = v.toDouble();
    } else if (isDateType(v)) {
        n.floating = toOADate(dateTimeOf(v));
    } else {
        raiseTypeMismatch();
    }
    return n;
}

// Rounds any value to a whole number and throws Overflow unless the result lies in [low, high].
// Doubles round with nearbyint and exact decimals half to even through toFixed, so 2.5 gives 2 and
// 3.5 gives 4.
qint64 roundToRange(const QVariant& v, qint64 low, qint64 high)
{
    // A stored integer is its own value; only its range is checked.
    switch (v.typeId()) {
    // Signed types whose value is already a qint64 skip the rounding path; the unsigned and
    // smaller types go through numericOf.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long: {
        const qint64 value = v.toLongLong();
        if (value < low || value > high)
            raiseOverflow();
        return value;
    }
    default:
        break;
    }
    const Numeric n = numericOf(v);
    if (n.floating) {
        const double d = *n.floating;
        if (!std::isfinite(d))
            raiseOverflow();
        const double r = std::nearbyint(d);  // to nearest, halves to even
        if (r < double(low) || r > double(high))
            raiseOverflow();
        return qint64(r);
    }
    const FixedDigits fixed = toFixed(n.decimal, 0, Rounding::HalfEven);
    // Eighteen digits are at most 999999999999999999, below the qint64 maximum, so the loop below
    // cannot overflow; more digits already lie beyond the 16- and 32-bit ranges callers pass.
    if (fixed.intPart.size() > 18)
        raiseOverflow();
    qint64 value = 0;
    for (char c : fixed.intPart)
        value = value * 10 + (c - '0');
    if (fixed.negative)
        value = -value;
    if (value < low || value > high)
        raiseOverflow();
    return value;
}

// Uses scientific notation when the power of ten of the first digit is below -4 or reaches
// significantDigits, else plain form. Digits "123" with exponent -5 is 0.00123: sciExponent is 3 -
// 5 - 1 = -3, so the text is "0.00123"; digits "5" with exponent 15 and 15 digits gives
// sciExponent 15 and "5E+15".
QString plainDecimalText(const DecimalNumber& d, int significantDigits)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString text;
    if (d.negative)
        text += QLatin1Char('-');
    const int size = int(d.digits.size());
    const int sciExponent = size + d.exponent - 1;
    if (sciExponent < -4 || sciExponent >= significantDigits) {
        text += QLatin1Char(d.digits[0]);
        if (size > 1)
            text += QLatin1Char('.') + QString::fromLatin1(d.digits.substr(1));
        text += QLatin1Char('E');
        text += QLatin1Char(sciExponent < 0 ? '-' : '+');
        // The exponent always has at least two digits, as in 1E-05 or 1.5E+20.
        text += QString::number(std::abs(sciExponent)).rightJustified(2, QLatin1Char('0'));
        return text;
    }
    // Enough fraction places to keep every digit; a non-negative exponent needs none.
    const FixedDigits fixed = toFixed(d, std::max(0, -d.exponent), Rounding::HalfEven);
    text += fixed.intPart.empty() ? QStringLiteral("0") : QString::fromLatin1(fixed.intPart);
    if (!fixed.fracPart.empty())
        text += QLatin1Char('.') + QString::fromLatin1(fixed.fracPart);
    return text;
}

// NaN and the infinities get fixed texts instead of a number.
QString floatingText(double value, int significantDigits)
{
    if (std::isnan(value))
        return QStringLiteral("-1.#IND");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    // A whole number below 10^digits has all its digits significant: its
    // plain integer text, without the decimal rounding.
    const double limit = std::pow(10.0, significantDigits);
    if (value == std::trunc(value) && std::fabs(value) < limit)
        return QString::number(qint64(value));
    return plainDecimalText(decimalFromDouble(value, significantDigits), significantDigits);
}

// An invalid date-time gives an empty text rather than an error.
QString dateText(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    const QDate d = dt.date();
    const QTime t = dt.time();
    // The date zero alone is a time of day, midnight a date alone.
    if (d == QDate(1899, 12, 30))
        return t.toString(QStringLiteral("HH:mm:ss"));
    if (t == QTime(0, 0))
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Accepts year, month and day separated by - or /, the same separator both times through the \2
// back-reference, optionally followed by spaces and h:m or h:m:s; or a time alone, which lands on
// the date zero. Surrounding spaces are trimmed first, and impossible dates or times give nullopt.
std::optional<QDateTime> parseDateText(const QString& raw)
{
    static const QRegularExpression dateRe(QStringLiteral(
        "^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})(?: +(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    static const QRegularExpression timeRe(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));

    const QString text = Trim(raw);
    QDate date = dateZero().date();
    int h = 0, m = 0, s = 0;
    if (const auto match = dateRe.match(text); match.hasMatch()) {
        const int year = match.captured(1).toInt();
        date = QDate(year, match.captured(3).toInt(), match.captured(4).toInt());
        // Four-digit years below 100, such as 0099, are refused, which matches the first day of
        // the accepted range.
        if (!date.isValid() || year < 100)
            return std::nullopt;
        if (match.hasCaptured(5)) {
            h = match.captured(5).toInt();
            m = match.captured(6).toInt();
            s = match.hasCaptured(7) ? match.captured(7).toInt() : 0;
        }
    } else if (const auto tm = timeRe.match(text); tm.hasMatch()) {
        h = tm.captured(1).toInt();
        m = tm.captured(2).toInt();
        s = tm.hasCaptured(3) ? tm.captured(3).toInt() : 0;
    } else {
        return std::nullopt;
    }
    // Checked after either branch, so 24:00 or 10:60 fails with or without a date in front.
    if (!QTime::isValid(h, m, s))
        return std::nullopt;
    return QDateTime(date, QTime(h, m, s));
}

// ---- Format: numbers -------------------------------------------------------

bool isDigitPlace(QChar c)
{
    // '0' is a forced digit place and '#' an optional one.
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// Formats an exact decimal with a pattern of digit places, an optional '.' and ',' for grouping;
// other characters are copied. For 1234.5 and "#,##0.00" the places are 0, 2, 3 and 4, grouping is
// on, minDigits is 1 and there are two fraction places; the digits 4, 3 and 2 fill the last places
// from the right, "1" the first, giving "1,234.50".
QString formatNumber(const DecimalNumber& number, const QString& pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    const QString fracPattern = point < 0 ? QString() : pattern.mid(point + 1);

    std::vector<qsizetype> places;  // digit places of the integer part
    for (qsizetype i = 0; i < intPattern.size(); ++i) {
        if (isDigitPlace(intPattern[i]))
            places.push_back(i);
    }
    // Grouping is on only when a comma sits between two digit places; a comma before or after all
    // of them is dropped without grouping.
    bool grouping = false;
    for (qsizetype i = 0; i < intPattern.size(); ++i) {
        if (intPattern[i] == QLatin1Char(',') && !places.empty() && places.front() < i && places.back() > i)
            grouping = true;
    }
    // Every place from the first '0' on is forced, so "#0" shows a lone zero for 0.4.
    qsizetype minDigits = 0;
    if (const qsizetype firstZero = intPattern.indexOf(QLatin1Char('0')); firstZero >= 0) {
        for (qsizetype p : places)
            minDigits += p >= firstZero ? 1 : 0;
    }
    int fracPlaces = 0;
    for (QChar c : fracPattern)
        fracPlaces += isDigitPlace(c) ? 1 : 0;

    // Half away from zero here, unlike the half-to-even integer conversions: 2.5 with "0" shows
    // "3".
    const FixedDigits fixed = toFixed(number, fracPlaces, Rounding::HalfAwayFromZero);
    std::string digits = fixed.intPart;
    if (qsizetype(digits.size()) < minDigits)
        digits.insert(0, size_t(minDigits - qsizetype(digits.size())), '0');

    // Each digit place takes one digit from the right; the first place takes
    // all the digits that are left over.
    std::vector<std::string> placeDigits(places.size());
    size_t remaining = digits.size();
    // When the digits run out, the places left of them stay empty, while place 0 takes every
    // leftover digit, so 12345 with "00" still shows all five.
    for (size_t k = places.size(); k-- > 0;) {
        if (k == 0) {
            placeDigits[k] = digits.substr(0, remaining);
            remaining = 0;
        } else if (remaining > 0) {
            placeDigits[k] = digits.substr(remaining - 1, 1);
            --remaining;
        }
    }

    QString out;
    size_t emitted = 0;
    auto emitDigits = [&](const std::string& part) {
        for (char c : part) {
            // A comma goes before each digit that leaves a multiple of three digits still to come,
            // counted across all places.
            if (grouping && emitted > 0 && (digits.size() - emitted) % 3 == 0)
                out += QLatin1Char(',');
            out += QLatin1Char(c);
            ++emitted;
        }
    };
    size_t placeIndex = 0;
    for (qsizetype i = 0; i < intPattern.size(); ++i) {
        const QChar c = intPattern[i];
        if (isDigitPlace(c))
            emitDigits(placeDigits[placeIndex++]);
        else if (c != QLatin1Char(','))
            out += c;
    }
    // A pattern without an integer digit place still shows the integer digits, after its literal
    // characters.
    if (places.empty())
        emitDigits(digits);

    if (point >= 0) {
        // Trailing zeros go where the places are optional, from the right,
        // until a forced place or a significant digit.
        std::vector<bool> fracForced;
        for (QChar c : fracPattern) {
            if (isDigitPlace(c))
                fracForced.push_back(c == QLatin1Char('0'));
        }
        // With "0.0#" and 1.50 the fraction digits are "50": the last place is optional and '0',
        // so it is dropped, and trimming stops at the forced first place, giving "1.5".
        size_t kept = fixed.fracPart.size();
        while (kept > 0 && !fracForced[kept - 1] && fixed.fracPart[kept - 1] == '0')
            --kept;
        // A point with no digit after it reads as a number cut short
        // ("3.", "共计40.元"): it is shown only before a digit.
        if (kept > 0)
            out += QLatin1Char('.');
        size_t fracIndex = 0;
        for (QChar c : fracPattern) {
            if (isDigitPlace(c)) {
                if (fracIndex < kept)
                    out += QLatin1Char(fixed.fracPart[fracIndex]);
                ++fracIndex;
            } else {
                // Literal characters of the fraction pattern are always copied, even where the
                // digits around them are dropped.
                out += c;
            }
        }
    }
    // The sign goes in front of everything, literals included: -5 with "$0" is "-$5".
    if (fixed.negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

// ---- Format: dates ---------------------------------------------------------

bool isDatePattern(const QString& pattern)
{
    // A pattern counts as a date pattern as soon as one of these letters appears anywhere in it,
    // in either case.
    for (QChar c : pattern) {
        switch (c.toLower().unicode()) {
        case 'y': case 'm': case 'd': case 'h': case 'n': case 's':
            return true;
        default:
            break;
        }
    }
    return false;
}

enum class DatePart { Literal, Year4, Year2, DayOfYear, Month, Day, Hour, Minute, Second };

struct DateToken
{
    DatePart part;
    int width = 1;  // 1: no leading zero, 2: two digits
    QChar literal;
};

// Splits the pattern into runs of one letter, case-insensitively. A run of four or more y takes
// four as the year, two or three take two as the two-digit year, a single y is the day of the
// year; m, d, h, n and s take one or two letters each, the width deciding the leading zero. A
// longer run is split, so "ddd" reads as "dd" then "d".
QString formatDate(const QDateTime& dt, const QString& pattern)
{
    std::vector<DateToken> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar lower = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == lower)
            ++run;
        const int width = int(std::min<qsizetype>(run, 2));
        switch (lower.unicode()) {
        case 'y':
            if (run >= 4) {
                tokens.push_back({DatePart::Year4, 4, {}});
                i += 4;
            } else if (run >= 2) {
                tokens.push_back({DatePart::Year2, 2, {}});
                i += 2;
            } else {
                tokens.push_back({DatePart::DayOfYear, 1, {}});
                i += 1;
            }
            continue;
        case 'm': tokens.push_back({DatePart::Month, width, {}}); break;
        case 'd': tokens.push_back({DatePart::Day, width, {}}); break;
        case 'h': tokens.push_back({DatePart::Hour, width, {}}); break;
        case 'n': tokens.push_back({DatePart::Minute, width, {}}); break;
        case 's': tokens.push_back({DatePart::Second, width, {}}); break;
        default:
            tokens.push_back({DatePart::Literal, 1, pattern[i]});
            i += 1;
            continue;
        }
        i += width;
    }

    // "mm" after an hour or before seconds is the minute, otherwise the month.
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].part != DatePart::Month)
            continue;
        // Finds the nearest non-literal token in the given direction; Literal means none. In
        // "hh:mm" the one before mm is Hour, so it becomes the minute; in "yyyy-mm-dd" it stays
        // the month.
        auto neighbour = [&](int step) -> DatePart {
            for (qsizetype j = qsizetype(k) + step; j >= 0 && j < qsizetype(tokens.size()); j += step) {
                if (tokens[size_t(j)].part != DatePart::Literal)
                    return tokens[size_t(j)].part;
            }
            return DatePart::Literal;
        };
        if (neighbour(-1) == DatePart::Hour || neighbour(+1) == DatePart::Second)
            tokens[k].part = DatePart::Minute;
    }

    const QDate d = dt.date();
    const QTime t = dt.time();
    // Width 2 or 4 pads with zeros to that width; width 1 writes the number as it is.
    auto number = [](int value, int width) {
        return width >= 2 ? QString::number(value).rightJustified(width, QLatin1Char('0')) : QString::number(value);
    };
    QString out;
    for (const DateToken& tok : tokens) {
        switch (tok.part) {
        case DatePart::Literal: out += tok.literal; break;
        case DatePart::Year4: out += number(d.year(), 4); break;
        // The last two digits of the year: 2005 shows as 05.
        case DatePart::Year2: out += number(d.year() % 100, 2); break;
        case DatePart::DayOfYear: out += number(d.dayOfYear(), 1); break;
        case DatePart::Month: out += number(d.month(), tok.width); break;
        case DatePart::Day: out += number(d.day(), tok.width); break;
        case DatePart::Hour: out += number(t.hour(), tok.width); break;
        case DatePart::Minute: out += number(t.minute(), tok.width); break;
        case DatePart::Second: out += number(t.second(), tok.width); break;
        }
    }
    return out;
}

} // namespace

// ---- numbers -----------------------------------------------------------------

double Val(const QString& text)
{
    // A short run of plain digits (an order number, a status cell) is read
    // at once; its value is exact either way.
    const qsizetype n = text.size();
    // At most 15 digits keep value below 10^15, which fits a qint64 and converts to double without
    // loss.
    if (n > 0 && n <= 15) {
        qint64 value = 0;
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
        }
        if (i == n)
            return double(value);
    }
    // Every other text, with signs, points or other characters, goes through parseLeadingNumber
    // and decimalToDouble.
    return decimalToDouble(parseLeadingNumber(text));
}

// Texts count only when parseNumericText accepts them; dates are not numeric here, though
// numericOf and CDbl convert them.
bool IsNumeric(const QVariant& value)
{
    if (isNull(value))
        return false;
    if (isText(value))
        return parseNumericText(value.toString()).has_value();
    return value.typeId() == QMetaType::Bool || isInteger(value) || isFloating(value) || isCurrency(value);
}

// Rounds half to even and throws Overflow outside -32768 to 32767: "32767.5" rounds to 32768 and
// overflows.
qint16 CInt(const QVariant& value)
{
    return qint16(roundToRange(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

// The same rounding as CInt over the 32-bit signed range.
qint32 CLng(const QVariant& value)
{
    return qint32(roundToRange(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Currency, texts, Bool and integers go straight to Currency; floating values, dates and other
// types pass through CDbl first and carry its errors.
Currency CCur(const QVariant& value)
{
    if (isNull(value))
        raiseNull();
    if (isCurrency(value))
        return value.value<Currency>();
    if (isText(value))
        return Currency::fromString(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return Currency::fromInteger(value.toBool() ? -1 : 0);
    if (isInteger(value)) {
        // An unsigned value above the qint64 maximum cannot pass through toLongLong, so it
        // overflows here.
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                raiseOverflow();
        }
        return Currency::fromInteger(value.toLongLong());
    }
    return Currency::fromDouble(CDbl(value));
}

// Throws Overflow when the result is not finite, which covers NaN and infinities stored as doubles
// and decimals whose conversion is not finite.
double CDbl(const QVariant& value)
{
    // A stored integer converts as it is (to its nearest double).
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return double(value.toLongLong());
    default:
        break;
    }
    const Numeric n = numericOf(value);
    const double d = n.floating ? *n.floating : decimalToDouble(n.decimal);
    if (!std::isfinite(d))
        raiseOverflow();
    return d;
}

// "True" and "False" texts match case-insensitively after trimming; other texts must be numbers,
// nonzero meaning true, so "0" is false and "abc" is a type mismatch.
bool CBool(const QVariant& value)
{
    if (isNull(value))
        raiseNull();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isText(value)) {
        const QString text = Trim(value.toString());
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    const Numeric n = numericOf(value);
    return n.floating ? *n.floating != 0 : !n.decimal.isZero();
}

// An invalid variant or one holding a null pointer gives an empty text instead of CStr's Null
// error.
QString textOrEmpty(const QVariant& value)
{
    // Most stored values a list shows are texts: they go by without a test for Null.
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    return value.isNull() ? QString() : CStr(value);
}

// Bool gives True or False, Float keeps 7 significant digits and Double 15, dates show as dateText
// writes them, and any other type Qt can turn into text is converted; the rest is a type mismatch.
QString CStr(const QVariant& value)
{
    // The two forms a row read from a store mostly holds, first.
    switch (value.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    case QMetaType::LongLong:
        return QString::number(*static_cast<const qlonglong*>(value.constData()));
    default:
        break;
    }
    if (isNull(value))
        raiseNull();
    if (isText(value))
        return value.toString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isInteger(value)) {
        // Every 64-bit integer has at most 20 digits: its plain decimal text.
        if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
            return QString::number(value.toULongLong());
        return QString::number(value.toLongLong());
    }
    if (value.typeId() == QMetaType::Float)
        return floatingText(double(value.toFloat()), 7);
    if (value.typeId() == QMetaType::Double)
        return floatingText(value.toDouble(), 15);
    if (isCurrency(value))
        return value.value<Currency>().toString();
    if (isDateType(value))
        return dateText(dateTimeOf(value));
    if (value.canConvert<QString>())
        return value.toString();
    raiseTypeMismatch();
}

// Drops the zero before the point and puts a space where a minus sign would go: 0.5 gives " .5",
// -0.5 gives "-.5", 12 gives " 12".
QString Str(double value)
{
    QString text = floatingText(value, 15);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    if (!text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char(' '));
    return text;
}

// ---- dates -------------------------------------------------------------------

QDateTime dateZero()
{
    // Day zero of the day counts of toOADate and fromOADate, and the date a time alone is put on.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Any time on 1899-12-30 and exactly midnight of 1900-01-01 count as no date.
bool isNoDate(const QDate& day, const QTime& time)
{
    if (day.year() == 1899)
        return day.month() == 12 && day.day() == 30;
    return day.year() == 1900 && day.month() == 1 && day.day() == 1 && time.msecsSinceStartOfDay() == 0;
}

// Null, an invalid date and a blank text are missing; other dates and date texts are missing only
// when they fall on one of the two no-date values. Numbers are never missing, as dt stays invalid
// for them.
bool isNoDate(const QVariant& value)
{
    if (isNull(value))
        return true;
    QDateTime dt;
    if (isDateType(value)) {
        dt = dateTimeOf(value);
        if (!dt.isValid())
            return true;
    } else if (isText(value)) {
        const QString text = value.toString();
        if (Trim(text).isEmpty())
            return true;
        // A text that is no date is not a missing one: it is shown, or
        // refused, as it stands.
        if (auto parsed = parseDateText(text))
            dt = *parsed;
    }
    if (!dt.isValid())
        return false;
    return isNoDate(dt.date(), dt.time());
}

// Empty text for a missing date, otherwise Format with the pattern.
QString storedDateText(const QVariant& value, const QString& pattern)
{
    return isNoDate(value) ? QString() : Format(value, pattern);
}

// A missing date gives an invalid QDateTime; any other value goes through CDate and carries its
// errors.
QDateTime recordTime(const QVariant& value)
{
    return isNoDate(value) ? QDateTime() : CDate(value);
}

bool isNoDate(const QDateTime& value)
{
    return !value.isValid() || isNoDate(value.date(), value.time());
}

QString shownTimeText(const QDateTime& value, QStringView pattern)
{
    return isNoDate(value) ? QString() : value.toString(pattern);
}

// Midnight shows as a date alone, like dateText, but the date zero gives an empty text here, since
// it counts as no date.
QString shownTimeText(const QDateTime& value)
{
    return shownTimeText(value, value.time() == QTime(0, 0) ? u"yyyy-MM-dd" : u"yyyy-MM-dd HH:mm:ss");
}

// Days before the date zero are negative, while the time still runs forward from that day's
// midnight, so the fraction is subtracted: 1899-12-29 06:00 is -1.25. An invalid value gives 0.
double toOADate(const QDateTime& value)
{
    if (!value.isValid())
        return 0.0;
    const qint64 days = dateZero().date().daysTo(value.date());
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromOADate(double days)
{
    if (!std::isfinite(days) || days <= kFirstDay - 1.0 || days >= kPastLastDay)
        return QDateTime();
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    // Rounding to the millisecond can reach a whole day: 1.9999999999 gives 86400000 ms and rolls
    // to midnight of day 2.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += 1;
    }
    const QDate date = dateZero().date().addDays(qint64(whole));
    // A year below 100 gives an invalid result, as parseDateText refuses such years too.
    if (date.year() < 100)
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Numbers are not dates here, though CDate converts them as day counts.
bool IsDate(const QVariant& value)
{
    if (isDateType(value))
        return dateTimeOf(value).isValid();
    if (isText(value))
        return parseDateText(value.toString()).has_value();
    return false;
}

// Texts must parse as dates; other values are read as day counts through CDbl, so 2.5 gives
// 1900-01-01 12:00, and counts outside the accepted range overflow.
QDateTime CDate(const QVariant& value)
{
    if (isNull(value))
        raiseNull();
    if (isDateType(value)) {
        const QDateTime dt = dateTimeOf(value);
        if (!dt.isValid())
            raiseTypeMismatch();
        return dt;
    }
    if (isText(value)) {
        if (auto dt = parseDateText(value.toString()))
            return *dt;
        raiseTypeMismatch();
    }
    const QDateTime dt = fromOADate(CDbl(value));
    if (!dt.isValid())
        raiseOverflow();
    return dt;
}

// ---- Format ------------------------------------------------------------------

QString Format(const QVariant& value, const QString& pattern)
{
    // Null gives empty text and an empty pattern gives CStr. A date pattern takes dates, date
    // texts, and numbers or numeric texts as day counts; a value with no valid date comes back as
    // CStr, or a text as given. Otherwise formatNumber writes the value, and a text that is no
    // number comes back unchanged.
    if (isNull(value))
        return QString();
    if (pattern.isEmpty())
        return CStr(value);

    if (isDatePattern(pattern)) {
        QDateTime dt;
        if (isDateType(value)) {
            dt = dateTimeOf(value);
        } else if (isText(value)) {
            const QString text = value.toString();
            if (auto parsed = parseDateText(text))
                dt = *parsed;
            else if (auto number = parseNumericText(text))
                dt = fromOADate(decimalToDouble(*number));
            if (!dt.isValid())
                return text;
        } else if (IsNumeric(value)) {
            dt = fromOADate(CDbl(value));
        }
        if (!dt.isValid())
            return CStr(value);
        return formatDate(dt, pattern);
    }

    DecimalNumber number;
    if (isText(value)) {
        const auto parsed = parseNumericText(value.toString());
        if (!parsed)
            return value.toString();
        number = *parsed;
    } else if (isFloating(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return floatingText(d, 15);
        // A float keeps 7 significant digits and a double 15, the same counts CStr shows.
        number = decimalFromDouble(d, value.typeId() == QMetaType::Float ? 7 : 15);
    } else if (isDateType(value)) {
        // A date under a number pattern formats as its day count, with the time as the fraction.
        number = decimalFromDouble(toOADate(dateTimeOf(value)));
    } else if (IsNumeric(value)) {
        number = numericOf(value).decimal;
    } else {
        return CStr(value);
    }
    return formatNumber(number, pattern);
}

// ---- texts -------------------------------------------------------------------

QString LTrim(const QString& text)
{
    // Only the space character is trimmed; tabs and other white space stay.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

QString RTrim(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == QLatin1Char(' '))
        --n;
    return text.left(n);
}

QString Trim(const QString& text)
{
    return LTrim(RTrim(text));
}

// Trims like Trim without a copy: the result views the caller's text, which must outlive it.
QStringView TrimView(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

QString Left(const QString& text, qint64 length)
{
    // A negative length is an invalid call; a length past the end gives the whole text.
    if (length < 0)
        raiseInvalidCall();
    return text.left(qsizetype(std::min<qint64>(length, text.size())));
}

QString Right(const QString& text, qint64 length)
{
    if (length < 0)
        raiseInvalidCall();
    return text.right(qsizetype(std::min<qint64>(length, text.size())));
}

QString Mid(const QString& text, qint64 start, qint64 length)
{
    // start is 1-based and a length of -1 takes the rest; a start past the end gives empty text,
    // and Mid("abc", 2, 5) is "bc".
    if (start < 1 || length < -1)
        raiseInvalidCall();
    if (start > text.size())
        return QString();
    const qint64 available = text.size() - (start - 1);
    const qint64 take = length == -1 ? available : std::min(length, available);
    return text.mid(qsizetype(start - 1), qsizetype(take));
}

qint64 Len(const QString& text)
{
    // The count of UTF-16 code units.
    return text.size();
}

qint64 InStr(qint64 start, const QString& text, const QString& find)
{
    // Returns the 1-based position of find from start on, or 0 when absent, as indexOf's -1 plus
    // one; an empty find returns start itself unless start lies past the end.
    if (start < 1)
        raiseInvalidCall();
    if (start > text.size())
        return 0;
    if (find.isEmpty())
        return start;
    return text.indexOf(find, qsizetype(start - 1)) + 1;
}

qint64 InStr(const QString& text, const QString& find)
{
    return InStr(1, text, find);
}

QString UCase(const QString& text)
{
    return text.toUpper();
}

QString LCase(const QString& text)
{
    return text.toLower();
}

QString Space(qint64 count)
{
    // A negative count is an invalid call; zero gives an empty text.
    if (count < 0)
        raiseInvalidCall();
    return QString(qsizetype(count), QLatin1Char(' '));
}

