/*
 * Tests SQLExcute, created by name through CreateObjectAs on top of the demo store. It is checked
 * as it runs statement texts and procedure call texts. Before each test the fixture registers an
 * echo procedure that returns its arguments as one row, so a test can read back how a call text
 * was split into arguments. The tests cover the hospital SQL dialect, statements that return no
 * rows, batch and parenthesised call texts, and statements hidden inside call texts. They also
 * cover failures raised as AppError, narrowing a result to requested fields, and reading a
 * procedure row by row through a registered row form. The rowFormRuns counter is shared at
 * namespace scope, and only the row-form test resets it.
 */
#include "support/DemoStoreTest.h"

#include "db/Connection.h"
#include "servers/SQLExcute.h"

#include <functional>

namespace {

// Echoes its arguments as one row (a0, a1, …), so a test sees exactly what
// reached the procedure.
void registerEcho()
{
    // The row has one column per argument. For example, args ('P001', 2) give columns a0 and a1
    // holding P001 and 2, and no arguments give one row with no columns.
    registerProcedure(QStringLiteral("ordadm.dbo.nv_test_echo"),
                      [](Connection&, const QVariantList& args) {
                          QStringList names;
                          std::vector<QVariant> row;
                          for (qsizetype i = 0; i < args.size(); ++i) {
                              names << QStringLiteral("a%1").arg(i);
                              row.push_back(args[i]);
                          }
                          return Recordset(names, {row});
                      });
}

class SQLExcuteTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the store exists before the procedure is registered and the
        // object is created on it.
        DemoStoreTest::SetUp();
        registerEcho();
        sql = CreateObjectAs<SQLExcute>(QStringLiteral("Tarvello.SQLExcute"));
        // A null result means the name was not created; the assertion stops this test before any
        // use of sql.
        ASSERT_NE(sql, nullptr);
    }

    // Counts price_list rows directly in the store, independent of SQLExcute, so tests can prove a
    // statement never ran.
    qint64 priceRows() { return scalar("select count(*) from hiscomm.price_list").toLongLong(); }

    std::unique_ptr<SQLExcute> sql;
};

TEST_F(SQLExcuteTest, RunsTheHospitalsDialectUnchanged)
{
    Recordset rs = sql->ExecuteSQLText(QStringLiteral(
        "select * from hiscomm.dbo.global_parame_setup where parame_name='护士工作站(设置3)'"));
    // The lookup by upper-case PARAME_NAME matches the lower-case column, and the non-ASCII value
    // must come back unchanged.
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields("PARAME_NAME").Text(), QStringLiteral("护士工作站(设置3)"));

    Recordset bracketed = sql->ExecuteSQLText(QStringLiteral(
        "SELECT emp_no,b.dept_name FROM [hiscomm].[dbo].[staff_dict] a,[hiscomm].[dbo].[dept_dict] b"
        " where a.dept_code=b.dept_code"));
    EXPECT_GT(bracketed.RecordCount(), 0);
}

TEST_F(SQLExcuteTest, StatementsWithoutRowsGiveAnOpenEmptyRecordset)
{
    Recordset rs = sql->ExecuteSQLText(QStringLiteral(
        "update [ordadm].[dbo].[orders] set XZYY=1 where order_no=1 and order_sub_no=1"
        " and patient_id='P0001' and visit_id=1"));
    // An update yields a recordset in state 1, which this test treats as open, already at Eof and
    // with zero records, rather than an error.
    EXPECT_EQ(rs.State(), 1);
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    // The value is read back through ordadm.orders without dbo, which confirms the dbo-qualified
    // update reached the same table.
    EXPECT_EQ(scalar("select XZYY from ordadm.orders where patient_id='P0001' and visit_id=1"
                     " and order_no=1 and order_sub_no=1").toInt(), 1);
}

TEST_F(SQLExcuteTest, BatchCallsReachTheProcedure)
{
    // Three batch forms: an Exec prefix, a double-dot owner with a doubled quote inside a string,
    // and no prefix with two spaces before the arguments.
    const struct { const char* text; QVariantList args; } cases[] = {
        {"Exec ordadm.dbo.nv_test_echo 'P001',2,'123','NURSE1'",
         {QStringLiteral("P001"), 2, QStringLiteral("123"), QStringLiteral("NURSE1")}},
        {"ordadm..nv_test_echo 'O''Brien',3", {QStringLiteral("O'Brien"), 3}},
        {"ordadm.dbo.nv_test_echo  'P0001',1,0,9",
         {QStringLiteral("P0001"), 1, 0, 9}},
    };
    for (const auto& c : cases) {
        Recordset rs = sql->ExecuteSQLText(QString::fromUtf8(c.text));
        ASSERT_EQ(rs.FieldCount(), c.args.size()) << c.text;
        for (qsizetype i = 0; i < c.args.size(); ++i)
            EXPECT_EQ(rs.Fields(int(i)).Text(), c.args[i].toString()) << c.text << " argument " << i;
    }
}

TEST_F(SQLExcuteTest, CallTextsAreParsedIntoArguments)
{
    // A doubled quote inside a quoted argument unescapes, so '''A'',''B''' gives 'A','B'. An empty
    // quoted argument gives an empty string.
    const struct { const char* text; QStringList args; } cases[] = {
        {"ordadm.dbo.nv_test_echo('P001',3,'')", {"P001", "3", ""}},
        {"ordadm.dbo.nv_test_echo ('P001',2,'','2024-3-1','2024-3-5 23:59:59')",
         {"P001", "2", "", "2024-3-1", "2024-3-5 23:59:59"}},
        {"ordadm.dbo.nv_test_echo( '2024-03-01 00:00:00',0,'%')", {"2024-03-01 00:00:00", "0", "%"}},
        {"ordadm.dbo.nv_test_echo('''A'',''B''','2024-03-05')", {"'A','B'", "2024-03-05"}},
    };
    for (const auto& c : cases) {
        Recordset rs = sql->ExecuteProcedure(QString::fromUtf8(c.text));
        ASSERT_EQ(rs.FieldCount(), c.args.size()) << c.text;
        for (qsizetype i = 0; i < c.args.size(); ++i)
            EXPECT_EQ(rs.Fields(int(i)).Text(), c.args[i]) << c.text << " argument " << i;
    }
}

// Whatever a call text holds, it is never run as SQL: a statement smuggled
// into it either stays inside an argument or makes the text refused.
TEST_F(SQLExcuteTest, StatementsInsideACallTextNeverRun)
{
    const qint64 before = priceRows();
    // The table must start with rows, or a smuggled delete would leave the count unchanged and go
    // unnoticed.
    ASSERT_GT(before, 0);
    // These are a trailing statement after a call, the same without a space, a bare statement, a
    // quote-escaped attempt and a bare table name.
    const char* texts[] = {
        "ordadm.dbo.nv_test_echo('a'); delete from hiscomm.dbo.price_list",
        "ordadm.dbo.nv_test_echo('a');drop table hiscomm.dbo.price_list",
        "delete from hiscomm.dbo.price_list",
        "ordadm.dbo.nv_test_echo('a''); delete from hiscomm.dbo.price_list; --')",
        "hiscomm.dbo.price_list",
    };
    for (const char* text : texts) {
        try {
            Recordset rs = sql->ExecuteProcedure(QString::fromUtf8(text));
            // Accepted only as a call whose argument carries the text.
            if (rs.FieldCount() > 0 && !rs.Eof()) {
                EXPECT_TRUE(rs.Fields(0).Text().contains(QStringLiteral("delete"))) << text;
            }
        } catch (const AppError&) {
        }
        // Whether the text was refused or accepted, the row count must be unchanged. Only AppError
        // is caught, so any other exception fails the test.
        EXPECT_EQ(priceRows(), before) << text;
    }
}

TEST_F(SQLExcuteTest, FailuresArriveAsErrors)
{
    EXPECT_THROW(sql->ExecuteSQLText(QStringLiteral("select * from hiscomm.dbo.no_such_table")), AppError);
    EXPECT_THROW(sql->ExecuteProcedure(QStringLiteral("ordadm.dbo.no_such_procedure('x')")), AppError);
    // A plain select is not a call text, so ExecuteProcedure refuses it instead of running it.
    EXPECT_THROW(sql->ExecuteProcedure(QStringLiteral("select 1")), AppError);
    const auto none = [](const FieldNames&) {};
    const auto ignored = [](RowCells&) {};
    EXPECT_THROW(sql->EachRowOfProcedure(QStringLiteral("ordadm.dbo.no_such_procedure('x')"), none, ignored), AppError);
    EXPECT_THROW(sql->EachRowOfProcedure(QStringLiteral("select 1"), none, ignored), AppError);
}

// Orders below an order number (texts, numbers, dates, nulls), as a set
// and read row by row.
const QString PricesBelow = QStringLiteral(
    "select patient_id, order_no, order_text, dosage, start_time, stop_time, total_costs from ordadm.dbo.orders"
    " where order_no < ? order by patient_id, order_no, order_sub_no");
// Counts runs of eachPriceBelow, so the row-form test can tell which path the store took.
int rowFormRuns = 0;

Recordset pricesBelow(Connection& c, const QVariantList& args)
{
    // Only the first argument is bound. With no arguments, args.value(0) is a null QVariant.
    return c.execute(PricesBelow, {args.value(0)});
}

void eachPriceBelow(Connection& c, const QVariantList& args, const std::function<void(const FieldNames&)>& fields,
                    const std::function<void(RowCells&)>& row)
{
    // The counter rises before reading, so a run counts even when no rows match.
    ++rowFormRuns;
    c.eachRow(PricesBelow, {args.value(0)}, fields, row);
}

// The fields a caller asks for are those of the whole read, by any case, in
// the statement's order; the same statement read whole afterwards is whole
// again, and a procedure's rows are narrowed alike.
TEST_F(SQLExcuteTest, FieldsAskedForAreTheRowsOwnValues)
{
    // Mixed column types plus NULLs in both rows exercise narrowing over texts, numbers, dates and
    // nulls.
    store->execute(QStringLiteral("CREATE TABLE ordadm.f (no SMALLINT, d DATETIME, m MONEY, s TEXT, r REAL)"));
    store->execute(QStringLiteral("INSERT INTO ordadm.f VALUES (1, '2024-03-05 08:05:09', 1.5, '甲', NULL)"));
    store->execute(QStringLiteral("INSERT INTO ordadm.f VALUES (2, NULL, NULL, '乙', 0.25)"));
    const struct
    {
        const char* sql;
        QStringList fields;
        QStringList expected;
    } cases[] = {
        {"select * from ordadm.dbo.f order by no", {"M", "no", "D"}, {"no", "d", "m"}},
        {"select * from ordadm.dbo.f order by no", {"s", "gone"}, {"s"}},
        {"select s, r from ordadm.f order by no", {"r", "s", "no"}, {"s", "r"}},
        {"select * from ordadm.dbo.f order by no", {}, {}},
        {"ordadm.dbo.nv_test_echo 'a','b'", {"A1"}, {"a1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Recordset whole = sql->ExecuteSQLText(QString::fromUtf8(c.sql));
        // The third argument is the field list to keep; the narrowed set must hold the same number
        // of records as the whole one.
        Recordset narrow = sql->ExecuteSQLText(QString::fromUtf8(c.sql), {}, c.fields);
        EXPECT_EQ(narrow.columnNames(), c.expected);
        ASSERT_EQ(narrow.RecordCount(), whole.RecordCount());
        // Both sets advance in step, and each kept field must equal its value in the whole read.
        for (; !whole.Eof(); whole.MoveNext(), narrow.MoveNext())
            for (const QString& name : c.expected)
                EXPECT_EQ(narrow.Fields(name).Value(), whole.Fields(name).Value()) << name.toStdString();
        // A fresh whole read after narrowing must again have every column, so the narrowing does
        // not carry over to later reads.
        EXPECT_EQ(sql->ExecuteSQLText(QString::fromUtf8(c.sql)).FieldCount(), whole.FieldCount());
    }
}

// A procedure's rows read one at a time are the rows of its set, whether the
// store reads them through the procedure's row form or through its set; a
// procedure registered anew in place of one with a row form is the one run.
TEST_F(SQLExcuteTest, ProceduresReadRowByRowGiveTheRowsOfTheirSets)
{
    const QString name = QStringLiteral("ordadm.dbo.nv_test_prices");
    registerProcedure(name, pricesBelow);
    // The row form is keyed by the pricesBelow function, which links eachPriceBelow to that
    // registration.
    registerProcedureRows(pricesBelow, eachPriceBelow);
    const auto rowsRead = [&](const QString& call) {
        std::vector<std::vector<QVariant>> rows;
        QStringList names;
        sql->EachRowOfProcedure(
            call, [&](const FieldNames& n) { names = n.names(); },
            [&](RowCells& cells) {
                // Cells are copied by index up to the size of names, which relies on the fields
                // callback coming before any row.
                auto& row = rows.emplace_back();
                for (int c = 0; c < names.size(); ++c)
                    row.push_back(cells.value(c));
            });
        return std::pair{names, rows};
    };
    struct Case
    {
        const char* name;
        QString call;
        std::function<void()> registerFirst;
        int rowFormRuns;
        bool someRows = true;
    };
    // An argument of 10 gives rows through the row form. An argument of -1 finds none. Echo has no
    // row form. A lambda registered under the same name runs instead of the row form.
    const std::vector<Case> cases{
        {"row form", name + QStringLiteral("(10)"), [] {}, 1},
        {"row form, none found", name + QStringLiteral("(-1)"), [] {}, 1, false},
        {"no row form", QStringLiteral("ordadm.dbo.nv_test_echo('a', 2, '')"), [] {}, 0},
        {"registered anew",
         name + QStringLiteral("(10)"),
         [name] {
             registerProcedure(name, [](Connection& c, const QVariantList&) {
                 return c.execute(QStringLiteral("select order_text from ordadm.dbo.orders where order_no >= 10"));
             });
         },
         0},
    };
    for (const Case& c : cases) {
        c.registerFirst();
        rowFormRuns = 0;
        const Recordset whole = sql->ExecuteProcedure(c.call);
        // Captured right after the set read, so the test can show that ExecuteProcedure never used
        // the row form.
        const int setRuns = rowFormRuns;
        const auto [names, rows] = rowsRead(c.call);
        EXPECT_EQ(setRuns, 0) << c.name;
        EXPECT_EQ(rowFormRuns, c.rowFormRuns) << c.name;
        EXPECT_EQ(names, whole.columnNames()) << c.name;
        // Rows read one at a time must match the whole set in count, via rowCountUnfiltered, and
        // value by value.
        ASSERT_EQ(qint64(rows.size()), whole.rowCountUnfiltered()) << c.name;
        EXPECT_EQ(!rows.empty(), c.someRows) << c.name;
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r], whole.rowValues(qint64(r))) << c.name << " row " << r;
    }
}

}  // namespace
