/*
 * Tests for the workload table, its call texts and the stored procedures behind it. Each TableCase
 * feeds statistics and receipt counts into a WorkloadTable, calls finish with a department
 * dictionary, and compares every row as '|'-joined cells. Other tests check one cell, the empty
 * table and cellAmount's reading of numbers. The call-text tests check how a WorkloadRequest
 * becomes procedure calls. The procedure tests run those calls on the demo store and compare them
 * with sums taken straight from its bill lines.
 */
#include "queries/WorkloadTable.h"

#include "db/Recordset.h"
#include "platform/AppError.h"
#include "servers/SQLExcute.h"
#include "support/QtPrinting.h"
#include "support/DemoStoreTest.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// Builds a Currency from UTF-8 text, so each case can write its amounts as short literals.
Currency yuan(const char* text)
{
    return Currency::fromString(QString::fromUtf8(text));
}

// One statistics row as putStatistics takes it: department code, doctor, class code, then the
// costs (应收) and charges (实收) amounts as text.
struct Stat
{
    const char* dept;
    const char* doctor;
    const char* cls;
    const char* costs;
    const char* charges;
};

// One receipt count row; doctor comes before department here, matching putReceiptCount's argument
// order.
struct Count
{
    const char* doctor;
    const char* dept;
    const char* num;
};

// A whole table scenario: the classes and fee kinds the table is built with, the rows fed to it,
// and the text of every row expected after finish.
struct TableCase
{
    const char* name;
    FeeKinds kinds;
    std::vector<ClassItem> classes;
    std::vector<Stat> stats;
    std::vector<Count> counts;
    std::vector<const char*> rows;   // every row from 0, cells joined by '|'
};

// Flattens the table into one string per row, cells joined by '|', so a whole table compares in a
// single EXPECT_EQ with readable failures.
QStringList rowsOf(const WorkloadTable& t)
{
    QStringList rows;
    for (int r = 0; r < t.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.cols(); ++c)
            cells << t.text(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Department dictionary given to finish; code 9999 is deliberately missing so that the
// unknown-department row can be checked.
const QMap<QString, QString> kDepts{{QStringLiteral("0301"), QStringLiteral("内科一")},
                                    {QStringLiteral("0302"), QStringLiteral("内科二")}};

class WorkloadTableCases : public ::testing::TestWithParam<TableCase>
{
};

// Statistics go in first and receipt counts after; finish then builds the subtotals, shares and
// grand total, and the last row must be the grand total.
TEST_P(WorkloadTableCases, RowsOrderSubtotalsSharesAndGrandTotal)
{
    const TableCase& c = GetParam();
    WorkloadTable t(c.classes, c.kinds);
    for (const Stat& s : c.stats)
        t.putStatistics(QString::fromUtf8(s.dept), QString::fromUtf8(s.doctor), QString::fromUtf8(s.cls),
                        yuan(s.costs), yuan(s.charges));
    for (const Count& n : c.counts)
        t.putReceiptCount(QString::fromUtf8(n.doctor), QString::fromUtf8(n.dept), QString::fromUtf8(n.num));
    // The lookup returns an empty string for a code not in kDepts.
    t.finish([](const QString& code) { return kDepts.value(code); });
    QStringList expected;
    for (const char* row : c.rows)
        expected << QString::fromUtf8(row);
    EXPECT_EQ(rowsOf(t), expected);
    EXPECT_EQ(t.rowKind(t.rows() - 1), WorkloadTable::RowKind::GrandTotal);
}

// Classes: a drug, an examination, a material and a drug that is also a
// material. 张建国's second 西药 row replaces the first; an unknown class is
// lost; " 李明 " finds 李明's row; a department the dictionary lacks is named
// by its code; receipt counts match the department trimmed.
const TableCase kOneKind{
    "OneKindCharges",
    FeeKinds::Charges,
    {{"西药", "A"}, {"检查", "B"}, {"卫生材料", "C"}, {"药用材料", "D"}},
    {{"0301", "张建国", "A", "0", "100"},
     {"0301", "张建国", "B", "0", "50"},
     {"0301", " 李明 ", "A", "0", "30"},
     {"0301", "李明", "C", "0", "20"},
     {"0301", "张建国", "A", "0", "120"},
     {"0301", "张建国", "X", "0", "999"},
     {"9999", "赵强", "B", "0", "0"},
     {"0302", "王芳", "D", "0", "10"}},
    {{"张建国", " 0301 ", "3"}, {"王芳", "0302", "1"}, {"无名", "0301", "5"}},
    {"科室代码|科室名称|医生姓名|西药|检查|卫生材料|药用材料|费用小计|收据笔数|药品比例|(小计)不含材料|药品比例",
     "|||||||||||",
     "||合计|||||||||",
     "0301|内科一| 李明 |30||20||50||60.00％|30|100.00％",
     "0301|内科一|张建国|120|50|||170|3|70.59％|170|70.59％",
     "|内科一合计||150.00|50.00|20.00|0.00|220.00|3.00|68.18％|200.00|75.00％",
     "0302|内科二|王芳||||10|10|1|100.00％|0|1000.00％",
     "|内科二合计||0.00|0.00|0.00|10.00|10.00|1.00|100.00％|0.00|1000.00％",
     "9999|9999:已不在的科室|赵强||0|||0||0.00％|0|0.00％",
     "|9999:已不在的科室合计||0.00|0.00|0.00|0.00|0.00|0.00|0.00％|0.00|0.00％",
     "|总计||150.00|50.00|20.00|10.00|230.00|4.00|69.57％|200.00|80.00％"}};

// Both kinds: 应收 and 实收 side by side, sub-titles by column number, no
// shares; every column gets subtotals and the total.
const TableCase kBothKinds{
    "BothKinds",
    FeeKinds::Both,
    {{"西药", "A"}, {"检查", "B"}},
    {{"0302", "王芳", "A", "5.5", "5"}, {"0301", "张建国", "A", "110", "100"}, {"0301", "张建国", "B", "60", "50.25"}},
    {{"张建国", "0301", "2"}},
    {"科室代码|科室名称|医生姓名|西药|西药|检查|检查|费用小计|费用小计|收据笔数",
     "|||应收|实收|应收|实收|应收|实收|应收",
     "||合计|||||||",
     "0301|内科一|张建国|110|100|60|50.25|170|150.25|2",
     "|内科一合计||110.00|100.00|60.00|50.25|170.00|150.25|2.00",
     "0302|内科二|王芳|5.5|5|||5.5|5|",
     "|内科二合计||5.50|5.00|0.00|0.00|5.50|5.00|0.00",
     "|总计||115.50|105.00|60.00|50.25|175.50|155.25|2.00"}};

// The parameter's name field becomes the test name suffix, so each case shows up as
// Workload/WorkloadTableCases.OneKindCharges or .BothKinds.
INSTANTIATE_TEST_SUITE_P(Workload, WorkloadTableCases, ::testing::Values(kOneKind, kBothKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// With only Costs asked for, the first class column shows the costs amount (12.34), not the
// charges amount (1).
TEST(WorkloadTable, CostsAloneShowTheReceivableAmounts)
{
    WorkloadTable t({{"西药", "A"}}, FeeKinds::Costs);
    t.putStatistics(QStringLiteral("0301"), QStringLiteral("张建国"), QStringLiteral("A"), yuan("12.34"), yuan("1"));
    // Row 3 is the first result row; rows 0 to 2 hold the title, the sub-title and the 合计
    // placeholder.
    EXPECT_EQ(t.text(3, 3), QStringLiteral("12.34"));
}

// Without any statistics, finish leaves only the three title rows.
TEST(WorkloadTable, WithoutResultRowsNothingIsFinished)
{
    WorkloadTable t({}, FeeKinds::Charges);
    t.finish([](const QString&) { return QString(); });
    // Title, sub-title and placeholder rows only.
    EXPECT_EQ(t.rows(), 3);
    // A family without classes: the five summary columns follow 医生姓名.
    EXPECT_EQ(t.cols(), 8);
    // Three leading columns plus five summary columns make 8, so 费用小计 lands right at column 3.
    EXPECT_EQ(t.text(0, 3), QStringLiteral("费用小计"));
}

// Each case pairs a cell text with the amount cellAmount should read: thousands separators are
// dropped, a trailing ％ is ignored, a minus sign is kept, and empty or non-numeric text reads as
// 0.
TEST(WorkloadTable, CellsReadTheirLeadingNumber)
{
    const struct {
        const char* text;
        const char* amount;
    } cases[] = {{"", "0"}, {"12.5", "12.5"}, {"1,234.50", "1234.5"}, {"70.59％", "70.59"}, {"-3", "-3"},
                 {"abc", "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(cellAmount(QString::fromUtf8(c.text)), yuan(c.amount)) << c.text;
}

// ---- call texts -------------------------------------------------------------

WorkloadRequest marchRequest()
{
    // A request spanning a whole month to the last second, for department 0301, kind Self, any
    // charge type ('%') and the 按核算项目 family, whose procedure suffix is RK.
    WorkloadRequest r;
    r.start = QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0));
    r.end = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59));
    r.deptCode = QStringLiteral("0301");
    r.kind = QStringLiteral("Self");
    r.chargeType = QStringLiteral("%");
    r.family = QStringLiteral("按核算项目");
    return r;
}

// The workload call carries the start, the end, the side flag, the department, the kind and the
// charge type in that order; the receipt count call carries no side flag and no kind.
TEST(WorkloadCalls, TextsCarryTheRequestInTheProceduresOrder)
{
    WorkloadRequest r = marchRequest();
    // Times are written as yyyy-MM-dd HH:mm:ss in quotes, and the side flag is 0 while
    // performingSide is false.
    EXPECT_EQ(workloadCallText(r), QStringLiteral("inpbill.dbo.Up_QueryOrderDoctorJobRK( '2024-03-01 00:00:00',"
                                                  "'2024-03-31 23:59:59',0,'0301','Self','%')"));
    EXPECT_EQ(receiptCountCallText(r), QStringLiteral("inpbill.dbo.Up_QueryOrderDoctorJobForNum( '2024-03-01 00:00:00',"
                                                      "'2024-03-31 23:59:59','0301','%')"));
    const struct {
        const char* family;
        const char* procedure;
    } families[] = {{"按会计科目", "TY"}, {"按收据类别", "IR"}, {"按病案首页类别", "MF"}, {"按价表类别", "IC"}};
    for (const auto& f : families) {
        r.family = QString::fromUtf8(f.family);
        EXPECT_TRUE(workloadCallText(r).startsWith(QStringLiteral("inpbill.dbo.Up_QueryOrderDoctorJob")
                                                   + QLatin1String(f.procedure) + QStringLiteral("( '")))
            << f.family;
    }
    // A quote inside a value stays part of it.
    r.performingSide = true;
    // With performingSide set, the flag becomes 1; the single quote in O'Neil is doubled inside
    // its literal, giving 'O''Neil'.
    r.chargeType = QStringLiteral("O'Neil");
    EXPECT_TRUE(workloadCallText(r).endsWith(QStringLiteral(",1,'0301','Self','O''Neil')")));
}

// A period whose end is before its start, or a family without a procedure, makes the call text
// builders throw AppError rather than return a text.
TEST(WorkloadCalls, ReversedPeriodAndUnknownFamilyAreRefused)
{
    WorkloadRequest reversed = marchRequest();
    std::swap(reversed.start, reversed.end);
    WorkloadRequest unknown = marchRequest();
    unknown.family = QStringLiteral("按科室");
    // Both bad requests go through the same check, since either one alone must be refused.
    for (const WorkloadRequest& r : {reversed, unknown}) {
        EXPECT_THROW(workloadCallText(r), AppError);
    }
    // The receipt count call refuses the reversed period as well.
    EXPECT_THROW(receiptCountCallText(reversed), AppError);
}

// ---- the procedures on the demo store ---------------------------------------

class WorkloadProcedures : public DemoStoreTest
{
protected:
    // Sums the charges column of the bill lines selected by a raw SQL condition; the condition is
    // pasted into the query text as it stands.
    Currency storedCharges(const QString& where)
    {
        Currency sum;
        Recordset rs = store->execute(QStringLiteral("select charges from inpbill.dbo.inp_bill_detail where ") + where);
        for (; !rs.Eof(); rs.MoveNext())
            sum += rs.Fields(0).Cur();
        return sum;
    }
};

// The IC procedure, called through ExecuteProcedure or as an Exec statement, must return at most
// one row per department, doctor and class, and its charges must add up to the sum of every stored
// bill line.
TEST_F(WorkloadProcedures, EveryLineOfThePeriodCountsOnceInEitherCallForm)
{
    SQLExcute sql;
    const QString args = QStringLiteral("'2000-01-01 00:00:00','2099-12-31 23:59:59',0,'%','All','%'");
    // Same arguments in both forms: an all-covering period, side 0, any department, kind All and
    // any charge type.
    for (const QString& call : {QStringLiteral("inpbill.dbo.Up_QueryOrderDoctorJobIC(") + args + QLatin1Char(')'),
                                QStringLiteral("Exec inpbill.dbo.Up_QueryOrderDoctorJobIC ") + args}) {
        SCOPED_TRACE(call.toStdString());
        // Texts beginning with Exec go through ExecuteSQLText, the call form through
        // ExecuteProcedure.
        Recordset rs = call.startsWith(QLatin1String("Exec")) ? sql.ExecuteSQLText(call) : sql.ExecuteProcedure(call);
        ASSERT_GT(rs.RecordCount(), 1);
        Currency total;
        QSet<QString> keys;
        for (; !rs.Eof(); rs.MoveNext()) {
            total += rs.Fields(QStringLiteral("Charges")).Cur();
            keys << rs.Fields(QStringLiteral("dept_code")).Text() + QLatin1Char('|')
                    + rs.Fields(QStringLiteral("doctor")).Text() + QLatin1Char('|')
                    + rs.Fields(QStringLiteral("class_code")).Text();
        }
        // If the number of distinct keys equals the row count, no department, doctor and class
        // combination appears twice.
        EXPECT_EQ(keys.size(), rs.RecordCount());
        // Condition 1 = 1 selects every bill line, so each line must be counted exactly once.
        EXPECT_EQ(total, storedCharges(QStringLiteral("1 = 1")));
    }
}

// Kind Self for department 0301 must return only that department's rows, and its charges must
// equal the sum of the department's lines that carry a receipt number.
TEST_F(WorkloadProcedures, SettledLinesAndReceiptsFollowTheKindAndDepartment)
{
    SQLExcute sql;
    Recordset settled = sql.ExecuteProcedure(QStringLiteral(
        "inpbill.dbo.Up_QueryOrderDoctorJobRK( '2000-01-01 00:00:00','2099-12-31 23:59:59',0,'0301','Self','%')"));
    Currency total;
    for (; !settled.Eof(); settled.MoveNext()) {
        EXPECT_EQ(settled.Fields(QStringLiteral("dept_code")).Text(), QStringLiteral("0301"));
        total += settled.Fields(QStringLiteral("Charges")).Cur();
    }
    // A line counts as settled here when its receipt number is neither null nor empty.
    EXPECT_EQ(total, storedCharges(QStringLiteral("ordered_by = '0301' and coalesce(rcpt_no, '') <> ''")));

    // Receipt counts for every department and charge type.
    Recordset counts = sql.ExecuteProcedure(QStringLiteral(
        "inpbill.dbo.Up_QueryOrderDoctorJobForNum( '2000-01-01 00:00:00','2099-12-31 23:59:59','%','%')"));
    qint64 receipts = 0;
    for (; !counts.Eof(); counts.MoveNext())
        receipts += counts.Fields(QStringLiteral("NUM")).Lng();
    // The NUM counts summed over all rows are at least the number of distinct non-empty receipt
    // numbers in the store.
    EXPECT_GE(receipts, scalar(QStringLiteral("select count(distinct rcpt_no) from inpbill.dbo.inp_bill_detail"
                                              " where coalesce(rcpt_no, '') <> ''")).toLongLong());
    EXPECT_GT(receipts, 0);
}

// Each call has one bad argument: an unreadable start time, a side flag of 2, an unknown kind, or
// a receipt count call missing an argument; each must throw AppError.
TEST_F(WorkloadProcedures, BadArgumentsAreRefused)
{
    SQLExcute sql;
    for (const char* call : {
             "inpbill.dbo.Up_QueryOrderDoctorJobRK( 'x','2099-12-31 23:59:59',0,'%','All','%')",
             "inpbill.dbo.Up_QueryOrderDoctorJobRK( '2000-01-01','2099-12-31',2,'%','All','%')",
             "inpbill.dbo.Up_QueryOrderDoctorJobRK( '2000-01-01','2099-12-31',0,'%','Some','%')",
             "inpbill.dbo.Up_QueryOrderDoctorJobForNum( '2000-01-01','2099-12-31','%')",
         }) {
        EXPECT_THROW(sql.ExecuteProcedure(QString::fromUtf8(call)), AppError) << call;
    }
}

}  // namespace
