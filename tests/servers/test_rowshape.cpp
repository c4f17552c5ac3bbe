#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"

#include <gtest/gtest.h>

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

const QList<Column>& shape()
{
    static const QList<Column> columns = {
        {"VisitID", integer("Visit_ID")},
        {"Name", text("name")},
        {"birthday", dateTime("BIRTH_DATE")},
        {"PrePays", money("prepayments", Currency(-9999))},
        {"BedNO", asIs("bed_no")},
        {"Again", text("NaMe")},
    };
    return columns;
}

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
            const Outcome expected = outcome([&] { return value(raw)(raw.rowValues(0)); });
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

}  // namespace
