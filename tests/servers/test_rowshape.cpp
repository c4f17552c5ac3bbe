#include "db/SqliteConnection.h"
#include "platform/AppError.h"
#include "platform/StoredValues.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

namespace {

using namespace RowShape;

// Raw rows as a query reads them: names in the engine's spelling, Nulls, a
// date, money and a number stored as text.
Recordset raw()
{
    const QDateTime born(QDate(1950, 6, 1), QTime(0, 0));
    return Recordset({QStringLiteral("bed_no"), QStringLiteral("NAME"), QStringLiteral("birth_date"),
                      QStringLiteral("prepayments"), QStringLiteral("visit_id")},
                     {{QStringLiteral("01"), QStringLiteral("张三"), born,
                       QVariant::fromValue(Currency(500)), qlonglong(2)},
                      {QStringLiteral("02"), QVariant(), QVariant(), QVariant(), QVariant()},
                      {QStringLiteral("03"), QStringLiteral("李四"), QStringLiteral("1960-02-03"),
                       12.5, QStringLiteral("7")}});
}

// A server's fixed shape; its columns() is the list project() takes.
const Shape& fixedShape()
{
    static const Shape fixed{
        {"VisitID", integer("Visit_ID")},
        {"Name", text("name")},
        {"birthday", dateTime("BIRTH_DATE")},
        {"PrePays", money("prepayments", Currency(-9999))},
        {"BedNO", asIs("bed_no")},
        {"Again", text("NaMe")},
    };
    return fixed;
}

const QList<Column>& shape() { return fixedShape().columns(); }

TEST(RowShape, FieldsInTheShapesOrderNamesAndTypes)
{
    Recordset rs = project(raw(), shape());
    EXPECT_EQ(rs.columnNames(), QStringList({QStringLiteral("VisitID"), QStringLiteral("Name"),
                                             QStringLiteral("birthday"), QStringLiteral("PrePays"),
                                             QStringLiteral("BedNO"), QStringLiteral("Again")}));
    const QVariant none = QVariant::fromValue(Currency(-9999));
    const std::vector<std::vector<QVariant>> expected = {
        {qlonglong(2), QStringLiteral("张三"), QDateTime(QDate(1950, 6, 1), QTime(0, 0)),
         QVariant::fromValue(Currency(500)), QStringLiteral("01"), QStringLiteral("张三")},
        {qlonglong(0), QString(), dateZero(), none, QStringLiteral("02"), QString()},
        {qlonglong(7), QStringLiteral("李四"), QDateTime(QDate(1960, 2, 3), QTime(0, 0)),
         QVariant::fromValue(Currency::fromDouble(12.5)), QStringLiteral("03"), QStringLiteral("李四")},
    };
    ASSERT_EQ(rs.rowCountUnfiltered(), qint64(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < expected[r].size(); ++c) {
            const QVariant& got = rs.rowValues(qint64(r))[c];
            EXPECT_EQ(got.typeId(), expected[r][c].typeId()) << r << "," << c;
            if (expected[r][c].typeId() == qMetaTypeId<Currency>())
                EXPECT_EQ(got.value<Currency>(), expected[r][c].value<Currency>()) << r << "," << c;
            else
                EXPECT_EQ(got, expected[r][c]) << r << "," << c;
        }
}

TEST(RowShape, OnlyTheRowsTheRawSetShowsInItsOrder)
{
    Recordset r = raw();
    r.setSort(QStringLiteral("bed_no DESC"));
    r.setFilter(QStringLiteral("bed_no <> '02'"));
    Recordset rs = project(r, shape());
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields(QStringLiteral("bedno")).Text(), QStringLiteral("03"));
}

TEST(RowShape, AMissingSourceFailsOnlyWhenARowIsRead)
{
    const QList<Column> columns = {{"X", text("no_such_field")}};
    Recordset empty({QStringLiteral("bed_no")}, {});
    Recordset rs = project(empty, columns);
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.columnNames(), QStringList({QStringLiteral("X")}));
    try {
        project(raw(), columns);
        FAIL() << "a missing field must fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::ItemNotFound);
    }
}

// RowCells::positions finds names as a set's own lookup does: another case, the
// first of a name given twice, non-ASCII names among the fields (a Chinese
// alias; a Kelvin sign, which folds to an ASCII k; a Latin-1 capital asked
// for a small one), and a missing name failing as reading it by name fails.
TEST(RowShape, FieldPositionsOfRowsHandedOverAreFoundAsASetFindsThem)
{
    const QStringList names = {QStringLiteral("bed_no"), QStringLiteral("床号"), QStringLiteral("NAME"),
                               QStringLiteral("Name"), QStringLiteral("\u212Aind"), QStringLiteral("\u00E5"),
                               QStringLiteral("visit_ID")};
    const Recordset set(names, {});
    // The positions expected; none where the lookup must fail.
    const std::vector<std::pair<std::vector<const char*>, std::vector<int>>> cases = {
        {{"BED_NO", "name", "Visit_id"}, {0, 2, 6}},
        {{"kind", "KIND", "bed_no"}, {4, 4, 0}},
        {{"\xC5", "name"}, {5, 2}},
        {{"bed_no", "no_such_field"}, {}},
    };
    for (const auto& [wanted, expected] : cases) {
        SCOPED_TRACE(wanted.back());
        if (!expected.empty()) {
            for (size_t i = 0; i < wanted.size(); ++i)
                EXPECT_EQ(set.columnIndex(QString::fromLatin1(wanted[i])), expected[i]);
            EXPECT_EQ(RowCells::positions(set.fieldNames(), wanted), expected);
            continue;
        }
        try {
            RowCells::positions(set.fieldNames(), wanted);
            ADD_FAILURE() << "a missing name must fail";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, ErrNo::ItemNotFound);
        }
    }
}

// A fixed Shape keeps what it found in one raw set's names for the next
// set of those names: sets whose names come in another order, in another
// case, or lack a field, met in turns and again, must each come out as
// project shapes them afresh, or fail as it fails.
TEST(RowShape, AFixedShapeShapesEachSetAsProjectDoes)
{
    const Shape& fixed = fixedShape();
    // The raw set with its columns in the order given (indexes into raw()'s).
    auto reordered = [](std::vector<int> order, bool upper) {
        const Recordset r = raw();
        QStringList names;
        for (int c : order)
            names << (upper ? r.columnNames()[c].toUpper() : r.columnNames()[c]);
        std::vector<std::vector<QVariant>> rows;
        for (qint64 i = 0; i < r.rowCountUnfiltered(); ++i) {
            auto& row = rows.emplace_back();
            for (int c : order)
                row.push_back(r.rowValues(i)[size_t(c)]);
        }
        return Recordset(names, std::move(rows));
    };
    const std::vector<Recordset> sets = {
        raw(), reordered({4, 3, 2, 1, 0}, false), reordered({0, 1, 2, 3, 4}, true), reordered({0, 1, 2, 4}, false),
        raw(), reordered({4, 3, 2, 1, 0}, false), reordered({0, 1, 2, 4}, false)};
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(i);
        const auto shaped = [&](auto&& how) -> std::optional<Recordset> {
            try {
                return how();
            } catch (const AppError& e) {
                EXPECT_EQ(e.Number, ErrNo::ItemNotFound);
                return std::nullopt;
            }
        };
        const auto want = shaped([&] { return project(sets[i], shape()); });
        const auto got = shaped([&] { return fixed.project(sets[i]); });
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!want)
            continue;
        EXPECT_EQ(got->columnNames(), want->columnNames());
        ASSERT_EQ(got->rowCountUnfiltered(), want->rowCountUnfiltered());
        for (qint64 r = 0; r < want->rowCountUnfiltered(); ++r)
            for (size_t c = 0; c < want->rowValues(r).size(); ++c) {
                const QVariant& a = got->rowValues(r)[c];
                const QVariant& b = want->rowValues(r)[c];
                EXPECT_EQ(a.typeId(), b.typeId()) << r << "," << c;
                EXPECT_EQ(CStr(a), CStr(b)) << r << "," << c;
            }
    }
}

// project hands a value over to its column instead of copying it when the
// conversion would give it as it is and no other column reads the field.
// Whatever the stored value, a column must come out (or fail) as the
// conversion applied on its own gives it: read by one column, by two, and
// from a set whose copy is kept (which must keep its values).
TEST(RowShape, ValuesHandedOverAreWhatTheConversionGives)
{
    const QList<QVariant> stored = {
        QStringLiteral("张三"), QString(), QVariant(), qlonglong(7), qlonglong(1) << 40, 2.5,
        QVariant::fromValue(Currency(12)), QDateTime(QDate(2024, 3, 5), QTime(8, 5)), QDateTime(),
        QStringLiteral("2024-03-05"), QStringLiteral("12.5"), QVariant(QMetaType(QMetaType::Nullptr))};
    const std::vector<std::pair<const char*, ValueFn>> conversions = {
        {"asIs", asIs("v")},       {"text", text("v")},         {"integer", integer("v")},
        {"money", money("v", Currency(-9999))}, {"dateTime", dateTime("v")},
        {"fromSource", fromSource("v", [](const QVariant& v) { return QVariant(v.typeName()); })}};
    // A value or the error number it failed with.
    struct Outcome
    {
        QVariant value;
        qint32 error = 0;
        bool operator==(const Outcome& o) const
        {
            return error == o.error && value.typeId() == o.value.typeId()
                   && (value.typeId() == qMetaTypeId<Currency>() ? value.value<Currency>() == o.value.value<Currency>()
                                                                  : value == o.value);
        }
    };
    auto outcome = [](const std::function<QVariant()>& f) {
        try {
            return Outcome{f(), 0};
        } catch (const AppError& e) {
            return Outcome{QVariant(), e.Number};
        }
    };
    for (const QVariant& v : stored) {
        for (const auto& [what, value] : conversions) {
            SCOPED_TRACE(std::string(what) + " of " + (v.typeName() ? v.typeName() : "Null"));
            const Recordset raw({QStringLiteral("v"), QStringLiteral("w")}, {{v, QStringLiteral("x")}});
            const Outcome expected = outcome([&] { return value(raw.fieldNames())(raw.rowValues(0)); });
            const Outcome once = outcome([&] { return project(Recordset(raw), {{"a", value}}).rowValues(0)[0]; });
            EXPECT_TRUE(once == expected);
            const Outcome twice = outcome([&] {
                const Recordset rs = project(Recordset(raw), {{"a", value}, {"b", value}});
                EXPECT_EQ(rs.rowValues(0)[0], rs.rowValues(0)[1]);
                return rs.rowValues(0)[1];
            });
            EXPECT_TRUE(twice == expected);
            Recordset copy = raw;
            const Recordset kept = copy;
            outcome([&] { return project(std::move(copy), {{"a", value}}).rowValues(0)[0]; });
            EXPECT_EQ(kept.rowValues(0)[0].typeId(), v.typeId());
            EXPECT_EQ(kept.rowValues(0)[0], v);
        }
    }
}

// ---- rows shaped cell by cell

// A value a reader gave, or the error number it failed with and whether the
// failure was the shaping's.
struct Read
{
    QVariant value;
    qint32 error = 0;
    bool shaping = false;
    bool operator==(const Read& o) const
    {
        if (error != o.error || shaping != o.shaping || value.typeId() != o.value.typeId())
            return false;
        if (value.typeId() == qMetaTypeId<Currency>())
            return value.value<Currency>() == o.value.value<Currency>();
        if (value.typeId() == QMetaType::QDateTime)
            return value == o.value && value.toDateTime().offsetFromUtc() == o.value.toDateTime().offsetFromUtc();
        return value == o.value;
    }
};

Read readOf(const std::function<QVariant()>& f, const ShapedRow* row = nullptr)
{
    try {
        return Read{f()};
    } catch (const AppError& e) {
        return Read{QVariant(), e.Number, row && row->shapingFailed()};
    }
}

// Field's readers beside ShapedRow's.
struct Reader
{
    const char* name;
    std::function<QVariant(const Field&)> field;
    std::function<QVariant(ShapedRow&, int)> shaped;
};

const std::vector<Reader>& readers()
{
    static const std::vector<Reader> all = {
        {"Text", [](const Field& f) { return QVariant(f.Text()); }, [](ShapedRow& r, int i) { return QVariant(r.Text(i)); }},
        {"Int", [](const Field& f) { return QVariant(int(f.Int())); }, [](ShapedRow& r, int i) { return QVariant(int(r.Int(i))); }},
        {"Lng", [](const Field& f) { return QVariant(f.Lng()); }, [](ShapedRow& r, int i) { return QVariant(r.Lng(i)); }},
        {"Dbl", [](const Field& f) { return QVariant(f.Dbl()); }, [](ShapedRow& r, int i) { return QVariant(r.Dbl(i)); }},
        {"Cur", [](const Field& f) { return QVariant::fromValue(f.Cur()); },
         [](ShapedRow& r, int i) { return QVariant::fromValue(r.Cur(i)); }},
        {"Date", [](const Field& f) { return QVariant(f.Date()); }, [](ShapedRow& r, int i) { return QVariant(r.Date(i)); }},
        {"Value", [](const Field& f) { return f.Value(); }, [](ShapedRow& r, int i) { return r.Value(i); }},
    };
    return all;
}

class ShapedRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = SqliteConnection::openInMemory();
        db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, bed_no TEXT, NAME TEXT, visit_id INTEGER, "
                       "prepayments MONEY, charged MONEY, birth_date DATETIME, note)"));
    }

    // Rows as SQL literals, stored as they are, past the connection's checks.
    void store(const std::vector<const char*>& rows)
    {
        int n = 0;
        for (const char* row : rows) {
            const QByteArray sql = "INSERT INTO ordadm.t VALUES (" + QByteArray::number(n++) + ", " + row + ")";
            ASSERT_EQ(sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << row;
        }
    }

    // As a server's fixed columns; columns() lists them for project.
    static const Shape& fixed()
    {
        static const Shape all{
            {"VisitID", integer("Visit_ID")},
            {"Name", text("name")},
            {"birthday", dateTime("BIRTH_DATE")},
            {"PrePays", money("prepayments", Currency(-9999))},
            {"Valid", moneyDifference("prepayments", "charged")},
            {"BedNO", asIs("bed_no")},
            {"Note", text("note")},
            {"Given", fromSource("note", [](const QVariant& v) { return QVariant(v.isValid() ? v.typeName() : "Null"); })},
        };
        return all;
    }
    static const QList<Column>& columns() { return fixed().columns(); }

    // Every reader on every field of every row of the query (the table's
    // rows unless told), read cell by cell.
    std::vector<Read> readCellByCell(const QList<Column>& shape) { return readCellByCell(shape, sql); }
    std::vector<Read> readCellByCell(const QList<Column>& shape, const QString& query)
    {
        std::vector<Read> reads;
        eachRow(
            *db, query, {}, shape, [&](const FieldNames& names) { EXPECT_EQ(names.size(), shape.size()); },
            [&](ShapedRow& row) {
                for (int i = 0; i < int(shape.size()); ++i)
                    for (const Reader& r : readers())
                        reads.push_back(readOf([&] { return r.shaped(row, i); }, &row));
            });
        return reads;
    }

    std::shared_ptr<SqliteConnection> db;
    const QString sql = u8("select bed_no, NAME, visit_id, prepayments, charged, birth_date, note from ordadm.dbo.t "
                           "order by n");
};

// Every reader gives what it gives on the projected set, the first time a
// statement runs (read as a set) and from its kept statement: Nulls, values
// stored in another form than their column's, dates at midnight, a time
// with a fraction, a field named in another case, and readers that fail on
// the value they meet.
TEST_F(ShapedRows, ReadersGiveWhatTheProjectedSetsFieldsGive)
{
    store({"'01', '张三', 2, 500, 120.5, '1950-06-01 00:00:00', 'x'",
           "'02', NULL, NULL, NULL, NULL, NULL, NULL",
           "'03', '李四', '7', '12.5', '3', '1960-2-3', 5",
           "'04', 5, 40000, 1.25, '2', '2024-03-04 23:59:59', NULL",
           "'05', '王五', -3, 0, NULL, '2024-03-05 00:00:00', 2.5",
           "6, '', 2147483647, -922337203685, 1, '2024-03-05 23:59:59', X'6162'",
           "'07', 'z', 1, 1, 1, '2024-03-05 10:00:00.5', NULL"});
    const std::vector<Read> first = readCellByCell(columns());
    std::vector<Read> expected;
    Recordset rs = project(db->execute(sql), columns());
    for (; !rs.Eof(); rs.MoveNext())
        for (int i = 0; i < int(columns().size()); ++i)
            for (const Reader& r : readers())
                expected.push_back(readOf([&] { return r.field(rs.Fields(i)); }));
    ASSERT_EQ(expected.size(), 7 * columns().size() * readers().size());
    const std::vector<Read> kept = readCellByCell(columns());
    for (const auto* got : {&first, &kept}) {
        ASSERT_EQ(got->size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            const size_t perRow = columns().size() * readers().size();
            EXPECT_TRUE((*got)[k] == expected[k])
                << (got == &first ? "first run" : "kept statement") << ", row " << k / perRow << ", "
                << columns()[qsizetype(k % perRow / readers().size())].name.toStdString() << " read by "
                << readers()[k % readers().size()].name;
        }
    }
}

// A server's fixed Shape reads each statement's rows as the columns read
// them afresh, whatever the statement's names: in another case, a name
// given twice (the first one read), a field missing (failing only when
// read), and a name that is not ASCII.
TEST_F(ShapedRows, AFixedShapeReadsEveryStatementAsItsColumnsDo)
{
    store({"'01', '张三', 2, 500, 120.5, '1950-06-01 00:00:00', 'x'", "'02', NULL, NULL, NULL, NULL, NULL, NULL",
           "'03', '李四', '7', '12.5', '3', '1960-2-3', 5"});
    const char* statements[] = {
        "select bed_no, NAME, visit_id, prepayments, charged, birth_date, note from ordadm.dbo.t order by n",
        "select BED_NO, name, Visit_Id, PREPAYMENTS, Charged, Birth_Date, NOTE from ordadm.dbo.t order by n",
        "select n as VISIT_ID, bed_no, NAME, visit_id, prepayments, charged, birth_date, note from ordadm.dbo.t "
        "order by n",
        "select bed_no, NAME, prepayments, charged, note from ordadm.dbo.t order by n",
        "select bed_no, NAME as 姓名, visit_id, prepayments, charged, birth_date, note from ordadm.dbo.t order by n",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        const QString query = u8(statement);
        const std::vector<Read> expected = readCellByCell(columns(), query);
        for (int run = 0; run < 2; ++run) {
            std::vector<Read> got;
            fixed().eachRow(
                *db, query, {}, [](const FieldNames&) {},
                [&](ShapedRow& row) {
                    for (int i = 0; i < int(columns().size()); ++i)
                        for (const Reader& r : readers())
                            got.push_back(readOf([&] { return r.shaped(row, i); }, &row));
                });
            ASSERT_EQ(got.size(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k)
                EXPECT_TRUE(got[k] == expected[k]) << "run " << run << ", read " << k;
        }
    }
}

// Numbers read from columns of every declared kind give what the projected
// set gives: a real, a whole number in a real column, a real stored in a
// whole-number, text, money, date or untyped column, a number as text and
// Null.
TEST_F(ShapedRows, NumbersOfEveryColumnKindGiveWhatTheSetGives)
{
    db->execute(u8("CREATE TABLE ordadm.r (n INTEGER, w REAL, i INTEGER, t TEXT, m MONEY, d DATETIME, u)"));
    const char* rows[] = {
        "0, 1.5, 2.5, 2.5, 2.5, 2.5, 2.5",
        "1, 2, 3, '3', 3, 5, 3",
        "2, -0.1, -4, '-0.5', -4.25, NULL, '7'",
        "3, NULL, NULL, NULL, NULL, 1.75, NULL",
        "4, 1e300, 9007199254740993, 1e3, 0, 4, 8",
    };
    for (const char* row : rows) {
        const QByteArray sql = QByteArray("INSERT INTO ordadm.r VALUES (") + row + ")";
        ASSERT_EQ(sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << row;
    }
    const QList<Column> shape = {{"W", number("w")}, {"I", number("i")}, {"T", number("t")},
                                 {"M", number("m")}, {"D", number("d")}, {"U", number("u")}};
    const QString query = u8("select w, i, t, m, d, u from ordadm.dbo.r order by n");
    std::vector<Read> expected;
    Recordset rs = project(db->execute(query), shape);
    for (; !rs.Eof(); rs.MoveNext())
        for (int i = 0; i < int(shape.size()); ++i)
            for (const Reader& r : readers())
                expected.push_back(readOf([&] { return r.field(rs.Fields(i)); }));
    for (int run = 0; run < 2; ++run) {
        const std::vector<Read> got = readCellByCell(shape, query);
        ASSERT_EQ(got.size(), expected.size());
        const size_t perRow = shape.size() * readers().size();
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_TRUE(got[k] == expected[k]) << "run " << run << ", row " << k / perRow << ", "
                                               << shape[qsizetype(k % perRow / readers().size())].name.toStdString()
                                               << " read by " << readers()[k % readers().size()].name;
    }
}

// A stored value that does not convert names where it is stored: raised so
// without a StoredValueFaults scope; within one (a window's load) it is
// noted once per field, the field reads as holding nothing (a caller's own
// conversion gets it as stored) and the rest of the rows are read, as a set
// and row by row alike. An inner scope hands what it met to the outer one.
TEST_F(ShapedRows, ValuesThatDoNotConvertAreToldWhereTheyAreStored)
{
    store({"'01', '张三', 2, 500, 20, '1950-06-01 00:00:00', 'x'",
           "'02', '李四', 3, 1.8e15, 20, '1960-01-01 00:00:00', 'y'",
           "'03', '王五', 4, 'abc', 20, '1970-01-01 00:00:00', 'z'"});
    const QString placeInTheMessage = QStringLiteral("ordadm.t.prepayments");
    try {
        project(db->execute(sql), columns());
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::Overflow);
        EXPECT_TRUE(e.Description.contains(placeInTheMessage + u8("：“1800000000000000”"))) << e.Description.toStdString();
    }

    const std::vector<const char*> expected = {"500|480", "-9999|0", "-9999|0"};
    for (bool byRow : {false, true}) {
        SCOPED_TRACE(byRow ? "row by row" : "as a set");
        StoredValueFaults outer;
        std::vector<std::string> got;
        {
            StoredValueFaults load;
            if (byRow) {
                eachRow(*db, sql, {}, columns(), [](const FieldNames&) {}, [&](ShapedRow& row) {
                    got.push_back((row.Cur(3).toString() + "|" + row.Cur(4).toString()).toStdString());
                });
            } else {
                for (Recordset rs = project(db->execute(sql), columns()); !rs.Eof(); rs.MoveNext())
                    got.push_back((rs.Fields("PrePays").Cur().toString() + "|" + rs.Fields("Valid").Cur().toString())
                                      .toStdString());
            }
            ASSERT_EQ(load.faults().size(), 1);
            EXPECT_EQ(load.faults()[0].where, placeInTheMessage);
            EXPECT_EQ(load.faults()[0].reason, u8("溢出"));
            EXPECT_TRUE(load.enclosed());
        }
        EXPECT_EQ(got, std::vector<std::string>(expected.begin(), expected.end()));
        ASSERT_EQ(outer.faults().size(), 1);
        EXPECT_EQ(outer.faults()[0].stored, "1800000000000000");
        EXPECT_TRUE(outer.message(u8("病人李四(P0002)")).startsWith(u8("病人李四(P0002)的以下数据不能按其类型读取")));
    }
}

// Where project fails on a row, reading a field of that row that fails to
// shape fails with project's error (of the first field in order that fails),
// marked as the shaping's, and so does check(); the rows before read as usual.
TEST_F(ShapedRows, ShapingFailsWhereProjectFailsWithItsError)
{
    const QList<Column> missing = {{"X", text("no_such_field")}, {"Name", text("name")}};
    const struct
    {
        const char* what;
        const char* row;
        const QList<Column>* shape;
        int field;  // one that fails
    } cases[] = {
        {"a visit past the whole numbers", "'02', 'b', 3000000000, 1, 1, '2024-03-05 00:00:00', NULL", &columns(), 0},
        {"an amount that is no number", "'02', 'b', 1, 'abc', 1, '2024-03-05 00:00:00', NULL", &columns(), 4},
        {"a charge that is no number", "'02', 'b', 1, 1, 'abc', '2024-03-05 00:00:00', NULL", &columns(), 4},
        {"a date that is none", "'02', 'b', 1, 1, 1, 'yesterday', NULL", &columns(), 2},
        {"a day the month lacks", "'02', 'b', 1, 1, 1, '2024-02-30 10:00:00', NULL", &columns(), 2},
        {"an hour past the day", "'02', 'b', 1, 1, 1, '2024-03-05 24:00:00', NULL", &columns(), 2},
        {"two in one row", "'02', 'b', 3000000000, 1, 1, 'yesterday', NULL", &columns(), 2},
        {"a field the query lacks", "'02', 'b', 1, 1, 1, '2024-03-05 00:00:00', NULL", &missing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        store({"'01', 'a', 1, 1, 1, '2024-03-05 00:00:00', NULL", c.row});
        const Read expected = readOf([&] { return QVariant(project(db->execute(sql), *c.shape).RecordCount()); });
        ASSERT_NE(expected.error, 0);
        for (int run = 0; run < 2; ++run) {
            int rows = 0;
            eachRow(
                *db, sql, {}, *c.shape, [](const FieldNames&) {},
                [&](ShapedRow& row) {
                    if (++rows == 1 && c.shape == &columns()) {
                        EXPECT_EQ(row.Text(1), u8("a"));
                        EXPECT_NO_THROW(row.check());
                        return;
                    }
                    const Read read = readOf([&] { return QVariant(row.Text(c.field)); }, &row);
                    EXPECT_EQ(read.error, expected.error);
                    EXPECT_TRUE(read.shaping);
                    const Read checked = readOf([&] { row.check(); return QVariant(); }, &row);
                    EXPECT_EQ(checked.error, expected.error);
                });
            EXPECT_EQ(rows, 2);
        }
    }
}


// Whole numbers, numbers, amounts and texts read cell by cell (the readers'
// quick way where the store hands the cell at once) give what the projected
// set's fields give, over values stored in columns of every declared kind: Null,
// blank and non-numeric text, whole numbers at and past 32 and 53 bits,
// negative zero, huge and tiny reals, halves, a number as text and bytes.
// A value its conversion fails on fails the set, and every reader of it
// with the same error, as the shaping's.
TEST_F(ShapedRows, WholeNumbersNumbersAndAmountsOfHostileCellsGiveWhatTheSetGives)
{
    const char* values[] = {
        "NULL", "''", "'abc'", "' 12 '", "'12abc'", "2147483647", "2147483648", "-2147483648", "-2147483649",
        "9007199254740993", "9223372036854775807", "-9223372036854775808", "-0.0", "0.0", "1e300", "1e-300",
        "4.9e-324", "2.5", "-2.5", "0.5", "'1e3'", "'-7'", "X'3132'", "922337203685477.5807", "1e16",
    };
    QList<Column> shape;
    for (const char* col : {"i", "r", "m", "t", "u"}) {
        const QString c = QString::fromLatin1(col);
        shape.append({"L" + c, integer(c)});
        shape.append({"D" + c, number(c)});
        shape.append({"C" + c, money(c, Currency(-9999))});
        shape.append({"S" + c, text(c)});
    }
    const QString query = u8("select i, r, m, t, u from ordadm.dbo.h");
    int failed = 0;
    for (const char* v : values) {
        SetUp();
        db->execute(u8("CREATE TABLE ordadm.h (i INTEGER, r REAL, m MONEY, t TEXT, u)"));
        const QByteArray sql = QByteArray("INSERT INTO ordadm.h VALUES (") + v + ", " + v + ", " + v + ", " + v + ", "
                               + v + ")";
        ASSERT_EQ(sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << v;
        for (const Column& column : shape) {
            const QList<Column> one{column};
            std::vector<Read> expected;
            try {
                Recordset rs = project(db->execute(query), one);
                for (const Reader& r : readers())
                    expected.push_back(readOf([&] { return r.field(rs.Fields(0)); }));
            } catch (const AppError& e) {
                ++failed;
                expected.assign(readers().size(), Read{QVariant(), e.Number, true});
            }
            for (int run = 0; run < 2; ++run) {
                const std::vector<Read> got = readCellByCell(one, query);
                ASSERT_EQ(got.size(), expected.size());
                for (size_t k = 0; k < expected.size(); ++k)
                    EXPECT_TRUE(got[k] == expected[k]) << "run " << run << ", " << v << " as "
                                                       << column.name.toStdString() << " read by "
                                                       << readers()[k].name;
            }
        }
    }
    EXPECT_GT(failed, 0);  // else no value fails a conversion
}

}  // namespace
