/*
 * Exercises Recordset, an in-memory set of named columns and rows. The tests cover its open and
 * closed states, field lookup by name without regard to case, cursor moves, client-side filter and
 * sort criteria, copies and moves, the typed Field readers and their error numbers, taking rows
 * out, and rows read back from a SqliteConnection store. Most tests build the five-row fixture
 * from parameters(), act on it, and compare ids() or error numbers. errorOf turns a thrown
 * AppError into its Number, so 0 means the call returned normally. Each set keeps its own cursor,
 * filter, sort and written values, even after being copied from another.
 */
#include "db/DateText.h"
#include "db/Recordset.h"
#include "db/SqliteConnection.h"
#include "platform/VbValue.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// Runs f and returns the Number of any AppError it throws, or 0 if f returns. Exceptions of other
// types are not caught here and so fail the test that called it.
qint32 errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.Number;
    }
    return 0;
}

// id, parame_name, input, amount (number or Null)
Recordset parameters()
{
    // The rows are chosen for edge cases. Row 3's name "Alpha " differs from row 4's "alpha" only
    // in case and a trailing blank, so criteria that ignore both match the pair. Row 3's amount
    // and row 5's input are Null. The amounts mix whole numbers (2, 10, 9) with 2.5, so an
    // ordering by text rather than by number would put 10 before 9 and show up.
    return Recordset({u8("id"), u8("parame_name"), u8("input"), u8("amount")},
                     {{1, u8("护士工作站(计价单)"), u8("ABC"), 2},
                      {2, u8("护士工作站(设置1)"), u8("xabx"), 10},
                      {3, u8("Alpha "), u8("a_c"), QVariant()},
                      {4, u8("alpha"), u8("abc"), 9},
                      {5, u8("beta"), QVariant(), 2.5}});
}

// Starts with MoveFirst, so it walks every visible row whatever the cursor's place, and leaves the
// set at Eof. The ids come back in the order the set shows them, after any filter and sort.
QList<int> ids(Recordset& rs)
{
    QList<int> out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out << rs.Fields(u8("id")).Lng();
    return out;
}

// An open set (State 1) without rows is at Eof and Bof at once. Fields(name) still resolves here,
// and only reading its Value raises NoCurrentRecord. A default-constructed set has no columns and
// also reports Eof.
TEST(Recordset, EmptySetIsAtEofAndBofAtOnce)
{
    Recordset rs({u8("a")}, {});
    EXPECT_EQ(rs.State(), 1);
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.Bof());
    EXPECT_EQ(errorOf([&] { rs.Fields(u8("a")).Value(); }), ErrNo::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), ErrNo::NoCurrentRecord);
    Recordset none;
    EXPECT_TRUE(none.Eof());
    EXPECT_EQ(none.FieldCount(), 0);
}

// A name lookup ignores case, but Name() gives back the column's own spelling. An index is
// 0-based, so 4 is one past the last of four columns. Like -1, it fails with the same ItemNotFound
// as an unknown name.
TEST(Recordset, FieldsByNameWithoutCaseAndByIndex)
{
    Recordset rs = parameters();
    EXPECT_EQ(rs.Fields(u8("PARAME_NAME")).Text(), u8("护士工作站(计价单)"));
    EXPECT_EQ(rs.Fields(u8("Parame_Name")).Name(), u8("parame_name"));
    EXPECT_EQ(rs.Fields(1).Text(), u8("护士工作站(计价单)"));
    EXPECT_EQ(rs[u8("ID")], QVariant(1));
    EXPECT_TRUE(rs.HasField(u8("Input")));
    EXPECT_FALSE(rs.HasField(u8("inputs")));
    try {
        rs.Fields(u8("no_such"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::ItemNotFound);
        EXPECT_EQ(e.Description, u8("在对应所需名称或序数的集合中，未找到项目。"));
    }
    EXPECT_EQ(errorOf([&] { rs.Fields(4); }), ErrNo::ItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.Fields(-1); }), ErrNo::ItemNotFound);
}

// Any spelling of a name, read again, on any row, after a filter, in a copy,
// finds the first column of that name without regard to case, and a name
// that is not there stays absent.
TEST(Recordset, EachSpellingFindsWhatFoldingFinds)
{
    // Two headers, "BedNo" and "bedno", are the same name once case is ignored. The others mix
    // CJK, German and Greek text, to test case folding beyond ASCII.
    Recordset rs({u8("BedNo"), u8("床号"), u8("ÄRZTE"), u8("bedno"), u8("Straße"), u8("Σοφία")},
                 {{u8("01"), u8("一床"), u8("甲"), u8("dup1"), u8("s1"), u8("g1")},
                  {u8("02"), u8("二床"), u8("乙"), u8("dup2"), u8("s2"), u8("g2")},
                  {u8("03"), u8("三床"), u8("丙"), u8("dup3"), u8("s3"), u8("g3")}});
    struct Case
    {
        const char* spelling;
        int column;  // -1: not a field
    };
    // "ARZTE" and "STRASSE" are absent, so folding only changes case: it neither drops the umlaut
    // nor expands ß into "ss". Inner blanks count, and the empty name names no field.
    const Case cases[] = {
        {"BedNo", 0}, {"BEDNO", 0}, {"bedno", 0}, {"bEdNo", 0},  // the first of two names wins
        {"床号", 1},  {"ärzte", 2}, {"Ärzte", 2}, {"ÄRZTE", 2},  {"ARZTE", -1},
        {"STRASSE", -1}, {"straße", 4}, {"ΣΟΦΊΑ", 5}, {"σοφία", 5}, {"床 号", -1}, {"", -1}};
    // For every spelling, HasField must agree with Fields. A found name must resolve to the
    // expected column, so column 3 "bedno" never wins over column 0. It must also read the same
    // value as the positional read on the current row. bed is the BedNo text of the row the cursor
    // stands on.
    auto check = [&](const Recordset& set, const QString& bed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.spelling);
            const QString name = u8(c.spelling);
            EXPECT_EQ(set.HasField(name), c.column >= 0);
            if (c.column < 0) {
                EXPECT_EQ(errorOf([&] { set.Fields(name); }), ErrNo::ItemNotFound);
                continue;
            }
            EXPECT_EQ(set.Fields(name).Name(), set.FieldName(c.column));
            EXPECT_EQ(set.Fields(name).Value(), set.Fields(c.column).Value());
            EXPECT_EQ(set.Fields(u8("bedno")).Text(), bed);
        }
    };
    check(rs, u8("01"));  // every spelling met for the first time
    check(rs, u8("01"));  // and again, remembered
    rs.MoveNext();
    check(rs, u8("02"));
    // Filters on the CJK-named column. Only the third row is left, and the cursor moves onto it.
    rs.setFilter(u8("床号 = '三床'"));
    check(rs, u8("03"));
    // The copy starts with rs's filter and cursor, then gets a filter of its own. The check of rs
    // afterwards shows that the copy's filter left rs still on its third row.
    Recordset copy = rs;
    copy.setFilter(u8("BEDNO = '01'"));
    check(copy, u8("01"));
    check(rs, u8("03"));
    // Another set with the same names in another order answers for itself.
    Recordset other({u8("Straße"), u8("bedno")}, {{u8("s"), u8("b")}});
    EXPECT_EQ(other.Fields(u8("BEDNO")).Text(), u8("b"));
    EXPECT_EQ(other.Fields(u8("straße")).Text(), u8("s"));
    EXPECT_EQ(rs.Fields(u8("BEDNO")).Text(), u8("03"));
}

// A fresh set stands on its first row, and AbsolutePosition counts from 1. Past the end it is 0.
// MovePrevious from Eof goes back to the last row. With five rows, position 6 is refused, though
// the test does not pin the error number.
TEST(Recordset, MovingAndReadingPastTheEnd)
{
    Recordset rs = parameters();
    EXPECT_FALSE(rs.Bof());
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    rs.MoveLast();
    EXPECT_EQ(rs.Fields(u8("id")).Lng(), 5);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.AbsolutePosition(), 0);
    // The unknown name is reported before the missing row.
    EXPECT_EQ(errorOf([&] { rs.Fields(u8("x")); }), ErrNo::ItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.Fields(u8("id")).Value(); }), ErrNo::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), ErrNo::NoCurrentRecord);
    rs.MovePrevious();
    EXPECT_EQ(rs.Fields(u8("id")).Lng(), 5);
    rs.setAbsolutePosition(2);
    EXPECT_EQ(rs.Fields(u8("id")).Lng(), 2);
    EXPECT_NE(errorOf([&] { rs.setAbsolutePosition(6); }), 0);
}

// After Close, State reports 0, and every other member tried raises ObjectClosed. A second Close
// is accepted without an error.
TEST(Recordset, ClosedSetRefusesEverythingButState)
{
    Recordset rs = parameters();
    rs.Close();
    EXPECT_EQ(rs.State(), 0);
    EXPECT_EQ(errorOf([&] { rs.RecordCount(); }), ErrNo::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.Eof(); }), ErrNo::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), ErrNo::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.Fields(u8("id")); }), ErrNo::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.setFilter(QString()); }), ErrNo::ObjectClosed);
    EXPECT_EQ(errorOf([&] { rs.Close(); }), 0);
}

// One filter criterion, with the ids it should leave in the set's stored order.
struct FilterCase
{
    const char* criterion;
    QList<int> ids;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.criterion; }

class RecordsetFilter : public ::testing::TestWithParam<FilterCase>
{
};

// RecordCount counts only the rows a filter lets through. A null QString clears the filter, and
// all five rows come back.
TEST_P(RecordsetFilter, ShowsOnlyMatchingRows)
{
    Recordset rs = parameters();
    rs.setFilter(u8(GetParam().criterion));
    EXPECT_EQ(rs.RecordCount(), GetParam().ids.size());
    EXPECT_EQ(ids(rs), GetParam().ids);
    rs.setFilter(QString());
    EXPECT_EQ(rs.RecordCount(), 5);
}

// Equality ignores case and trailing blanks, both in the data ("Alpha ") and in the literal. like
// takes % and _ wildcards and also ignores case, so '%ab%' finds "ABC". A Null cell matches no
// comparison: row 5 fails even '%', and row 3 fails every amount test. Amounts compare as numbers
// even against the text '9', so 10 and 9 pass >= '9'. A column name may stand in brackets.
INSTANTIATE_TEST_SUITE_P(
    Criteria, RecordsetFilter,
    ::testing::Values(FilterCase{"parame_name = '护士工作站(计价单)'", {1}},
                      FilterCase{"parame_name = '护士工作站(计价单)   '", {1}},
                      FilterCase{"PARAME_NAME='ALPHA'", {3, 4}},
                      FilterCase{"parame_name <> 'alpha'", {1, 2, 5}},
                      FilterCase{"parame_name = 'nobody'", {}},
                      FilterCase{"input like '%ab%'", {1, 2, 4}},
                      FilterCase{"input like 'a_c'", {1, 3, 4}},
                      FilterCase{"input like '%'", {1, 2, 3, 4}},  // Null never matches
                      FilterCase{"amount = 2", {1}},
                      FilterCase{"amount > 2", {2, 4, 5}},
                      FilterCase{"amount >= '9'", {2, 4}},
                      FilterCase{"amount < -1", {}},
                      FilterCase{"[input] = 'abc'", {1, 4}}));

// An unknown column fails with ItemNotFound. A criterion that does not parse fails with 3001: a
// missing or unknown operator, an unquoted value, a missing column, or a second comparison joined
// by and.
TEST(Recordset, FilterErrors)
{
    Recordset rs = parameters();
    EXPECT_EQ(errorOf([&] { rs.setFilter(u8("nosuch = 'x'")); }), ErrNo::ItemNotFound);
    for (const char* bad : {"parame_name 'x'", "parame_name = 'x' and id = 1", "parame_name ~ 'x'",
                            "parame_name = x", "= 'x'"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf([&] { rs.setFilter(u8(bad)); }), 3001);
    }
}

// Each setFilter replaces the previous criterion rather than narrowing it, and puts the cursor on
// the first row it lets through. Otherwise the 'beta' filter, applied inside the first one, would
// leave no row.
TEST(Recordset, FilterAppliedManyTimesOnOneSet)
{
    // The nurse-station parameter reader filters one result once per parameter.
    Recordset rs = parameters();
    for (int round = 0; round < 3; ++round) {
        rs.setFilter(u8("parame_name = '护士工作站(设置1)'"));
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs.Fields(u8("id")).Lng(), 2);
        rs.setFilter(u8("parame_name = 'beta'"));
        EXPECT_EQ(rs.Fields(u8("id")).Lng(), 5);
    }
}

// One sort text, with the ids in the order the sorted set should show them.
struct SortCase
{
    const char* sort;
    QList<int> ids;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.sort; }

class RecordsetSort : public ::testing::TestWithParam<SortCase>
{
};

// The sort reorders the set itself, and ids() reads the new order from the first row.
TEST_P(RecordsetSort, OrdersRowsOnTheClient)
{
    Recordset rs = parameters();
    rs.setSort(u8(GetParam().sort));
    EXPECT_EQ(ids(rs), GetParam().ids);
}

// Null sorts before every value ascending and after every value descending. Text compares without
// case or trailing blanks, and ties keep their stored order in both directions: row 3 stays ahead
// of row 4. CJK names sort after the Latin ones. Keys are separated by commas, and each key takes
// its own direction. An empty text restores the stored order.
INSTANTIATE_TEST_SUITE_P(
    Orders, RecordsetSort,
    ::testing::Values(SortCase{"amount", {3, 1, 5, 4, 2}},          // Null first, 10 after 9
                      SortCase{"amount DESC", {2, 4, 5, 1, 3}},
                      SortCase{"parame_name", {3, 4, 5, 1, 2}},      // "Alpha " = "alpha": kept in order
                      SortCase{"PARAME_NAME desc", {2, 1, 5, 3, 4}},
                      SortCase{"parame_name ASC, id DESC", {4, 3, 5, 1, 2}},
                      SortCase{"", {1, 2, 3, 4, 5}}));

// The sort orders only the rows the filter lets through. '%a%' keeps rows 1 to 4, because row 5's
// input is Null. Amount DESC then gives 10, 9, 2 and Null last: ids 2, 4, 1, 3. An unknown column
// fails with ItemNotFound, and an unknown direction word with 3001.
TEST(Recordset, SortAndFilterTogether)
{
    Recordset rs = parameters();
    rs.setFilter(u8("input like '%a%'"));
    rs.setSort(u8("amount DESC"));
    EXPECT_EQ(ids(rs), (QList<int>{2, 4, 1, 3}));
    EXPECT_EQ(errorOf([&] { rs.setSort(u8("nosuch")); }), ErrNo::ItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.setSort(u8("id sideways")); }), 3001);
}

// A move takes the cursor along, so b stands on the second row. The moved-from set is still open,
// with no rows, so it is at Eof. Move assignment also keeps position 2.
TEST(Recordset, MovedSetKeepsItsPlaceAndLeavesAnOpenEmptyOne)
{
    Recordset a({QStringLiteral("x")}, {{1}, {2}});
    a.MoveNext();
    Recordset b(std::move(a));
    EXPECT_EQ(b.Fields(QStringLiteral("X")).Lng(), 2);
    EXPECT_EQ(a.State(), 1);  // NOLINT(bugprone-use-after-move): the moved-from state is promised
    EXPECT_TRUE(a.Eof());
    a = std::move(b);
    EXPECT_EQ(a.AbsolutePosition(), 2);
    EXPECT_EQ(b.RecordCount(), 0);  // NOLINT(bugprone-use-after-move)
}

// 40000 is beyond what 16 bits hold. Every eighth row (i % 8 == 0) has "x", so 5000 rows have "x"
// and 35000 have "y". The filter 'Y' finds those 35000 without regard to case. The last of them is
// n = 39999, since 39999 % 8 is 7.
TEST(Recordset, CountsBeyondSixteenBits)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 40000; ++i)
        rows.push_back({qlonglong(i), i % 8 == 0 ? u8("x") : u8("y")});
    Recordset rs({u8("n"), u8("k")}, std::move(rows));
    EXPECT_EQ(rs.RecordCount(), 40000);
    qint64 seen = 0;
    for (; !rs.Eof(); rs.MoveNext())
        ++seen;
    EXPECT_EQ(seen, 40000);
    rs.setFilter(u8("k = 'Y'"));
    EXPECT_EQ(rs.RecordCount(), 35000);
    rs.MoveLast();
    EXPECT_EQ(rs.AbsolutePosition(), 35000);
    EXPECT_EQ(rs.Fields(u8("n")).Lng(), 39999);
}

// A write lands only in the set that made it. The copy taken before the write still reads 0, and
// moving the copy leaves rs on row 1.
TEST(Recordset, ValuesWrittenInMemoryBelongToOneCopy)
{
    Recordset rs({u8("Amount")}, {{0}, {3}});
    Recordset copy = rs;
    rs.Fields(u8("amount")).setValue(1);
    EXPECT_EQ(rs.Fields(u8("Amount")).Lng(), 1);
    EXPECT_EQ(copy.Fields(u8("Amount")).Lng(), 0);
    copy.MoveNext();
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    EXPECT_EQ(copy.Fields(u8("Amount")).Lng(), 3);
    // A value written under a filter lands in the row shown.
    rs.setFilter(u8("Amount = 3"));
    rs.Fields(0).setValue(4);
    rs.setFilter(QString());
    rs.MoveLast();
    EXPECT_EQ(rs.Fields(0).Lng(), 4);
}

// Picks which typed accessor read() calls.
enum class Reader { Text, Dbl, Lng, Int, Cur, Date, Bool };

// Wraps each accessor's result in a QVariant, so that one table of cases can compare results of
// different types.
QVariant read(const Field& f, Reader r)
{
    switch (r) {
    case Reader::Text: return f.Text();
    case Reader::Dbl: return f.Dbl();
    case Reader::Lng: return f.Lng();
    case Reader::Int: return f.Int();
    case Reader::Cur: return QVariant::fromValue(f.Cur());
    case Reader::Date: return f.Date();
    case Reader::Bool: return f.Bool();
    }
    return {};
}

// A single stored value, the reader to apply, and either the expected value or, when error is
// nonzero, the expected error number.
struct ReadCase
{
    const char* what;
    QVariant value;
    Reader reader;
    QVariant expected;  // ignored when error is set
    qint32 error;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class TypedReaders : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(TypedReaders, ConvertOrFailLikeTheHospitalPrograms)
{
    const ReadCase& c = GetParam();
    // The value under test is the only cell of a one-column, one-row set.
    Recordset rs({u8("v")}, {{c.value}});
    if (c.error) {
        EXPECT_EQ(errorOf([&] { read(rs.Fields(0), c.reader); }), c.error);
    } else {
        EXPECT_EQ(read(rs.Fields(0), c.reader), c.expected);
    }
}

// Every reader fails on Null with InvalidUseOfNull, Text included, while an empty string reads as
// itself. Numeric text is read past its blanks. Int holds -32768..32767 and Lng 32 bits. Fractions
// round half to even, so 2.5 gives 2 and 3.5 gives 4, and 32767.5 rounds to 32768 and overflows.
// Currency keeps four decimals as a raw integer: 1.23456 becomes raw 12346, and raw 125000 prints
// as "12.5". Bool reads 0 as false and any other number as true.
INSTANTIATE_TEST_SUITE_P(
    Conversions, TypedReaders,
    ::testing::Values(
        ReadCase{"null text", QVariant(), Reader::Text, {}, ErrNo::InvalidUseOfNull},
        ReadCase{"null number", QVariant(), Reader::Dbl, {}, ErrNo::InvalidUseOfNull},
        ReadCase{"null long", QVariant(), Reader::Lng, {}, ErrNo::InvalidUseOfNull},
        ReadCase{"null int", QVariant(), Reader::Int, {}, ErrNo::InvalidUseOfNull},
        ReadCase{"null money", QVariant(), Reader::Cur, {}, ErrNo::InvalidUseOfNull},
        ReadCase{"null date", QVariant(), Reader::Date, {}, ErrNo::InvalidUseOfNull},
        ReadCase{"null flag", QVariant(), Reader::Bool, {}, ErrNo::InvalidUseOfNull},
        ReadCase{"empty text is no null", QString(""), Reader::Text, QString(""), 0},
        ReadCase{"text number", QString(" 12.5 "), Reader::Dbl, 12.5, 0},
        ReadCase{"text no number", QString("abc"), Reader::Dbl, {}, ErrNo::TypeMismatch},
        ReadCase{"text no int", QString("1x"), Reader::Int, {}, ErrNo::TypeMismatch},
        ReadCase{"int limit", qlonglong(32767), Reader::Int, qint16(32767), 0},
        ReadCase{"int low limit", qlonglong(-32768), Reader::Int, qint16(-32768), 0},
        ReadCase{"int overflow", qlonglong(32768), Reader::Int, {}, ErrNo::Overflow},
        ReadCase{"int overflow low", qlonglong(-32769), Reader::Int, {}, ErrNo::Overflow},
        ReadCase{"int rounds half to even down", 2.5, Reader::Int, qint16(2), 0},
        ReadCase{"int rounds half to even up", 3.5, Reader::Int, qint16(4), 0},
        ReadCase{"int from rounding past the limit", 32767.5, Reader::Int, {}, ErrNo::Overflow},
        ReadCase{"long overflow", 2147483648.0, Reader::Lng, {}, ErrNo::Overflow},
        ReadCase{"long from text", QString("-7"), Reader::Lng, qint32(-7), 0},
        ReadCase{"money from double", 1.23456, Reader::Cur, QVariant::fromValue(Currency::fromRaw(12346)), 0},
        ReadCase{"money text", QVariant::fromValue(Currency::fromRaw(125000)), Reader::Text, QString("12.5"), 0},
        ReadCase{"number text", qlonglong(3), Reader::Text, QString("3"), 0},
        ReadCase{"date from text", QString("2024-03-05 08:05"), Reader::Date,
                 QDateTime(QDate(2024, 3, 5), QTime(8, 5)), 0},
        ReadCase{"date from bad text", QString("2024-13-05"), Reader::Date, {}, ErrNo::TypeMismatch},
        ReadCase{"flag zero", qlonglong(0), Reader::Bool, false, 0},
        ReadCase{"flag non-zero", qlonglong(5), Reader::Bool, true, 0}));

// The typed readers take the type they mostly meet as it is; whatever the
// stored value, each must give (or fail with) what its conversion gives.
TEST(TypedReaders, GiveWhatTheirConversionGives)
{
    // The values cover a null and an empty QString, numeric text, Currency, a valid and a default
    // QDateTime, an integer, a double, an invalid QVariant and a Nullptr-typed one.
    const QDateTime at(QDate(2024, 3, 5), QTime(8, 5));
    const QList<QVariant> values = {QString(u8("张三")), QString(), QString(u8("")), QString(u8("12.5")),
                                    QVariant::fromValue(Currency::fromRaw(125000)), at, QDateTime(),
                                    qlonglong(7), 2.5, QVariant(), QVariant(QMetaType(QMetaType::Nullptr))};
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "Null");
        Recordset rs({u8("v")}, {{v}});
        const Field f = rs.Fields(0);
        // The expectation counts a value as Null exactly when QVariant reports it invalid or null.
        // For those, the reader must raise InvalidUseOfNull instead of passing the value to the
        // conversion.
        const bool null = !v.isValid() || v.isNull();
        // Runs the accessor and the conversion function on the same stored value, and compares
        // their error numbers, then their results. The last check makes sure that a null string
        // and an empty string do not turn into each other on the way through.
        auto same = [&](auto read, auto convert) {
            QVariant got, expected;
            const qint32 gotError = errorOf([&] { got = QVariant::fromValue(read()); });
            const qint32 expectedError =
                null ? qint32(ErrNo::InvalidUseOfNull) : errorOf([&] { expected = QVariant::fromValue(convert(v)); });
            EXPECT_EQ(gotError, expectedError);
            if (!gotError && !expectedError) {
                EXPECT_EQ(got, expected);
                EXPECT_EQ(got.toString().isNull(), expected.toString().isNull());
            }
        };
        same([&] { return f.Text(); }, [](const QVariant& x) { return CStr(x); });
        same([&] { return f.Cur(); }, [](const QVariant& x) { return CCur(x); });
        same([&] { return f.Date(); }, [](const QVariant& x) { return CDate(x); });
    }
}

// A value read is the set's own: moving on, sorting, or a copy of the set
// writing its cell leave it as it was; only a write to the cell in this set
// changes it.
TEST(Recordset, ValueReadStaysUntilItsCellIsWritten)
{
    Recordset rs = parameters();
    // Keeps the reference that Value() returns for the first row's name.
    const QVariant& name = rs.Fields(u8("parame_name")).Value();
    rs.MoveNext();
    rs.setSort(u8("id DESC"));
    Recordset copy = rs;
    copy.MoveLast();
    copy.Fields(u8("parame_name")).setValue(u8("changed in the copy"));
    // The stored order, id DESC and MoveLast all put both sets on row 1. This is the very cell
    // name refers to, yet the copy's write leaves name as it was. Moving and sorting did not
    // change it either.
    EXPECT_EQ(name, QVariant(u8("护士工作站(计价单)")));
    rs.MoveLast();
    rs.Fields(u8("parame_name")).setValue(u8("changed"));
    EXPECT_EQ(rs.Fields(u8("parame_name")).Value(), QVariant(u8("changed")));
    EXPECT_EQ(copy.Fields(u8("parame_name")).Value(), QVariant(u8("changed in the copy")));
}

// The rows taken out of a set come in the order it shows them; a copy of
// the set that shared them keeps its own.
TEST(Recordset, RowsTakenOutInTheirShownOrderLeaveCopiesAlone)
{
    // Sorting by id DESC and then leaving out id 2 shows 5, 4, 3, 1. takeRows hands over those
    // rows in that order, so row 0 is id 5, whose name is "beta".
    Recordset rs = parameters();
    rs.setSort(u8("id DESC"));
    rs.setFilter(u8("id <> 2"));
    const Recordset copy = rs;
    std::vector<std::vector<QVariant>> rows = rs.takeRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], QVariant(5));
    EXPECT_EQ(rows[3][0], QVariant(1));
    EXPECT_EQ(rows[0][1], QVariant(u8("beta")));
    // After the take, rs stays open with no rows. The copy made before still has its four rows.
    EXPECT_EQ(rs.State(), 1);
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(copy.RecordCount(), 4);
    // rowValues takes an index into the stored rows in their original order, whatever the sort and
    // filter. Index 4 is id 5, and the copy shows only four rows.
    EXPECT_EQ(copy.rowValues(4)[1], QVariant(u8("beta")));

    Recordset whole = parameters();
    EXPECT_EQ(whole.takeRows().size(), 5u);
    Recordset closed = parameters();
    closed.Close();
    // takeRows on a closed set fails with ObjectClosed, like the other members.
    EXPECT_EQ(errorOf([&] { closed.takeRows(); }), ErrNo::ObjectClosed);
}

} // namespace

// A field read by name row after row takes a shortcut to the row's values;
// after every way a set can move, change or make another row's values, what
// it reads is the row the set stands on, as the long way gives it.
TEST(Recordset, FieldsReadAfterEveryStepAreTheCurrentRowsValues)
{
    // Each step moves, changes or replaces the set, or makes another row's values. Before it,
    // every field is read by name, so anything remembered from the last read has a chance to go
    // out of date. After it, every name is read twice, and the reads must equal both
    // currentRowValues() and a freshly fetched Field.
    struct Step
    {
        const char* what;
        std::function<void(Recordset& rs)> apply;
    };
    const QString nameField = u8("parame_name");
    // Kept outside the step lambdas, so the copy made in one step stays alive while later steps
    // write to rs.
    std::vector<Recordset> copies;  // copies that outlive their step
    const std::vector<Step> steps = {
        {"next", [](Recordset& rs) { rs.MoveNext(); }},
        {"another row's values made", [](Recordset& rs) { (void)rs.rowValues(4); }},
        {"next again", [](Recordset& rs) { rs.MoveNext(); }},
        {"previous", [](Recordset& rs) { rs.MovePrevious(); }},
        {"last", [](Recordset& rs) { rs.MoveLast(); }},
        {"first", [](Recordset& rs) { rs.MoveFirst(); }},
        {"position", [](Recordset& rs) { rs.setAbsolutePosition(4); }},
        {"sorted", [](Recordset& rs) { rs.setSort(u8("id DESC")); }},
        {"filtered", [](Recordset& rs) { rs.setFilter(u8("id <> 4")); }},
        {"written", [&](Recordset& rs) { rs.Fields(nameField).setValue(u8("written")); }},
        {"a copy written", [&](Recordset& rs) {
             Recordset copy = rs;
             copy.Fields(nameField).setValue(u8("written in the copy"));
         }},
        {"another row written", [&](Recordset& rs) {
             rs.MoveNext();
             rs.Fields(nameField).setValue(u8("below"));
             rs.MovePrevious();
         }},
        {"set anew from a copy", [](Recordset& rs) {
             Recordset copy = rs;
             copy.MoveFirst();
             rs = copy;
         }},
        {"written while a copy shares its rows", [&](Recordset& rs) {
             copies.push_back(rs);
             rs.Fields(nameField).setValue(u8("written again"));
         }},
        {"set anew by a move", [](Recordset& rs) {
             Recordset other = parameters();
             other.MoveLast();
             rs = std::move(other);
         }},
        {"filter cleared", [](Recordset& rs) { rs.setFilter(QString()); }},
    };
    const QStringList names = {u8("id"), nameField, u8("input"), u8("amount")};
    {
        Recordset rs = parameters();
        // A Field object kept across all steps, then fetched again after each step and compared
        // with the name read.
        Field held = rs.Fields(names[1]);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // Read once before the step, so that a shortcut is there to go stale.
            for (const QString& name : names)
                (void)rs.Fields(name).Value();
            (void)held.Value();
            step.apply(rs);
            held = rs.Fields(names[1]);
            for (int twice = 0; twice < 2; ++twice) {
                std::vector<QVariant> read;
                for (const QString& name : names)
                    read.push_back(rs.Fields(name).Value());
                EXPECT_EQ(held.Value(), read[1]);
                EXPECT_EQ(read, rs.currentRowValues());
            }
        }
        // After reading a value on the last row, a move to Eof must make the next read raise
        // NoCurrentRecord, not return the value read before.
        rs.MoveLast();
        (void)rs.Fields(names[0]).Value();
        rs.MoveNext();
        EXPECT_EQ(errorOf([&] { rs.Fields(names[0]).Value(); }), ErrNo::NoCurrentRecord);
        rs.MoveFirst();
        (void)rs.Fields(names[0]).Value();
        // After Close, a new lookup fails with ObjectClosed, and so does a read through the Field
        // fetched earlier.
        rs.Close();
        EXPECT_EQ(errorOf([&] { rs.Fields(names[0]); }), ErrNo::ObjectClosed);
        EXPECT_EQ(errorOf([&] { held.Value(); }), ErrNo::ObjectClosed);
    }
}

TEST(Recordset, RowsTakenInSortOrder)
{
    {
        // The copy is taken before any filter or sort, so it keeps all five rows in stored order.
        Recordset rs = parameters();
        Recordset copy = rs;
        rs.setFilter(u8("input like '%a%'"));
        rs.setSort(u8("amount DESC"));
        QList<int> taken;
        // Same filter and sort as SortAndFilterTogether, so the taken ids are again 2, 4, 1, 3.
        // CLng turns the id cell into a number.
        for (const std::vector<QVariant>& row : rs.takeRows())
            taken << CLng(row[0]);
        EXPECT_EQ(taken, (QList<int>{2, 4, 1, 3}));
        EXPECT_EQ(rs.RecordCount(), 0);
        EXPECT_EQ(ids(copy), (QList<int>{1, 2, 3, 4, 5}));
    }
}

// A store's rows read back as the values written, whether read whole or
// taken out of the set, in the order kept or sorted.
TEST(Recordset, StoreReadingIsTheSetOfItsValues)
{
    // An in-memory store. The table sits in the ordadm database, and its columns carry the
    // declared kinds INTEGER, TEXT, REAL, MONEY and DATETIME.
    std::shared_ptr<SqliteConnection> db = SqliteConnection::openInMemory();
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT, i INTEGER, r REAL, m MONEY, d DATETIME)"));
    const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
    const QDateTime yearStart(QDate(2025, 1, 1), QTime(0, 0));
    const QDateTime morning(QDate(2024, 3, 5), QTime(8, 5, 9));
    struct Case
    {
        QVariant s, i, r, m, d;
    };
    // The first case is all Null. The second holds zero and empty values. The rest hold extremes:
    // the largest and smallest qlonglong, the inexact 0.1 + 0.2, -1e300, and raw Currency -1.
    // There is also -9007199254740993, which is 2^53 + 1 negated and has no exact double, so it
    // must travel as an integer.
    const Case cases[] = {
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {u8(""), qlonglong(0), 0.0, QVariant::fromValue(Currency::fromRaw(0)), midnight},
        {u8("内科病区"), std::numeric_limits<qlonglong>::max(), 0.1 + 0.2,
         QVariant::fromValue(Currency::fromRaw(123456789)), yearStart},
        {u8("内科病区"), std::numeric_limits<qlonglong>::min(), -1e300,
         QVariant::fromValue(Currency::fromRaw(-1)), morning},
        {u8("abc"), qlonglong(-9007199254740993LL), 2.5, QVariant::fromValue(Currency::fromRaw(-9999)), midnight},
    };
    // 400 rounds of 5 cases make 2000 rows, and n is each row's index. Because there are five
    // cases, n % 5 == 4 always falls on the last case, so its "abc" is replaced by a distinct long
    // text.
    const int copies = 400;
    std::vector<std::vector<QVariant>> rows;
    for (int k = 0; k < copies; ++k)
        for (const Case& c : cases) {
            const int n = int(rows.size());
            // Every fifth row a long text of its own.
            const QVariant s = n % 5 == 4 ? QVariant(u8("长期医嘱%1").arg(n).repeated(20)) : c.s;
            rows.push_back({qlonglong(n), s, c.i, c.r, c.m, c.d});
            db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?, ?, ?, ?, ?)"),
                        QVariantList(rows.back().begin(), rows.back().end()));
        }
    const QStringList names = {u8("n"), u8("s"), u8("i"), u8("r"), u8("m"), u8("d")};
    const QString sql = u8("select n, s, i, r, m, d from ordadm.t order by n");
    const Recordset plain(names, rows);
    // Null must meet Null. Currency compares by type and raw value, a date-time also by its UTC
    // offset, and text also by whether it is a null string. Anything else compares with QVariant's
    // ==.
    auto same = [](const QVariant& got, const QVariant& want) {
        if (got.isNull() != want.isNull())
            return false;
        if (want.isNull())
            return true;
        if (want.typeId() == qMetaTypeId<Currency>())
            return got.typeId() == want.typeId() && got.value<Currency>().raw() == want.value<Currency>().raw();
        if (want.typeId() == QMetaType::QDateTime)
            return got.typeId() == want.typeId() && got == want
                   && got.toDateTime().offsetFromUtc() == want.toDateTime().offsetFromUtc();
        if (want.typeId() == QMetaType::QString)
            return got.typeId() == want.typeId() && got.toString() == want.toString()
                   && got.toString().isNull() == want.toString().isNull();
        return got == want;
    };
    // Each value the store returns is compared with the same row of a set built directly from the
    // written values.
    Recordset read = db->execute(sql);
    ASSERT_EQ(read.RecordCount(), plain.RecordCount());
    for (qint64 r = 0; r < plain.rowCountUnfiltered(); ++r)
        for (size_t c = 0; c < size_t(names.size()); ++c)
            EXPECT_TRUE(same(read.rowValues(r)[c], plain.rowValues(r)[c]))
                << "row " << r << " column " << c << ": " << read.rowValues(r)[c].toString().toStdString();
    // A fresh query, taken out with takeRows, must give the written rows in their n order.
    Recordset taken = db->execute(sql);
    size_t r = 0;
    for (const std::vector<QVariant>& row : taken.takeRows()) {
        for (size_t c = 0; c < size_t(names.size()); ++c)
            EXPECT_TRUE(same(row[c], rows[r][c])) << "taken row " << r << " column " << c;
        ++r;
    }
    EXPECT_EQ(r, rows.size());

    // Both sets sort by i, then n, where Null i values come first. Walking the plain sorted set
    // alongside the taken rows, and ending at Eof, checks values, order and count at once.
    Recordset plainSorted(names, rows);
    plainSorted.setSort(u8("i, n"));
    Recordset sorted = db->execute(sql);
    sorted.setSort(u8("i, n"));
    for (const std::vector<QVariant>& row : sorted.takeRows()) {
        const std::vector<QVariant>& want = plainSorted.currentRowValues();
        for (size_t c = 0; c < size_t(names.size()); ++c)
            EXPECT_TRUE(same(row[c], want[c])) << "sorted column " << c;
        plainSorted.MoveNext();
    }
    EXPECT_TRUE(plainSorted.Eof());
}
