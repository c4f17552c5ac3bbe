/*
 * Pins down with GoogleTest cases how the value conversions, the Currency type, the day-count
 * helpers, Format and the text functions behave on ordinary, edge and failing inputs. Most tests
 * build a table of inputs with an expected result or error number and loop over it. Each failure
 * message carries the input through show, so the failing row names itself. Errors are seen only as
 * AppError numbers caught by errorOf, so each row expects either a result or a nonzero error
 * number. The tests share no state and need no order.
 */
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/VbValue.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The error number a call raises, 0 when it succeeds.
int errorOf(const std::function<void()>& call)
{
    // Only AppError is caught. Any other exception leaves errorOf and is reported by GoogleTest as
    // a failure of the running test, not as a number.
    try {
        // The call's own result is dropped. Tests that need it capture a variable by reference
        // inside the lambda, as the CInt, CCur and CDate tables do.
        call();
    } catch (const AppError& e) {
        return e.Number;
    }
    // Reached only when the call returned normally.
    return 0;
}

// text wraps UTF-8 bytes as a QString variant, so tables can hold Chinese and full-width
// characters directly.
QVariant text(const char* s) { return QVariant(QString::fromUtf8(s)); }
// cur parses the text into a Currency and stores that in the variant, so conversions see a
// Currency value, not a text.
QVariant cur(const char* s) { return QVariant::fromValue(Currency::fromString(QString::fromUtf8(s))); }
// Builds a date-time with whole seconds; the hour, minute and second default to midnight.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

std::string show(const QVariant& v)
{
    // An invalid QVariant is the Null case of these tests.
    if (!v.isValid())
        return "Null";
    // The type name comes first, then the text form when Qt can convert the value, e.g. a double
    // 2.5 prints as "double 2.5".
    return std::string(v.typeName()) + " " + (v.canConvert<QString>() ? v.toString().toStdString() : std::string());
}

TEST(Val, ReadsTheLeadingNumberAndNeverFails)
{
    struct Case { const char* text; double expected; };
    // No row raises. Val reads the longest leading number and ignores the rest. "1.2.3" stops at
    // the second point, giving 1.2. "--5" has no number and gives 0. An exponent letter with no
    // digits after it ("1e", "4e+") leaves the mantissa alone. Four hex digits with the top bit
    // set come out negative (&HFFFF is -1), while &H10000 stays 65536.
    const std::vector<Case> cases = {
        {"", 0}, {"abc", 0}, {"  12", 12}, {"\t 3.5kg", 3.5}, {"3 片", 3},
        // Blanks inside the number do not end it.
        {"1 2 3", 123}, {"1 000.5", 1000.5}, {"- 5", -5},
        {"-2.5", -2.5}, {"+4", 4}, {".5", 0.5}, {"1.2.3", 1.2}, {"--5", 0}, {"12abc34", 12},
        // The thousands comma is where a Val stops; IsNumeric and CDbl accept it.
        {"1,000", 1},
        {"1e3", 1000}, {"1.5E-2", 0.015}, {"2d2", 200}, {"1e", 1}, {"4e+", 4},
        {"&H1F", 31}, {"&HFFFF", -1}, {"&H10000", 65536}, {"&O17", 15}, {"&Hxyz", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Val(QString::fromUtf8(c.text)), c.expected) << c.text;

    // A number past the double range reads as infinity instead of raising; the error only appears
    // when CInt narrows it.
    EXPECT_TRUE(std::isinf(Val(QStringLiteral("1e400"))));
    EXPECT_EQ(errorOf([] { CInt(Val(QStringLiteral("1e400"))); }), ErrNo::Overflow);
}

TEST(CStr, WholeFloatingNumbersUpToTheirSignificantDigits)
{
    struct Case { QVariant value; const char* expected; };
    // Marks where CStr switches from plain digits to the exponent form. Doubles print whole up to
    // 999999999999999 (15 digits), while 1e15 already prints as 1E+15. Floats switch at 1e7, and
    // 16777216 is cut to seven significant digits as 1.677722E+07. Negative zero prints as 0.
    const std::vector<Case> cases = {
        {1.0, "1"}, {250.0, "250"}, {-7.0, "-7"}, {-0.0, "0"}, {999999999999999.0, "999999999999999"},
        {1e15, "1E+15"}, {-1e15, "-1E+15"}, {1e16, "1E+16"}, {QVariant(3.0f), "3"}, {QVariant(9999999.0f), "9999999"},
        {QVariant(1e7f), "1E+07"}, {QVariant(16777216.0f), "1.677722E+07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStr(c.value), QString::fromLatin1(c.expected)) << show(c.value);
}

TEST(Val, PlainDigitRunsAreTheirWholeNumbers)
{
    struct Case { const char* text; double expected; };
    // Each run must equal the double the compiler makes of the same literal, so Val may add no
    // rounding beyond that of the literal itself. Full-width digits do not count as digits and
    // give 0; a trailing blank is ignored.
    const std::vector<Case> cases = {
        {"0", 0}, {"7", 7}, {"0012", 12}, {"123456789012345", 123456789012345.0},
        {"1234567890123456", 1234567890123456.0}, {"12345678901234567890", 12345678901234567890.0},
        {"12 ", 12}, {"１２", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(CInt, StoredIntegersKeepTheirValueWithinTheRange)
{
    struct Case { QVariant value; qint64 expected; bool overflows; };
    // Integer variants are only range-checked against -32768..32767, with no rounding step. 32768,
    // -32769, qlonglong's maximum and an unsigned 70000 raise, while an unsigned 5 passes
    // unchanged.
    const std::vector<Case> cases = {
        {QVariant(0), 0, false}, {QVariant(32767), 32767, false}, {QVariant(-32768), -32768, false},
        {QVariant(32768), 0, true}, {QVariant(qlonglong(-32769)), 0, true},
        {QVariant(qlonglong(std::numeric_limits<qlonglong>::max())), 0, true},
        {QVariant(uint(5)), 5, false}, {QVariant(qulonglong(70000)), 0, true},
    };
    for (const Case& c : cases) {
        if (c.overflows)
            EXPECT_EQ(errorOf([&] { CInt(c.value); }), ErrNo::Overflow) << show(c.value);
        else
            EXPECT_EQ(CInt(c.value), c.expected) << show(c.value);
    }
    // CLng has the 32-bit range: qint32's minimum converts, and one past the top, 2147483648,
    // raises.
    EXPECT_EQ(CLng(QVariant(qlonglong(-2147483648LL))), std::numeric_limits<qint32>::min());
    EXPECT_EQ(errorOf([] { CLng(QVariant(qlonglong(2147483648LL))); }), ErrNo::Overflow);
}

TEST(IsNumeric, WholeValueMustBeANumber)
{
    struct Case { QVariant value; bool expected; };
    // A text counts only if all of it, once blanks and tabs are taken from both ends, is one
    // number. Unlike Val, thousands commas, a leading yen sign in either width and a hex prefix
    // are allowed. A trailing comma, a bare point or sign, an exponent with no digits and blanks
    // between digits are not. Null and dates are not numeric; integers, doubles, booleans and
    // Currency are.
    const std::vector<Case> cases = {
        {text("12"), true}, {text(" 12 "), true}, {text("-1.5"), true}, {text("+3"), true},
        {text("1,234.50"), true}, {text("1e3"), true}, {text("1E-2"), true}, {text("￥12.5"), true},
        {text("¥-3"), true}, {text(".5"), true}, {text("5."), true}, {text("&H1F"), true},
        {text(""), false}, {text("   "), false}, {text("abc"), false}, {text("12abc"), false},
        {text("1,"), false}, {text(","), false}, {text("."), false}, {text("-"), false},
        {text("1e"), false}, {text("1.2.3"), false}, {text("3 片"), false}, {text("1 2"), false},
        {text("\t7\t"), true}, {text("0000-00-00 00:00"), false},
        {QVariant(), false}, {QVariant(3), true}, {QVariant(2.5), true}, {QVariant(true), true},
        {cur("1.5"), true}, {QVariant(at(2024, 1, 1)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumeric(c.value), c.expected) << show(c.value);
}

// Whole numbers (as databases give them) skip the rounding: only their range
// is checked, at either width of the stored number.
TEST(WholeNumbers, IntegersOfEitherWidthAreGuardedAtTheRangeEdges)
{
    // A table entry equal to over expects the overflow error instead of a value. qint64's minimum
    // can serve because no row of this table expects that number as a result.
    const qint64 over = std::numeric_limits<qint64>::min();  // fails with an overflow
    struct Case { QVariant value; qint64 cint; qint64 clng; };
    // For int-sized variants, CInt fails outside 16 bits and CLng outside 32. qlonglong 2147483648
    // and -2147483649 fail both, and -1 passes both.
    const std::vector<Case> cases = {
        {QVariant(32767), 32767, 32767}, {QVariant(-32768), -32768, -32768}, {QVariant(32768), over, 32768},
        {QVariant(-32769), over, -32769}, {QVariant(std::numeric_limits<int>::min()), over, std::numeric_limits<int>::min()},
        {QVariant(qlonglong(2147483647)), over, 2147483647}, {QVariant(qlonglong(2147483648LL)), over, over},
        {QVariant(qlonglong(-2147483649LL)), over, over}, {QVariant(0), 0, 0}, {QVariant(qlonglong(-1)), -1, -1},
    };
    for (const Case& c : cases) {
        // got is shared by both conversions. Each check reads it only when that call was expected
        // to succeed, so a failing call never leaves a stale value to compare.
        qint64 got = 0;
        EXPECT_EQ(errorOf([&] { got = CInt(c.value); }), c.cint == over ? ErrNo::Overflow : 0) << show(c.value);
        if (c.cint != over) {
            EXPECT_EQ(got, c.cint) << show(c.value);
        }
        EXPECT_EQ(errorOf([&] { got = CLng(c.value); }), c.clng == over ? ErrNo::Overflow : 0) << show(c.value);
        if (c.clng != over) {
            EXPECT_EQ(got, c.clng) << show(c.value);
        }
    }
}

TEST(WholeNumbers, RoundHalvesToEvenAndGuardTheirRange)
{
    // expected value, or the error number when `error` is set.
    struct Outcome { qint64 value; int error = 0; };
    struct Case { QVariant value; Outcome cint; Outcome clng; };
    // Fractions round half to even before the range check, and the edge is judged on the rounded
    // value. 32767.5 becomes 32768 and fails CInt, while -32768.5 becomes -32768 and passes.
    // Likewise 2147483646.5 goes to even 2147483646 for CLng, and 2147483647.5 becomes 2147483648
    // and fails. Texts parse as IsNumeric accepts them, True counts as -1, and NaN fails with 6 in
    // both.
    const std::vector<Case> cases = {
        {2.5, {2}, {2}}, {3.5, {4}, {4}}, {-2.5, {-2}, {-2}}, {-3.5, {-4}, {-4}},
        {0.5, {0}, {0}}, {1.5, {2}, {2}}, {2.4999, {2}, {2}}, {2.5001, {3}, {3}},
        {text("2.5"), {2}, {2}}, {text(" 12 "), {12}, {12}}, {text("1,234"), {1234}, {1234}},
        {text("&HFFFF"), {-1}, {-1}}, {text("1e3"), {1000}, {1000}},
        {true, {-1}, {-1}}, {false, {0}, {0}}, {cur("2.5"), {2}, {2}}, {cur("-0.5"), {0}, {0}},
        {QVariant(qlonglong(42)), {42}, {42}},
        // 16-bit edges.
        {32767.4, {32767}, {32767}}, {32767.5, {0, 6}, {32768}}, {-32768.5, {-32768}, {-32768}},
        {-32768.6, {0, 6}, {-32769}}, {text("70000"), {0, 6}, {70000}},
        // 32-bit edges.
        {2147483646.5, {0, 6}, {2147483646}}, {2147483647.5, {0, 6}, {0, 6}},
        {text("-2147483648.5"), {0, 6}, {-2147483648LL}}, {QVariant(qlonglong(1) << 40), {0, 6}, {0, 6}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 6}, {0, 6}},
        // Dates count days.
        {QVariant(at(1900, 1, 1, 13)), {3}, {3}},
        // Null and texts that are no numbers.
        {QVariant(), {0, 94}, {0, 94}}, {text("abc"), {0, 13}, {0, 13}}, {text(""), {0, 13}, {0, 13}},
        {text("3 片"), {0, 13}, {0, 13}},
    };
    for (const Case& c : cases) {
        qint64 got = 0;
        EXPECT_EQ(errorOf([&] { got = CInt(c.value); }), c.cint.error) << "CInt " << show(c.value);
        if (!c.cint.error) {
            EXPECT_EQ(got, c.cint.value) << "CInt " << show(c.value);
        }
        EXPECT_EQ(errorOf([&] { got = CLng(c.value); }), c.clng.error) << "CLng " << show(c.value);
        if (!c.clng.error) {
            EXPECT_EQ(got, c.clng.value) << "CLng " << show(c.value);
        }
    }
}

TEST(CCur, FourDecimalsHalvesToEven)
{
    // error defaults to 0, so rows with two values expect a raw amount and rows with three expect
    // that error number.
    struct Case { QVariant value; qint64 raw; int error = 0; };
    // The raw value is the amount in ten-thousandths, e.g. 7.25 is 72500 and True is -10000. The
    // qint64 ends are the limits: 922337203685477.5807 converts, .5808 fails with 6, and
    // -922337203685477.5808 is exactly qint64's minimum. A qlonglong 922337203685477 times 10000
    // still fits as 9223372036854770000, while 922337203685478 does not.
    const std::vector<Case> cases = {
        // Doubles are scaled as stored: 2.00005 × 10000 is exactly 20000.5 and
        // goes to even, 1.00005 is stored a hair above the half and goes up.
        {2.00005, 20000}, {1.00005, 10001}, {1.00015, 10002}, {0.00005, 0}, {0.00025, 2}, {0.00035, 4}, {-2.00005, -20000}, {-2.5, -25000}, {0.1 + 0.2, 3000},
        // Texts are exact.
        {text("1.00005"), 10000}, {text("1.000051"), 10001}, {text("1.00015"), 10002},
        {text("-2.00005"), -20000}, {text("12,345.6789"), 123456789}, {text(" 3 "), 30000},
        {text("922337203685477.5807"), std::numeric_limits<qint64>::max()},
        {text("922337203685477.5808"), 0, 6}, {text("-922337203685477.5808"), std::numeric_limits<qint64>::min()},
        {QVariant(qlonglong(922337203685477)), 9223372036854770000}, {QVariant(qlonglong(922337203685478)), 0, 6},
        {1e16, 0, 6}, {std::numeric_limits<double>::infinity(), 0, 6},
        {true, -10000}, {cur("7.25"), 72500},
        {QVariant(), 0, 94}, {text("x"), 0, 13}, {text(""), 0, 13},
    };
    for (const Case& c : cases) {
        Currency got;
        EXPECT_EQ(errorOf([&] { got = CCur(c.value); }), c.error) << show(c.value);
        if (!c.error) {
            EXPECT_EQ(got.raw(), c.raw) << show(c.value);
        }
    }
}

TEST(Currency, TextHasNoTrailingZerosAndKeepsEveryDigit)
{
    struct Case { qint64 raw; const char* expected; };
    // The four decimals of the raw value are printed only up to the last nonzero one. Raw -90010
    // is -9.0010 and prints -9.001; raw 1000900 is 100.0900 and prints 100.09. The extreme raws
    // print all 19 digits, which a double could not carry exactly.
    const std::vector<Case> cases = {
        {0, "0"}, {1, "0.0001"}, {-1, "-0.0001"}, {5000, "0.5"}, {-5000, "-0.5"}, {10000, "1"},
        {-10000, "-1"}, {123456789, "12345.6789"}, {123450000, "12345"}, {123400, "12.34"},
        {10009, "1.0009"}, {-90010, "-9.001"}, {1000900, "100.09"}, {99990000, "9999"},
        {std::numeric_limits<qint64>::max(), "922337203685477.5807"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(), QString::fromLatin1(c.expected)) << c.raw;
}

TEST(CDbl, StoredIntegersAreTheirNearestDouble)
{
    struct Case { QVariant value; double expected; };
    // 2^53 + 1 has no double of its own and gives 2^53. qlonglong's maximum gives 2^63, the double
    // the literal 9223372036854775807.0 already rounds to.
    const std::vector<Case> cases = {
        {QVariant(0), 0.0}, {QVariant(-3), -3.0}, {QVariant(qlonglong(1) << 53), 9007199254740992.0},
        {QVariant((qlonglong(1) << 53) + 1), 9007199254740992.0},
        {QVariant(std::numeric_limits<qlonglong>::max()), 9223372036854775807.0},
        {QVariant(std::numeric_limits<qlonglong>::min()), -9223372036854775808.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDbl(c.value), c.expected) << show(c.value);
}

TEST(Currency, ArithmeticRoundsAndChecksOverflow)
{
    // c parses Latin-1 texts into Currency, and the comparisons use Currency's own equality on the
    // stored amounts.
    const auto c = [](const char* s) { return Currency::fromString(QString::fromLatin1(s)); };
    // Sums work on whole ten-thousandths, so 0.1 + 0.2 is exactly 0.3 here, unlike with doubles.
    EXPECT_EQ(c("0.1") + c("0.2"), c("0.3"));
    EXPECT_EQ(c("5") - c("7.5"), c("-2.5"));
    // Products and quotients: halves to even at the fourth decimal.
    EXPECT_EQ((c("0.0001") * 0.5).raw(), 0);
    EXPECT_EQ((c("0.0003") * 0.5).raw(), 2);
    EXPECT_EQ((c("1.5") * c("0.0001")).raw(), 2);
    EXPECT_EQ((c("2.5") * c("0.0001")).raw(), 2);
    EXPECT_EQ((c("-2.5") * c("0.0001")).raw(), -2);
    EXPECT_EQ(c("12.34") * c("3"), c("37.02"));
    // A product past 64 bits whose amount fits, rounded the same way.
    EXPECT_EQ(c("100000000") * c("1000.5"), c("100050000000"));
    // Here the raw product -9223372036854775 × 5005 is -46162977044458148875. Divided by 10000
    // that is -4616297704445814.8875, which rounds to -4616297704445815.
    EXPECT_EQ((c("-922337203685.4775") * c("0.5005")).raw(), -4616297704445815);
    // 10 / 3 is 3.33333… and keeps four decimals, 3.3333; the negative mirrors it rather than
    // rounding toward minus infinity.
    EXPECT_EQ(c("10") / 3, c("3.3333"));
    EXPECT_EQ(c("-10") / 3, c("-3.3333"));
    // 0.15 as a double is a hair below 0.15, but 2 × 0.15 is 2999.99… units. Rounding that to
    // whole units gives exactly 0.3.
    EXPECT_EQ(c("2") * 0.15, c("0.3"));

    const Currency max = Currency::fromRaw(std::numeric_limits<qint64>::max());
    const Currency min = Currency::fromRaw(std::numeric_limits<qint64>::min());
    // Each call casts its result to void and only the error number counts. Division by 0.0 raises
    // 11. fromInteger fails for qint64's maximum divided by 1000, a whole amount whose
    // ten-thousandths cannot fit in 64 bits. "max + 0" shows that the range check does not fire at
    // the edge itself.
    struct Case { const char* what; std::function<void()> call; int error; };
    const std::vector<Case> cases = {
        {"max + 0.0001", [&] { (void)(max + c("0.0001")); }, 6},
        {"min - 0.0001", [&] { (void)(min - c("0.0001")); }, 6},
        {"max * 2", [&] { (void)(max * 2.0); }, 6},
        {"max * max", [&] { (void)(max * max); }, 6},
        {"1 / 0", [&] { (void)(c("1") / 0.0); }, 11},
        {"fromInteger past range", [] { (void)Currency::fromInteger(std::numeric_limits<qint64>::max() / 1000); }, 6},
        {"max + 0", [&] { (void)(max + Currency()); }, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.call), k.error) << k.what;

    struct Text { Currency value; const char* expected; };
    // A default Currency is the zero amount and prints as 0.
    const std::vector<Text> texts = {
        {c("12.5"), "12.5"}, {c("-3"), "-3"}, {c("0.0001"), "0.0001"}, {c("-0.5"), "-0.5"},
        {Currency(), "0"}, {max, "922337203685477.5807"}, {min, "-922337203685477.5808"},
    };
    for (const Text& t : texts)
        EXPECT_EQ(t.value.toString(), QString::fromLatin1(t.expected));
}

TEST(CDbl, ConvertsOrFails)
{
    // Texts may carry commas, blanks and exponents, and a date gives its day count: 1900-01-01
    // 18:00 is 2 + 0.75. Unlike Val, a text past the double range fails with 6 instead of becoming
    // infinity. Blanks between digits fail with 13 and Null with 94.
    EXPECT_EQ(CDbl(text("1,234.5")), 1234.5);
    EXPECT_EQ(CDbl(text(" -2e3 ")), -2000);
    EXPECT_EQ(CDbl(cur("0.0001")), 0.0001);
    EXPECT_EQ(CDbl(QVariant(at(1900, 1, 1, 18))), 2.75);
    EXPECT_EQ(errorOf([] { CDbl(text("1e400")); }), 6);
    EXPECT_EQ(errorOf([] { CDbl(text("1 2")); }), 13);
    EXPECT_EQ(errorOf([] { CDbl(QVariant()); }), 94);
}

TEST(CBool, NumbersAndWords)
{
    struct Case { QVariant value; bool expected; int error = 0; };
    // The words True and False match in any case and with blanks around them. Numeric texts and
    // numbers are true when nonzero, so "-0.0" is false and 0.25 and a Currency of 0.0001 are
    // true. Other words and the empty text fail with 13, Null with 94.
    const std::vector<Case> cases = {
        {text("True"), true}, {text(" false "), false}, {text("TRUE"), true}, {text("0"), false},
        {text("2"), true}, {text("-0.0"), false}, {0.0, false}, {0.25, true}, {QVariant(0), false},
        {cur("0.0001"), true}, {text(""), false, 13}, {text("yes"), false, 13}, {QVariant(), false, 94},
    };
    for (const Case& c : cases) {
        bool got = false;
        EXPECT_EQ(errorOf([&] { got = CBool(c.value); }), c.error) << show(c.value);
        if (!c.error) {
            EXPECT_EQ(got, c.expected) << show(c.value);
        }
    }
}

TEST(CStr, TextFormsOfValues)
{
    struct Case { QVariant value; const char* expected; };
    // Doubles show up to 15 significant digits, so 1/3 is 0.333333333333333 and 0.1 + 0.2 rounds
    // back to 0.3. Below 0.0001 they switch to a two-digit exponent (0.00001 is 1E-05). Booleans
    // are True and False, and a date at midnight drops its time. A bare time shows alone, and a
    // year below 1000 is padded to four digits. The date zero shows only its time.
    const std::vector<Case> cases = {
        {12.5, "12.5"}, {-3.0, "-3"}, {0.0, "0"}, {-0.0, "0"}, {0.5, "0.5"}, {1e20, "1E+20"},
        {1e15, "1E+15"}, {123456789012345.0, "123456789012345"}, {1.5e-7, "1.5E-07"},
        {0.0001, "0.0001"}, {0.00001, "1E-05"}, {1.0 / 3, "0.333333333333333"}, {0.1 + 0.2, "0.3"},
        {QVariant(0.1f), "0.1"}, {QVariant(qlonglong(-42)), "-42"},
        {QVariant(std::numeric_limits<qlonglong>::min()), "-9223372036854775808"},
        {true, "True"}, {false, "False"}, {cur("12.50"), "12.5"},
        {QVariant(at(2024, 3, 5, 14, 7, 9)), "2024-03-05 14:07:09"}, {QVariant(at(2024, 3, 5)), "2024-03-05"},
        {QVariant(QDate(2024, 3, 5)), "2024-03-05"}, {QVariant(QTime(10, 30)), "10:30:00"},
        {QVariant(dateZero()), "00:00:00"}, {QVariant(at(999, 1, 2, 3, 4, 5)), "0999-01-02 03:04:05"},
        {text("原样 "), "原样 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStr(c.value), QString::fromUtf8(c.expected)) << show(c.value);
    // CStr raises 94 on Null, the one input where textOrEmpty differs from it.
    EXPECT_EQ(errorOf([] { CStr(QVariant()); }), 94);
    // The list cells' form: the same texts, and Null empty instead of an error.
    for (const Case& c : cases)
        EXPECT_EQ(textOrEmpty(c.value), CStr(c.value)) << show(c.value);
    EXPECT_EQ(textOrEmpty(QVariant()), QString());

    struct StrCase { double value; const char* expected; };
    // Str reserves a blank where a sign would go for non-negative numbers and drops the zero
    // before a point: 0.5 gives " .5" and -0.5 gives "-.5".
    const std::vector<StrCase> strCases = {
        {12.5, " 12.5"}, {-3, "-3"}, {0, " 0"}, {0.5, " .5"}, {-0.5, "-.5"}, {1e20, " 1E+20"},
    };
    for (const StrCase& c : strCases)
        EXPECT_EQ(Str(c.value), QString::fromLatin1(c.expected)) << c.value;
}

TEST(CStr, IntegersOfEveryWidthAsTheirPlainDigits)
{
    struct Case { QVariant value; const char* expected; };
    // Every integer width, signed or unsigned and including long and ulong, prints as plain
    // digits. No exponent form applies to them as it does to doubles, even at
    // 18446744073709551615.
    const std::vector<Case> cases = {
        {QVariant(0), "0"}, {QVariant(-1), "-1"}, {QVariant(std::numeric_limits<int>::min()), "-2147483648"},
        {QVariant(std::numeric_limits<uint>::max()), "4294967295"}, {QVariant(qlonglong(0)), "0"},
        {QVariant(qlonglong(1000)), "1000"},
        {QVariant(std::numeric_limits<qlonglong>::max()), "9223372036854775807"},
        {QVariant(std::numeric_limits<qulonglong>::max()), "18446744073709551615"},
        {QVariant::fromValue(long(-7)), "-7"}, {QVariant::fromValue(ulong(7)), "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStr(c.value), QString::fromLatin1(c.expected)) << show(c.value);
}

// Whole numbers as a store's rows hold them, around the shared texts of the
// small ones (where their length changes) and at the ends of the range: the
// digits QString::number gives.
TEST(CStr, StoredWholeNumbersAsTheirDigits)
{
    const qlonglong values[] = {0, 1, 9, 10, 99, 100, 254, 255, 256, -1, -255, -256, 2000, 123456789,
                                std::numeric_limits<qlonglong>::max(), std::numeric_limits<qlonglong>::min()};
    for (qlonglong v : values) {
        EXPECT_EQ(CStr(QVariant(v)), QString::number(v)) << v;
        // The value is also cut to qint16, so 123456789 and the range ends wrap. The expectation
        // uses the same wrapped value, so only the digit form is checked.
        EXPECT_EQ(CStr(QVariant::fromValue(qint16(v))), QString::number(qint16(v))) << v;
    }
    // A shared text changed by one reader is that reader's own.
    QString mine = CStr(QVariant(qlonglong(7)));
    // Appending detaches this copy under QString's implicit sharing, and the next CStr of 7 must
    // still give "7".
    mine.append(u'x');
    EXPECT_EQ(CStr(QVariant(qlonglong(7))), "7");
}

TEST(Dates, TextsAndDayCounts)
{
    struct Case { QVariant value; QDateTime expected; int error = 0; };
    // Texts may use - or / throughout, single-digit parts and an optional time with or without
    // seconds; a time alone lands on the date zero. Numbers count days: the whole part moves the
    // day and the fraction adds time forward, so -1.25 is 1899-12-29 06:00. Impossible dates and
    // times, mixed separators, a bare digit run and the empty text fail with 13; 1e9 days fails
    // with 6.
    const std::vector<Case> cases = {
        {text("2024-03-05"), at(2024, 3, 5)},
        {text("2024-3-5"), at(2024, 3, 5)},
        {text("2024/03/05 14:07"), at(2024, 3, 5, 14, 7)},
        {text("2024-03-05 14:07:09"), at(2024, 3, 5, 14, 7, 9)},
        {text(" 2024-03-05  8:05 "), at(2024, 3, 5, 8, 5)},
        {text("14:07"), at(1899, 12, 30, 14, 7)},
        {text("2024-02-29"), at(2024, 2, 29)},
        {0.0, dateZero()},
        {1.5, at(1899, 12, 31, 12)},
        {-1.25, at(1899, 12, 29, 6)},
        {45000, at(2023, 3, 15)},
        {text("2024-13-01"), {}, 13}, {text("2023-02-29"), {}, 13}, {text("2024-03-05 24:00"), {}, 13},
        {text("2024-03-05 12:60"), {}, 13}, {text("0000-00-00 00:00"), {}, 13}, {text("2024-03/05"), {}, 13},
        {text(""), {}, 13}, {text("abc"), {}, 13}, {text("20240305"), {}, 13},
        {1e9, {}, 6}, {QVariant(), {}, 94},
    };
    for (const Case& c : cases) {
        QDateTime got;
        EXPECT_EQ(errorOf([&] { got = CDate(c.value); }), c.error) << show(c.value);
        if (!c.error) {
            EXPECT_EQ(got, c.expected) << show(c.value);
        }
        // For texts, IsDate must agree with whether CDate succeeded, row by row.
        if (c.value.typeId() == QMetaType::QString) {
            EXPECT_EQ(IsDate(c.value), c.error == 0) << show(c.value);
        }
    }
    // Numbers convert but are not dates themselves.
    EXPECT_FALSE(IsDate(45000));
    EXPECT_FALSE(IsDate(QVariant()));
    EXPECT_TRUE(IsDate(QVariant(at(2024, 1, 1))));
    EXPECT_TRUE(IsDate(QVariant(QDate(2024, 1, 1))));
    EXPECT_FALSE(IsDate(QVariant(QDateTime())));
}

// A stored date shows as nothing where the store holds none: Null, an empty
// or blank text, the date zero at any time of its day, or 1900-01-01
// 00:00:00 (an empty text as SQL Server stores it in a date column, read
// back as a date-time or as its text); any other day, the day after the
// zero date included, and any other time of 1900-01-01 show by the pattern.
TEST(Dates, StoredDatesWithoutADayShowAsNothing)
{
    const struct
    {
        QVariant value;
        const char* shown;  // by "yyyy-mm-dd hh:nn"
    } cases[] = {
        {QVariant(), ""},
        {QString(), ""},
        {QStringLiteral("  "), ""},
        {at(1899, 12, 30), ""},
        {at(1899, 12, 30, 10, 15), ""},
        {QStringLiteral("1899-12-30 00:00:00"), ""},
        {QStringLiteral("00:00:00"), ""},
        {QDateTime(), ""},
        {at(1900, 1, 1), ""},
        {QStringLiteral("1900-01-01 00:00:00"), ""},
        {QStringLiteral("1900-01-01"), ""},
        {at(1900, 1, 1, 0, 1), "1900-01-01 00:01"},
        {at(1900, 1, 1, 8), "1900-01-01 08:00"},
        {at(1900, 1, 2), "1900-01-02 00:00"},
        {at(1899, 12, 31), "1899-12-31 00:00"},
        {at(1753, 1, 1), "1753-01-01 00:00"},
        {at(2024, 3, 5, 8, 5), "2024-03-05 08:05"},
        {QStringLiteral("2024-03-05 08:05:09"), "2024-03-05 08:05"},
        {QDate(2024, 3, 5), "2024-03-05 00:00"},
        {QStringLiteral("明天"), "明天"},  // no date, but not a missing one
    };
    for (const auto& c : cases) {
        // Tags every failure in this iteration with the value's text.
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(storedDateText(c.value, QStringLiteral("yyyy-mm-dd hh:nn")), QString::fromUtf8(c.shown));
        // The empty expected text doubles as the marker: isNoDate must hold exactly for the rows
        // shown as nothing.
        EXPECT_EQ(isNoDate(c.value), *c.shown == 0);
        // A list's record holds the date-time the value reads as, and shows it alike.
        if (!c.value.isValid() || c.value.typeId() == QMetaType::QDateTime || IsDate(c.value)) {
            // shownTimeText takes the same layout in Qt's pattern letters, MM for the month and mm
            // for minutes, where storedDateText takes nn for minutes.
            EXPECT_EQ(shownTimeText(recordTime(c.value), u"yyyy-MM-dd HH:mm"), QString::fromUtf8(c.shown));
            EXPECT_EQ(isNoDate(recordTime(c.value)), *c.shown == 0);
        }
    }
}

TEST(Dates, DayCountArithmetic)
{
    EXPECT_EQ(dateZero(), at(1899, 12, 30));
    struct Case { QDateTime value; double days; };
    // Days count from 1899-12-30, with the time as the fraction of a day: 1900-01-01 is 2 and
    // 2023-03-15 18:00 is 45000.75. The range runs from 100-01-01 (-657434) to 9999-12-31
    // (2958465).
    const std::vector<Case> cases = {
        {at(1899, 12, 30), 0}, {at(1899, 12, 30, 6), 0.25}, {at(1899, 12, 29, 6), -1.25},
        {at(1900, 1, 1), 2}, {at(2023, 3, 15, 18), 45000.75}, {at(100, 1, 1), -657434},
        {at(9999, 12, 31), 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(toOADate(c.value), c.days) << c.value.toString().toStdString();
        // Each row is checked in both directions, so the two functions must be exact inverses at
        // these points.
        EXPECT_EQ(fromOADate(c.days), c.value) << c.days;
    }
    // Seconds survive the trip through the fraction.
    const QDateTime t = at(2024, 3, 5, 23, 59, 59);
    EXPECT_EQ(fromOADate(toOADate(t)), t);
    // A fraction a hair short of a whole day rounds into the next day, not to 24:00.
    EXPECT_EQ(fromOADate(1.9999999999), at(1900, 1, 1));
    // One day past either end of the range, or NaN, gives an invalid QDateTime instead of an
    // error.
    EXPECT_FALSE(fromOADate(2958466).isValid());
    EXPECT_FALSE(fromOADate(-657435).isValid());
    EXPECT_FALSE(fromOADate(std::nan("")).isValid());
    // An invalid QDateTime counts as day 0.
    EXPECT_EQ(toOADate(QDateTime()), 0);
    // Differences in days, as the windows compute ages and stays.
    EXPECT_EQ(toOADate(at(2024, 3, 1)) - toOADate(at(2024, 2, 28)), 2);
}

// Rounding goes half away from zero (2.5 gives 3 and -2.5 gives -3). 1.005, stored just below the
// half, still gives 1.01, so the result does not follow the binary value's exact digits. A
// negative that rounds to zero loses its sign: -0.001 gives 0.00.
TEST(Format, NumberPatterns)
{
    struct Case { const char* pattern; QVariant value; const char* expected; };
    // A 0 forces a digit and a # shows one only when needed, so "#.##" of 0 is empty and of 0.5 is
    // ".5". A trailing point with no digit after it is dropped. Any comma groups the whole integer
    // part by threes, however many # come before it. Numeric texts and Currency format as numbers
    // and True as -1. Other texts come back unchanged, Null gives nothing, and an empty pattern
    // gives the CStr form.
    const std::vector<Case> cases = {
        {"0", 0, "0"}, {"0", 2.5, "3"}, {"0", -2.5, "-3"}, {"0", 1234.5, "1235"}, {"0", 0.4, "0"},
        {"0.00", 0, "0.00"}, {"0.00", 1.005, "1.01"}, {"0.00", -1234.567, "-1234.57"},
        {"0.00", 0.125, "0.13"}, {"0.00", -0.001, "0.00"}, {"0.00", 0.1 + 0.2, "0.30"},
        {"#,##0.00", 0, "0.00"}, {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"}, {"#,##0.00", 999.995, "1,000.00"}, {"#,##0.00", 12, "12.00"},
        {"##,###,##0.00", 1e12, "1,000,000,000,000.00"}, {"##,###,##0.00", 12.5, "12.50"},
        {"##,###,##0.00", 0, "0.00"}, {"##,###,##0.00", -0.5, "-0.50"},
        {"###,##0.00", 1234567.5, "1,234,567.50"}, {"###,##0.00", 0.5, "0.50"}, {"###,##0.00", 123, "123.00"},
        {"0.###", 1, "1"}, {"0.###", 0.5, "0.5"}, {"0.###", 0.12345, "0.123"}, {"0.###", 0.0005, "0.001"},
        {"0.###", 0, "0"}, {"0.###", 0.25, "0.25"},
        {"##0.00", 0, "0.00"}, {"##0.00", 12345.678, "12345.68"}, {"##0.00", -0.5, "-0.50"},
        {"#0.00", 3.14159, "3.14"}, {"#0.00", 0, "0.00"}, {"#0.00", 1.0 / 3, "0.33"},
        {"#,###.00", 0, ".00"}, {"#,###.00", 1234, "1,234.00"}, {"#,###.00", 0.5, ".50"},
        {"#,###.00", -12.345, "-12.35"},
        {"##0.00##", 1.5, "1.50"}, {"##0.00##", 1.23456, "1.2346"}, {"##0.00##", 1.2345, "1.2345"},
        {"##0.00##", 1.234, "1.234"}, {"##0.00##", 0, "0.00"},
        {"###0.####", 1.5, "1.5"}, {"###0.####", 2, "2"}, {"###0.####", 0.00001, "0"},
        {"###0.####", 1234.56789, "1234.5679"},
        {"###0.00", 5, "5.00"}, {"###0.00", 12345.5, "12345.50"},
        {"###,###,##0.00", 123456789.123, "123,456,789.12"}, {"###,###,##0.00", 0, "0.00"},
        {"#.##", 0, ""}, {"#.##", 0.5, ".5"}, {"#.##", 12.345, "12.35"}, {"#.##", 3, "3"},
        {"#,###,##0.00", 1234567.1, "1,234,567.10"}, {"#,###,##0.00", 1000, "1,000.00"},
        {"###,##0.##", 1234.5, "1,234.5"}, {"###,##0.##", 0, "0"}, {"###,##0.##", 1000, "1,000"},
        {"###,##0.##", -1234567.891, "-1,234,567.89"},
        {"#####0.00", 1234567.891, "1234567.89"}, {"#####0.00", 0.006, "0.01"},
        {".00", 0.5, ".50"}, {".00", 12.5, "12.50"}, {".00", 0, ".00"},
        {"#,###,##0", 1234567.5, "1,234,568"}, {"#,###,##0", 0, "0"}, {"#,###,##0", -999.5, "-1,000"},
        {"###.##", 0, ""}, {"###.##", 12, "12"}, {"###.##", 12.3, "12.3"},
        {"###", 0, ""}, {"###", 35, "35"}, {"###", 1234, "1234"}, {"###", 12.5, "13"}, {"###", 0.4, ""},
        {"0.##", 0, "0"}, {"0.##", 0.255, "0.26"}, {"0.##", 2.1, "2.1"},
        // Other characters are shown where they stand.
        {"##岁", 35, "35岁"}, {"##岁", 7, "7岁"}, {"##0.00％", 12.3456, "12.35％"},
        // A point is shown only before a digit, also with text after it.
        {"0.##元", 40, "40元"}, {"0.##元", 40.5, "40.5元"},
        // Large values keep every integer digit.
        {"#,##0", 1e20, "100,000,000,000,000,000,000"}, {"0", 123456789012345.0, "123456789012345"},
        // Other value kinds.
        {"#,##0.00", cur("1234.5"), "1,234.50"}, {"0.00", cur("-0.005"), "-0.01"},
        {"0.00", QVariant(qlonglong(7)), "7.00"}, {"0", true, "-1"},
        {"#,##0.00", text("1,234.5"), "1,234.50"}, {"0.00", text(" 2.345 "), "2.35"},
        {"0.00", text("abc"), "abc"}, {"0.00", text(""), ""}, {"0.00", QVariant(), ""},
        {"", 12.5, "12.5"}, {"", cur("3.10"), "3.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << c.pattern << " of " << show(c.value);
}

TEST(Format, DatePatterns)
{
    const QVariant afternoon = at(2009, 3, 5, 14, 7, 9);
    const QVariant morning = at(2009, 3, 5, 8, 5, 3);
    struct Case { const char* pattern; QVariant value; const char* expected; };
    // Year, day, hour and second letters match in either case. M or m is the month unless it
    // follows an hour, where it means minutes, and "mm:ss" with no hour also reads minutes. Date
    // texts and day counts, also as text, are converted first. A non-date text comes back
    // unchanged, Null gives nothing, and an empty pattern shows the full date-time.
    const std::vector<Case> cases = {
        {"YYYY-MM-DD HH:MM:SS", afternoon, "2009-03-05 14:07:09"},
        {"YYYY-MM-DD HH:MM", afternoon, "2009-03-05 14:07"},
        {"YYYY-MM-DD", afternoon, "2009-03-05"},
        {"yyyy-mm-dd", afternoon, "2009-03-05"},
        {"YYYY-MM-dd", afternoon, "2009-03-05"},
        {"yyyy-mm-dd hh:mm", afternoon, "2009-03-05 14:07"},
        {"yy-mm-dd hh:mm:ss", afternoon, "09-03-05 14:07:09"},
        {"YYYY-MM-DD hh:mm:ss", afternoon, "2009-03-05 14:07:09"},
        {"hh:mm", afternoon, "14:07"}, {"HH:MM", morning, "08:05"}, {"HH:MM:SS", morning, "08:05:03"},
        {"yyyy", afternoon, "2009"}, {"MM", afternoon, "03"}, {"mm", afternoon, "03"},
        {"DD", afternoon, "05"}, {"dd", afternoon, "05"},
        // Digits and other characters stand as they are.
        {"YYYY-MM-DD 23:59:59", afternoon, "2009-03-05 23:59:59"},
        {"yyyy-mm-dd 00:00:00", afternoon, "2009-03-05 00:00:00"},
        {"YYYY年MM月DD日", afternoon, "2009年03月05日"},
        // A minute before seconds without an hour.
        {"mm:ss", afternoon, "07:09"},
        // Other value kinds: date texts, day counts, QDate.
        {"YYYY-MM-DD HH:MM:SS", text("2009-3-5 14:07"), "2009-03-05 14:07:00"},
        {"YYYY-MM-DD HH:MM", 40000.5, "2009-07-06 12:00"},
        {"YYYY-MM-DD HH:MM", text("40000.5"), "2009-07-06 12:00"},
        {"YYYY-MM-DD", QVariant(QDate(2009, 3, 5)), "2009-03-05"},
        {"YYYY-MM-DD", text("不是日期"), "不是日期"},
        {"YYYY-MM-DD", QVariant(), ""},
        {"", afternoon, "2009-03-05 14:07:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << c.pattern << " of " << show(c.value);
}

TEST(TextFunctions, BehaveAsTheWindowsExpect)
{
    struct Case { const char* what; std::function<QString()> call; const char* expected; };
    // The Trim functions strip only the plain space: tabs and the ideographic space U+3000 stay.
    // TrimView returns a view of the same span. Left, Right and Mid count each of these Chinese
    // characters as one, stop at the text's end instead of failing, and Mid starts at 1.
    const std::vector<Case> cases = {
        {"Trim", [] { return Trim(QStringLiteral("  a b  ")); }, "a b"},
        {"Trim keeps tabs", [] { return Trim(QStringLiteral("\ta \t")); }, "\ta \t"},
        {"Trim keeps full-width blanks", [] { return Trim(QStringLiteral("\u3000a ")); }, "\u3000a"},
        {"TrimView as Trim", [] { return TrimView(u"  \u3000a\t b  ").toString(); }, "\u3000a\t b"},
        {"TrimView of blanks only", [] { return TrimView(u"   ").toString(); }, ""},
        {"LTrim", [] { return LTrim(QStringLiteral("  a  ")); }, "a  "},
        {"RTrim", [] { return RTrim(QStringLiteral("  a  ")); }, "  a"},
        {"Left", [] { return Left(QStringLiteral("中文ab"), 3); }, "中文a"},
        {"Left past end", [] { return Left(QStringLiteral("abc"), 5); }, "abc"},
        {"Right", [] { return Right(QStringLiteral("abcdef"), 2); }, "ef"},
        {"Right past end", [] { return Right(QStringLiteral("abc"), 9); }, "abc"},
        {"Mid", [] { return Mid(QStringLiteral("abcdef"), 2, 3); }, "bcd"},
        {"Mid to end", [] { return Mid(QStringLiteral("abcdef"), 4); }, "def"},
        {"Mid past end", [] { return Mid(QStringLiteral("abc"), 5); }, ""},
        {"Mid long", [] { return Mid(QStringLiteral("abc"), 2, 99); }, "bc"},
        {"UCase", [] { return UCase(QStringLiteral("abc中")); }, "ABC中"},
        {"LCase", [] { return LCase(QStringLiteral("ABC中")); }, "abc中"},
        {"Space", [] { return Space(3); }, "   "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), QString::fromUtf8(c.expected)) << c.what;

    struct Pos { qint64 start; const char* text; const char* find; qint64 expected; };
    // InStr takes a start from 1 and returns the position from 1, or 0 when nothing is found. It
    // compares case by case, so "b" is not found in "ABC". An empty search text is found at the
    // start while the start is within the text; at Len + 1 it gives 0.
    const std::vector<Pos> positions = {
        {1, "abcabc", "c", 3}, {4, "abcabc", "c", 6}, {1, "abc", "x", 0}, {1, "abc", "", 1},
        {3, "abc", "", 3}, {4, "abc", "", 0}, {9, "abc", "a", 0}, {1, "住院病人", "病人", 3}, {1, "ABC", "b", 0},
    };
    for (const Pos& p : positions)
        EXPECT_EQ(InStr(p.start, QString::fromUtf8(p.text), QString::fromUtf8(p.find)), p.expected)
            << p.start << " " << p.text << " " << p.find;
    // Without a start, the search begins at the first character.
    EXPECT_EQ(InStr(QStringLiteral("abc"), QStringLiteral("bc")), 2);
    EXPECT_EQ(Len(QStringLiteral("中文")), 2);

    struct Bad { const char* what; std::function<void()> call; };
    // A negative length or count and a start of 0 raise InvalidProcedureCall instead of being
    // clamped like lengths past the end.
    const std::vector<Bad> bad = {
        {"Left -1", [] { Left(QStringLiteral("a"), -1); }},
        {"Right -1", [] { Right(QStringLiteral("a"), -1); }},
        {"Mid 0", [] { Mid(QStringLiteral("a"), 0); }},
        {"Mid length -2", [] { Mid(QStringLiteral("a"), 1, -2); }},
        {"InStr 0", [] { InStr(0, QStringLiteral("a"), QStringLiteral("a")); }},
        {"Space -1", [] { Space(-1); }},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(errorOf(b.call), ErrNo::InvalidProcedureCall) << b.what;
}

} // namespace
