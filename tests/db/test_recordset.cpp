#include "db/DateText.h"
#include "db/Recordset.h"
#include "db/SqliteConnection.h"
#include "platform/BmpUtf8.h"
#include "platform/VbValue.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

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
    return Recordset({u8("id"), u8("parame_name"), u8("input"), u8("amount")},
                     {{1, u8("护士工作站(计价单)"), u8("ABC"), 2},
                      {2, u8("护士工作站(设置1)"), u8("xabx"), 10},
                      {3, u8("Alpha "), u8("a_c"), QVariant()},
                      {4, u8("alpha"), u8("abc"), 9},
                      {5, u8("beta"), QVariant(), 2.5}});
}

QList<int> ids(Recordset& rs)
{
    QList<int> out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out << rs.Fields(u8("id")).Lng();
    return out;
}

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

// A spelling is folded once and then remembered: every later read with it,
// on any row, after a filter, in a copy, must still find what folding finds
// (the first column of that name), and a name that is not there stays absent.
TEST(Recordset, EachSpellingFindsWhatFoldingFinds)
{
    Recordset rs({u8("BedNo"), u8("床号"), u8("ÄRZTE"), u8("bedno"), u8("Straße"), u8("Σοφία")},
                 {{u8("01"), u8("一床"), u8("甲"), u8("dup1"), u8("s1"), u8("g1")},
                  {u8("02"), u8("二床"), u8("乙"), u8("dup2"), u8("s2"), u8("g2")},
                  {u8("03"), u8("三床"), u8("丙"), u8("dup3"), u8("s3"), u8("g3")}});
    struct Case
    {
        const char* spelling;
        int column;  // -1: not a field
    };
    const Case cases[] = {
        {"BedNo", 0}, {"BEDNO", 0}, {"bedno", 0}, {"bEdNo", 0},  // the first of two names wins
        {"床号", 1},  {"ärzte", 2}, {"Ärzte", 2}, {"ÄRZTE", 2},  {"ARZTE", -1},
        {"STRASSE", -1}, {"straße", 4}, {"ΣΟΦΊΑ", 5}, {"σοφία", 5}, {"床 号", -1}, {"", -1}};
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
    rs.setFilter(u8("床号 = '三床'"));
    check(rs, u8("03"));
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

// Sets of the same names share what finds them: sets whose names differ only
// in case, in order or in one name, alive side by side and more of them than
// are remembered, must each find their own columns, and a set made again of
// names met before finds them as the first did.
TEST(Recordset, SetsOfLikeNamesEachFindTheirOwnColumns)
{
    std::vector<std::pair<QStringList, Recordset>> sets;
    for (int i = 0; i < 200; ++i) {
        QStringList names{u8("code"), u8("CODE"), QStringLiteral("n%1").arg(i % 100)};
        if (i % 2)
            std::swap(names[0], names[1]);
        if (i % 3 == 0)
            names.move(2, 0);
        if (i % 4 == 0)  // long lists are found another way than short ones
            for (int k = 0; k < 20; ++k)
                names << QStringLiteral("PAD%1").arg(k) << QStringLiteral("pad%1").arg(k);
        sets.emplace_back(names, Recordset(names, {std::vector<QVariant>(names.begin(), names.end())}));
    }
    for (int round = 0; round < 2; ++round) {
        for (auto& [names, rs] : sets) {
            SCOPED_TRACE(qPrintable(names.join(u',')));
            // Each cell holds its column's name: a spelling finds the first
            // column of its name, whichever case that one has.
            for (const QString& spelling : {u8("Code"), u8("code"), u8("CODE"), names.last().toUpper(), names[0],
                                            u8("pad7"), u8("Pad19")}) {
                if (names.size() < 40 && spelling.startsWith(u8("pad"), Qt::CaseInsensitive)) {
                    EXPECT_FALSE(rs.HasField(spelling));
                    continue;
                }
                const auto first = std::find_if(names.begin(), names.end(), [&](const QString& n) {
                    return n.compare(spelling, Qt::CaseInsensitive) == 0;
                });
                EXPECT_EQ(rs.Fields(spelling).Text(), *first) << qPrintable(spelling);
            }
            EXPECT_FALSE(rs.HasField(u8("n100")));
        }
        // Made again: the same names as the sets before.
        for (auto& [names, rs] : sets)
            rs = Recordset(names, {std::vector<QVariant>(names.begin(), names.end())});
    }
}

// Readers ask for the same names row after row, and the set expects them in
// the order of the first row; a reader that reads another order, skips a
// name, reads one twice or asks for a missing one must still get each
// field it names.
TEST(Recordset, NamesReadInAnyOrderRowAfterRow)
{
    Recordset rs({u8("a"), u8("B"), u8("c")},
                 {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}});
    const std::vector<std::vector<const char*>> orders = {
        {"a", "B", "a", "c", "x"}, {"c", "a", "b"}, {"a", "c"}, {"A", "B", "C", "a"}, {"a", "B", "a", "c", "x"}};
    for (int row = 0; row < int(orders.size()); ++row, rs.MoveNext()) {
        for (const char* name : orders[size_t(row)]) {
            SCOPED_TRACE(std::to_string(row) + " " + name);
            const int column = QStringLiteral("abc").indexOf(u8(name).toLower());
            if (column < 0) {
                EXPECT_EQ(errorOf([&] { rs.Fields(u8(name)); }), ErrNo::ItemNotFound);
                continue;
            }
            EXPECT_EQ(rs.Fields(u8(name)).Value(), QVariant(row * 3 + column + 1));
        }
    }
}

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

struct FilterCase
{
    const char* criterion;
    QList<int> ids;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.criterion; }

class RecordsetFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(RecordsetFilter, ShowsOnlyMatchingRows)
{
    Recordset rs = parameters();
    rs.setFilter(u8(GetParam().criterion));
    EXPECT_EQ(rs.RecordCount(), GetParam().ids.size());
    EXPECT_EQ(ids(rs), GetParam().ids);
    rs.setFilter(QString());
    EXPECT_EQ(rs.RecordCount(), 5);
}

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

struct SortCase
{
    const char* sort;
    QList<int> ids;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.sort; }

class RecordsetSort : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(RecordsetSort, OrdersRowsOnTheClient)
{
    Recordset rs = parameters();
    rs.setSort(u8(GetParam().sort));
    EXPECT_EQ(ids(rs), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, RecordsetSort,
    ::testing::Values(SortCase{"amount", {3, 1, 5, 4, 2}},          // Null first, 10 after 9
                      SortCase{"amount DESC", {2, 4, 5, 1, 3}},
                      SortCase{"parame_name", {3, 4, 5, 1, 2}},      // "Alpha " = "alpha": kept in order
                      SortCase{"PARAME_NAME desc", {2, 1, 5, 3, 4}},
                      SortCase{"parame_name ASC, id DESC", {4, 3, 5, 1, 2}},
                      SortCase{"", {1, 2, 3, 4, 5}}));

TEST(Recordset, SortAndFilterTogether)
{
    Recordset rs = parameters();
    rs.setFilter(u8("input like '%a%'"));
    rs.setSort(u8("amount DESC"));
    EXPECT_EQ(ids(rs), (QList<int>{2, 4, 1, 3}));
    EXPECT_EQ(errorOf([&] { rs.setSort(u8("nosuch")); }), ErrNo::ItemNotFound);
    EXPECT_EQ(errorOf([&] { rs.setSort(u8("id sideways")); }), 3001);
}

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

enum class Reader { Text, Dbl, Lng, Int, Cur, Date, Bool };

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
    Recordset rs({u8("v")}, {{c.value}});
    if (c.error) {
        EXPECT_EQ(errorOf([&] { read(rs.Fields(0), c.reader); }), c.error);
    } else {
        EXPECT_EQ(read(rs.Fields(0), c.reader), c.expected);
    }
}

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
    const QDateTime at(QDate(2024, 3, 5), QTime(8, 5));
    const QList<QVariant> values = {QString(u8("张三")), QString(), QString(u8("")), QString(u8("12.5")),
                                    QVariant::fromValue(Currency::fromRaw(125000)), at, QDateTime(),
                                    qlonglong(7), 2.5, QVariant(), QVariant(QMetaType(QMetaType::Nullptr))};
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "Null");
        Recordset rs({u8("v")}, {{v}});
        const Field f = rs.Fields(0);
        const bool null = !v.isValid() || v.isNull();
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
    const QVariant& name = rs.Fields(u8("parame_name")).Value();
    rs.MoveNext();
    rs.setSort(u8("id DESC"));
    Recordset copy = rs;
    copy.MoveLast();
    copy.Fields(u8("parame_name")).setValue(u8("changed in the copy"));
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
    Recordset rs = parameters();
    rs.setSort(u8("id DESC"));
    rs.setFilter(u8("id <> 2"));
    const Recordset copy = rs;
    std::vector<std::vector<QVariant>> rows = rs.takeRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], QVariant(5));
    EXPECT_EQ(rows[3][0], QVariant(1));
    EXPECT_EQ(rows[0][1], QVariant(u8("beta")));
    EXPECT_EQ(rs.State(), 1);
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(copy.RecordCount(), 4);
    EXPECT_EQ(copy.rowValues(4)[1], QVariant(u8("beta")));

    Recordset whole = parameters();
    EXPECT_EQ(whole.takeRows().size(), 5u);
    Recordset closed = parameters();
    closed.Close();
    EXPECT_EQ(errorOf([&] { closed.takeRows(); }), ErrNo::ObjectClosed);
}

} // namespace

// ---- rows kept as bytes -----------------------------------------------------------------

namespace {

Recordset packedCopy(const Recordset& rs)
{
    RowPacker packer(size_t(rs.columnNames().size()));
    for (qint64 r = 0; r < rs.rowCountUnfiltered(); ++r) {
        for (const QVariant& v : rs.rowValues(r))
            packer.value(v);
        packer.endRow();
    }
    return Recordset::ofPacked(rs.columnNames(), packer.finish());
}

}  // namespace

TEST(PackedRecordset, ValuesComeBackAsTheyWentIn)
{
    const QString shared = u8("内科病区");
    const Currency amount = Currency::fromRaw(-123456789);
    const DateText::StoredDigits digits{20240305080509ULL};
    const QDateTime when(QDate(2024, 3, 5), QTime(8, 5, 9));
    const QList<QVariant> values = {
        QVariant(),
        QVariant(QString()),
        QVariant(QString(u8(""))),
        QVariant(shared),
        QVariant(shared),  // the same text again is kept once
        QVariant(QString(u8("护士工作站(计价单) ")).repeated(200)),
        QVariant(qlonglong(-9007199254740993LL)),
        QVariant(0.1 + 0.2),
        QVariant::fromValue(amount),
        QVariant(QMetaType::fromType<DateText::StoredDigits>(), &digits),
        QVariant(when),
        QVariant(true),
        QVariant(7),
    };
    // One row of all, and many rows so that they fill more than one block.
    RowPacker packer(size_t(values.size()));
    for (int r = 0; r < 300; ++r) {
        for (const QVariant& v : values)
            packer.value(v);
        packer.endRow();
    }
    QStringList names;
    for (int c = 0; c < values.size(); ++c)
        names << QStringLiteral("c%1").arg(c);
    Recordset rs = Recordset::ofPacked(names, packer.finish());
    ASSERT_EQ(rs.RecordCount(), 300);
    for (qint64 r : {qint64(0), qint64(150), qint64(299)}) {
        rs.setAbsolutePosition(r + 1);
        for (int c = 0; c < values.size(); ++c) {
            SCOPED_TRACE(c);
            const QVariant& got = rs.Fields(c).Value();
            EXPECT_EQ(got.metaType(), values[c].metaType());
            EXPECT_EQ(got.isNull(), values[c].isNull());
            if (values[c].typeId() == QMetaType::QString) {
                EXPECT_EQ(got.toString().isNull(), values[c].toString().isNull());
            }
            if (values[c].metaType() == QMetaType::fromType<DateText::StoredDigits>()) {
                EXPECT_EQ(got.value<DateText::StoredDigits>().digits, digits.digits);
            } else if (values[c].metaType() == QMetaType::fromType<Currency>()) {
                EXPECT_EQ(got.value<Currency>().raw(), amount.raw());
            } else {
                EXPECT_EQ(got, values[c]);
            }
        }
    }
}

// Numbers, amounts, texts' numbers and texts' lengths are kept in fewer bytes
// where they fit: a value just past where a shorter form ends must come back
// whole, of its own type, read by row or cell by cell past the cells before.
TEST(PackedRecordset, ValuesAtTheEdgesOfTheirShortForms)
{
    auto money = [](qint64 raw) { return QVariant::fromValue(Currency::fromRaw(raw)); };
    const QString chinese85 = u8("药").repeated(85);  // 255 bytes as UTF-8
    const QList<QVariant> values = {
        QVariant(qlonglong(2147483647)),
        QVariant(qlonglong(2147483648LL)),
        QVariant(qlonglong(-2147483648LL)),
        QVariant(qlonglong(-2147483649LL)),
        QVariant(qlonglong(0)),
        QVariant(qlonglong(-16)),
        QVariant(qlonglong(-17)),
        QVariant(qlonglong(111)),
        QVariant(qlonglong(112)),
        QVariant(-0.0),
        QVariant(0.0),
        QVariant(3.0),
        QVariant(2147483647.0),
        QVariant(2147483648.0),
        QVariant(-2147483648.0),
        QVariant(-2147483649.0),
        QVariant(-2147483648.5),
        QVariant(1e300),
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(-std::numeric_limits<double>::infinity()),
        money(2147483647),
        money(2147483648LL),
        money(-2147483648LL),
        money(-2147483649LL),
        money(-1),
    };
    const QStringList texts = {QString(), chinese85, chinese85 + u8("a"), u8("")};
    RowPacker packer(size_t(values.size() + texts.size()));
    for (int r = 0; r < 3; ++r) {
        for (const QVariant& v : values)
            packer.value(v);
        for (const QString& t : texts) {
            const QByteArray utf8 = t.toUtf8();
            if (t.isNull())
                packer.null();
            else
                packer.ownUtf8(utf8.constData(), int(utf8.size()));
        }
        packer.endRow();
    }
    const PackedRows rows = packer.finish();
    auto exact = [](const QVariant& got, const QVariant& want) {
        if (got.metaType() != want.metaType() || got.isNull() != want.isNull())
            return false;
        if (want.typeId() == QMetaType::Double) {
            const double a = got.toDouble(), b = want.toDouble();
            return std::memcmp(&a, &b, sizeof a) == 0;
        }
        if (want.typeId() == qMetaTypeId<Currency>())
            return got.value<Currency>().raw() == want.value<Currency>().raw();
        return got == want;
    };
    std::vector<QVariant> row;
    // The cells viewed as kept give the same values back.
    std::vector<PackedRows::CellView> viewed(rows.width());
    for (size_t r = 0; r < rows.size(); ++r) {
        rows.decode(r, row);
        rows.view(r, viewed.data());
        for (qsizetype c = 0; c < values.size(); ++c) {
            EXPECT_TRUE(exact(row[size_t(c)], values[c])) << "row " << r << " cell " << c;
            EXPECT_TRUE(exact(rows.cell(r, size_t(c)), values[c])) << "row " << r << " cell " << c << " alone";
            EXPECT_TRUE(exact(PackedRows::valueOf(viewed[size_t(c)]), values[c])) << "row " << r << " cell " << c << " viewed";
        }
        for (qsizetype t = 0; t < texts.size(); ++t) {
            const size_t c = size_t(values.size() + t);
            for (const QVariant& got : {row[c], rows.cell(r, c), PackedRows::valueOf(viewed[c])}) {
                EXPECT_EQ(got.isValid(), !texts[t].isNull()) << "text " << t;
                if (!texts[t].isNull()) {
                    EXPECT_EQ(got.typeId(), QMetaType::QString);
                    EXPECT_EQ(got.toString(), texts[t]) << "text " << t;
                }
            }
        }
    }
}

// A set keeps more texts than a one-byte cell or a short number names: those
// past either come back as themselves, and so do the cells after them.
TEST(PackedRecordset, TextsPastTheFirst65536)
{
    const int count = 70000;
    RowPacker packer(2);
    for (int i = 0; i < count; ++i) {
        packer.sharedText(QString::number(i));
        packer.integer(i);
        packer.endRow();
    }
    const PackedRows rows = packer.finish();
    ASSERT_EQ(rows.size(), size_t(count));
    std::vector<QVariant> row;
    for (int i : {0, 63, 64, 65535, 65536, 65537, count - 1}) {
        rows.decode(size_t(i), row);
        EXPECT_EQ(row[0], QVariant(QString::number(i)));
        EXPECT_EQ(row[1], QVariant(qlonglong(i)));
        EXPECT_EQ(rows.cell(size_t(i), 1), QVariant(qlonglong(i)));
    }
}

TEST(PackedRecordset, FiltersAndSortsAsTheRowsOfValues)
{
    const char* const filters[] = {"parame_name = 'ALPHA'", "input like '%ab%'", "amount >= '9'", "amount < -1", ""};
    const char* const sorts[] = {"amount", "parame_name ASC, id DESC", "PARAME_NAME desc", ""};
    for (const char* filter : filters) {
        for (const char* sort : sorts) {
            SCOPED_TRACE(std::string(filter) + " / " + sort);
            Recordset plain = parameters();
            Recordset packed = packedCopy(plain);
            for (Recordset* rs : {&plain, &packed}) {
                rs->setFilter(u8(filter));
                rs->setSort(u8(sort));
            }
            EXPECT_EQ(ids(packed), ids(plain));
        }
    }
}

TEST(PackedRecordset, WritingAValueLeavesACopyAsItWas)
{
    Recordset packed = packedCopy(parameters());
    Recordset copy = packed;
    packed.setAbsolutePosition(2);
    packed.Fields(u8("input")).setValue(u8("changed"));
    EXPECT_EQ(packed.Fields(u8("input")).Text(), u8("changed"));
    copy.setAbsolutePosition(2);
    EXPECT_EQ(copy.Fields(u8("input")).Text(), u8("xabx"));
    // The rest of the written set is as it was.
    packed.MoveNext();
    EXPECT_EQ(packed.Fields(u8("parame_name")).Text(), u8("Alpha "));
    EXPECT_TRUE(packed.Fields(u8("amount")).IsNull());
}

// A field read by name row after row takes a shortcut to the row's values;
// after every way a set can move, change or make another row's values, what
// it reads is the row the set stands on, as the long way gives it.
TEST(PackedRecordset, FieldsReadAfterEveryStepAreTheCurrentRowsValues)
{
    struct Step
    {
        const char* what;
        std::function<void(Recordset& rs)> apply;
    };
    const QString nameField = u8("parame_name");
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
             Recordset other = packedCopy(parameters());
             other.MoveLast();
             rs = std::move(other);
         }},
        {"filter cleared", [](Recordset& rs) { rs.setFilter(QString()); }},
    };
    const QStringList names = {u8("id"), nameField, u8("input"), u8("amount")};
    for (bool asBytes : {false, true}) {
        SCOPED_TRACE(asBytes ? "packed" : "values");
        Recordset rs = asBytes ? packedCopy(parameters()) : parameters();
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
        rs.MoveLast();
        (void)rs.Fields(names[0]).Value();
        rs.MoveNext();
        EXPECT_EQ(errorOf([&] { rs.Fields(names[0]).Value(); }), ErrNo::NoCurrentRecord);
        rs.MoveFirst();
        (void)rs.Fields(names[0]).Value();
        rs.Close();
        EXPECT_EQ(errorOf([&] { rs.Fields(names[0]); }), ErrNo::ObjectClosed);
        EXPECT_EQ(errorOf([&] { held.Value(); }), ErrNo::ObjectClosed);
    }
}

TEST(PackedRecordset, RowsTakenOneAtATimeInSortOrder)
{
    for (bool asBytes : {false, true}) {
        SCOPED_TRACE(asBytes);
        Recordset rs = asBytes ? packedCopy(parameters()) : parameters();
        Recordset copy = rs;
        rs.setFilter(u8("input like '%a%'"));
        rs.setSort(u8("amount DESC"));
        QList<int> taken;
        rs.takeEachRow([&](std::vector<QVariant>& row) { taken << CLng(row[0]); });
        EXPECT_EQ(taken, (QList<int>{2, 4, 1, 3}));
        EXPECT_EQ(rs.RecordCount(), 0);
        EXPECT_EQ(ids(copy), (QList<int>{1, 2, 3, 4, 5}));
    }
}

TEST(PackedRecordset, TextsOverLentCharactersAreTheTextsOfTheirRows)
{
    // One buffer lent to every row's text and written over between rows:
    // the same characters' place stands for another text each time.
    char16_t buffer[] = u"甲乙";
    RowPacker packer(1);
    const QString texts[] = {u8("甲乙"), u8("丙丁"), u8("甲乙"), u8("戊己")};
    for (const QString& text : texts) {
        std::copy_n(text.utf16(), 2, buffer);
        const QString lent = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 2);
        packer.value(QVariant(lent));
        packer.endRow();
    }
    Recordset rs = Recordset::ofPacked({u8("t")}, packer.finish());
    QStringList read;
    for (; !rs.Eof(); rs.MoveNext())
        read << rs.Fields(0).Text();
    EXPECT_EQ(read, QStringList(std::begin(texts), std::end(texts)));
}

// Texts that repeat are kept once a reading, found by the connection's
// table of texts: a text from a reading before, or one whose place in that
// table another text took meanwhile, must still be read as its own.
TEST(PackedRecordset, RepeatedTextsOfOneReadingAndTheNext)
{
    std::shared_ptr<SqliteConnection> db = SqliteConnection::openInMemory();
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT)"));
    // Far more texts than the table has places, each met twice with others
    // between, and a few that repeat throughout.
    std::vector<QString> want;
    for (int i = 0; i < 1500; ++i) {
        const QString text = i % 3 == 0 ? u8("内科") : u8("病人%1").arg((i * 7) % 700);
        want.push_back(text);
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?)"), {i, text});
    }
    auto texts = [](Recordset rs) {
        std::vector<QString> read;
        for (; !rs.Eof(); rs.MoveNext())
            read.push_back(rs.Fields(1).Text());
        return read;
    };
    const Recordset first = db->execute(u8("select n, s from ordadm.t order by n"));
    const Recordset second = db->execute(u8("select n, s from ordadm.t order by n desc"));
    ASSERT_TRUE(first.packed());
    EXPECT_EQ(texts(first), want);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(texts(second), want);
}

// A set read from the store keeps its rows as bytes; the same values as a set
// of rows must read alike, cell by cell, whether a row is read in place or
// taken over in turn (which gives back the blocks behind it: the rows span
// several of them here).
// A list's own texts are decoded the quick way where it answers (the grids'
// lines, the bed list and the recordset's rows share it); what it gives
// must be what QString::fromUtf8 gives: every sequence of up to three
// bytes (a byte-order mark dropped at the start only, overlong forms,
// surrogates, cut sequences, four-byte characters left to Qt), and the
// Chinese and ASCII names it is there for.
TEST(PackedRecordset, QuickUtf8IsWhatFromUtf8Makes)
{
    // The count of characters written, -1 where the quick way declines.
    const auto plainUtf8 = [](const char* bytes, qsizetype n, char16_t* out) -> qsizetype {
        const char16_t* end = decodeBmpUtf8(QByteArrayView(bytes, n), out);
        return end ? end - out : -1;
    };
    char16_t out[8];
    auto same = [&out, &plainUtf8](const char* bytes, qsizetype n) {
        const qsizetype k = plainUtf8(bytes, n, out);
        return k < 0 || QStringView(out, k) == QString::fromUtf8(bytes, n);
    };
    char b[3];
    for (int x = 0; x < 256; ++x) {
        b[0] = char(x);
        ASSERT_TRUE(same(b, 1)) << x;
        for (int y = 0; y < 256; ++y) {
            b[1] = char(y);
            ASSERT_TRUE(same(b, 2)) << x << ' ' << y;
            for (int z = 0; z < 256; ++z) {
                b[2] = char(z);
                ASSERT_TRUE(same(b, 3)) << x << ' ' << y << ' ' << z;
            }
        }
    }
    const QByteArray texts[] = {"a\xEF\xBB\xBF" "b", "\xEF\xBB\xBF" "abc", QByteArray("检验项目00012"),
                                QByteArray("长期医嘱二十三号床"), "C0001", "\xF0\x9F\x98\x80", "\xE4\xB8"};
    for (const QByteArray& t : texts) {
        char16_t room[64];
        const qsizetype k = plainUtf8(t.constData(), t.size(), room);
        if (k >= 0) {
            EXPECT_EQ(QStringView(room, k), QString::fromUtf8(t)) << t.toStdString();
        }
    }
    // The names it is there for are read the quick way.
    char16_t room[64];
    EXPECT_EQ(plainUtf8("检验项目00012", qsizetype(std::strlen("检验项目00012")), room), 9);
}

TEST(PackedRecordset, StoreReadingIsTheSetOfItsValues)
{
    std::shared_ptr<SqliteConnection> db = SqliteConnection::openInMemory();
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT, i INTEGER, r REAL, m MONEY, d DATETIME)"));
    const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
    const QDateTime yearStart(QDate(2025, 1, 1), QTime(0, 0));
    const QDateTime morning(QDate(2024, 3, 5), QTime(8, 5, 9));
    struct Case
    {
        QVariant s, i, r, m, d;
    };
    const Case cases[] = {
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {u8(""), qlonglong(0), 0.0, QVariant::fromValue(Currency::fromRaw(0)), midnight},
        {u8("内科病区"), std::numeric_limits<qlonglong>::max(), 0.1 + 0.2,
         QVariant::fromValue(Currency::fromRaw(123456789)), yearStart},
        {u8("内科病区"), std::numeric_limits<qlonglong>::min(), -1e300,
         QVariant::fromValue(Currency::fromRaw(-1)), morning},
        {u8("abc"), qlonglong(-9007199254740993LL), 2.5, QVariant::fromValue(Currency::fromRaw(-9999)), midnight},
    };
    const int copies = 400;
    std::vector<std::vector<QVariant>> rows;
    for (int k = 0; k < copies; ++k)
        for (const Case& c : cases) {
            const int n = int(rows.size());
            // Every fifth row a text of its own, long enough to fill blocks.
            const QVariant s = n % 5 == 4 ? QVariant(u8("长期医嘱%1").arg(n).repeated(20)) : c.s;
            rows.push_back({qlonglong(n), s, c.i, c.r, c.m, c.d});
            db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?, ?, ?, ?, ?)"),
                        QVariantList(rows.back().begin(), rows.back().end()));
        }
    const QStringList names = {u8("n"), u8("s"), u8("i"), u8("r"), u8("m"), u8("d")};
    const QString sql = u8("select n, s, i, r, m, d from ordadm.t order by n");
    const Recordset plain(names, rows);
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
    Recordset packed = db->execute(sql);
    ASSERT_TRUE(packed.packed());
    ASSERT_EQ(packed.RecordCount(), plain.RecordCount());
    for (qint64 r = 0; r < plain.rowCountUnfiltered(); ++r)
        for (size_t c = 0; c < size_t(names.size()); ++c)
            EXPECT_TRUE(same(packed.rowValues(r)[c], plain.rowValues(r)[c]))
                << "row " << r << " column " << c << ": " << packed.rowValues(r)[c].toString().toStdString();
    Recordset taken = db->execute(sql);
    TakenRows each(taken);
    ASSERT_EQ(each.size(), rows.size());
    // Memory taken and written over as rows are taken, as a grid filled
    // from them does: a block given back too soon is written over.
    std::vector<std::string> scribbles;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<QVariant>& row = each.next();
        for (size_t c = 0; c < size_t(names.size()); ++c)
            EXPECT_TRUE(same(row[c], rows[r][c])) << "taken row " << r << " column " << c;
        if (r % 16 == 0)
            scribbles.emplace_back(16 * 1024, '\xff');
    }
    EXPECT_EQ(errorOf([&] { each.next(); }), ErrNo::NoCurrentRecord);

    // Sorted, the rows come out of the order kept (some in their own place
    // among them): every block must stay until the last row is taken.
    Recordset plainSorted(names, rows);
    plainSorted.setSort(u8("i, n"));
    Recordset sorted = db->execute(sql);
    sorted.setSort(u8("i, n"));
    TakenRows bySort(sorted);
    ASSERT_EQ(bySort.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r, plainSorted.MoveNext()) {
        const std::vector<QVariant>& row = bySort.next();
        const std::vector<QVariant>& want = plainSorted.currentRowValues();
        for (size_t c = 0; c < size_t(names.size()); ++c)
            EXPECT_TRUE(same(row[c], want[c])) << "sorted row " << r << " column " << c;
        if (r % 16 == 0)
            scribbles.emplace_back(16 * 1024, '\xff');
    }
}

// A store's rows read with each text and time held against the row above's:
// a cell that differs from the one above in a single byte, wherever that
// byte is and whatever the text's length, is read as itself.
TEST(PackedRecordset, CellsThatDifferFromTheRowAboveInOneByte)
{
    std::shared_ptr<SqliteConnection> db = SqliteConnection::openInMemory();
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT, d DATETIME)"));
    std::vector<QString> texts;
    for (int length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 25, 63, 64, 65}) {
        QByteArray base(length, 'a');
        for (int i = 0; i < length; ++i)
            base[i] = char('a' + i % 26);
        for (int at = 0; at < length; ++at) {
            QByteArray changed = base;
            changed[at] = 'Z';
            texts.push_back(QString::fromLatin1(base));
            texts.push_back(QString::fromLatin1(changed));
        }
        texts.push_back(QString::fromLatin1(base));
    }
    // The same for characters of three bytes that differ in their last one.
    texts.push_back(u8("检验项目"));
    texts.push_back(u8("检验项盯"));
    texts.push_back(u8("检验项目"));
    const QDateTime base(QDate(2024, 3, 5), QTime(8, 5, 9));
    const std::vector<QDateTime> steps = {base.addSecs(1),  base.addSecs(10),     base.addSecs(60),
                                          base.addSecs(600), base.addSecs(3600),  base.addSecs(36000),
                                          base.addDays(1),   base.addDays(10),    base.addMonths(1),
                                          base.addYears(1),  base.addYears(10),   base.addYears(100)};
    std::vector<QDateTime> times;
    for (size_t i = 0; i < texts.size(); ++i)
        times.push_back(i % 2 == 0 ? base : steps[(i / 2) % steps.size()]);
    // Each row twice: a column whose cells repeat the row above half the
    // time is held against it all along.
    std::vector<QString> twiceTexts;
    std::vector<QDateTime> twiceTimes;
    for (size_t i = 0; i < texts.size(); ++i)
        for (int k = 0; k < 2; ++k) {
            twiceTexts.push_back(texts[i]);
            twiceTimes.push_back(times[i]);
        }
    texts = twiceTexts;
    times = twiceTimes;
    for (size_t i = 0; i < texts.size(); ++i)
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?, ?)"), {qlonglong(i), texts[i], times[i]});
    const QString n = u8("n"), s = u8("s"), d = u8("d");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Recordset rs = db->execute(u8("select n, s, d from ordadm.t order by n"));
        ASSERT_EQ(rs.RecordCount(), qint64(texts.size()));
        for (size_t i = 0; !rs.Eof(); rs.MoveNext(), ++i) {
            ASSERT_EQ(rs.Fields(n).Lng(), qint32(i));
            EXPECT_EQ(rs.Fields(s).Text(), texts[i]) << "row " << i;
            EXPECT_EQ(rs.Fields(d).Value(), QVariant(times[i])) << "row " << i;
        }
        // The same rows read cell by cell, as a grid fills itself.
        size_t i = 0;
        db->eachRow(u8("select n, s, d from ordadm.t order by n"), {}, [](const QStringList&) {},
                    [&](RowCells& cells) {
                        ASSERT_LT(i, texts.size());
                        QString text;
                        QDateTime time;
                        EXPECT_TRUE(cells.text(1, text) && text == texts[i]) << "row " << i;
                        EXPECT_TRUE(cells.dateTime(2, time) && time == times[i]) << "row " << i;
                        EXPECT_EQ(cells.value(2), QVariant(times[i])) << "row " << i;
                        ++i;
                    });
        EXPECT_EQ(i, texts.size());
    }
}

// Date-times of every form a cell can hold, each after each other in one
// column: a time Qt keeps in one word (local or UTC) and one it keeps apart
// (an offset from UTC), an invalid one and the edges of the years, read row
// by row over the row before, one row at a time and all at once.
TEST(PackedRecordset, DateTimesOfEveryFormOverEachOther)
{
    const std::vector<QDateTime> forms = {
        QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9)),
        QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9), Qt::UTC),
        QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9), Qt::OffsetFromUTC, 8 * 3600),
        QDateTime(),
        QDateTime(QDate(1, 1, 1), QTime(0, 0)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC),
    };
    std::vector<QDateTime> column;
    for (const QDateTime& a : forms)
        for (const QDateTime& b : forms) {
            column.push_back(a);
            column.push_back(b);
        }
    Recordset rs = [&] {
        // Packed from copies that are gone before the rows are read.
        RowPacker packer(1);
        for (const QDateTime& v : column) {
            packer.value(QVariant(QDateTime(v)));
            packer.endRow();
        }
        return Recordset::ofPacked({u8("d")}, packer.finish());
    }();
    std::vector<std::string> scribbles(64, std::string(64, '\xff'));
    auto same = [](const QVariant& got, const QDateTime& want) {
        const QDateTime t = got.toDateTime();
        return got.typeId() == QMetaType::QDateTime && t.isValid() == want.isValid() && t == want
               && t.timeSpec() == want.timeSpec() && (!want.isValid() || t.offsetFromUtc() == want.offsetFromUtc());
    };
    const QString d = u8("d");
    for (size_t i = 0; !rs.Eof(); rs.MoveNext(), ++i)
        EXPECT_TRUE(same(rs.Fields(d).Value(), column[i])) << "row " << i;
    for (size_t i : {size_t(5), size_t(0), size_t(17), column.size() - 1})
        EXPECT_TRUE(same(rs.rowValues(qint64(i))[0], column[i])) << "row " << i;
    const std::vector<std::vector<QVariant>> all = rs.takeRows();
    ASSERT_EQ(all.size(), column.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(same(all[i][0], column[i])) << "taken row " << i;
}
