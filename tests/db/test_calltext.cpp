/*
 * Tests CallText, which turns a stored-procedure call text into a form, a procedure name and an
 * argument list. A parameterised suite feeds every call shape the program sends, plus wider T-SQL
 * shapes, to recognise(). It compares each argument's type as well as its value, and checks that
 * parse() yields the same arguments. Another test lists ordinary statements and malformed calls
 * that recognise() must reject with an empty optional. A last test expects parse() to throw an
 * AppError carrying InvalidProcedureCall and the offending text.
 */
#include "db/CallText.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

namespace {

// A qlonglong makes each expected number a 64-bit integer, so a parsed number must come back with
// that type id, not int or double.
QVariant num(qlonglong v) { return QVariant(v); }
QVariant txt(const char* s) { return QVariant(QString::fromUtf8(s)); }

// One expected reading: the text, whether it was written with parentheses or as a batch with
// optional Exec, the procedure name, and the arguments in order, where an empty QVariant stands
// for NULL.
struct CallCase
{
    const char* text;
    CallText::Form form;
    const char* name;
    QVariantList args;
};

// Lets gtest name a failing parameter by its call text instead of printing the struct's raw bytes.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.text; }

class CallTextForms : public ::testing::TestWithParam<CallCase>
{
};

// Each case expects the name with any brackets dropped and quoted strings unescaped. For example,
// 'O''Brien' becomes O'Brien and '''A'',''B''' becomes 'A','B'.
TEST_P(CallTextForms, ParsesNameAndArguments)
{
    const CallCase& c = GetParam();
    const auto call = CallText::recognise(QString::fromUtf8(c.text));
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->form, c.form);
    EXPECT_EQ(call->name, QString::fromUtf8(c.name));
    // Asserted rather than expected, so the loop below never indexes past the shorter list when
    // the counts differ.
    ASSERT_EQ(call->args.size(), c.args.size());
    for (qsizetype i = 0; i < c.args.size(); ++i) {
        SCOPED_TRACE(i);
        // Checked before the values because Qt treats numeric QVariants of different types as
        // equal, so an int 3 would pass against a qlonglong 3 without this.
        EXPECT_EQ(call->args[i].typeId(), c.args[i].typeId());
        EXPECT_EQ(call->args[i], c.args[i]);
    }
    // parse() agrees with recognise() on every real call text.
    EXPECT_EQ(CallText::parse(QString::fromUtf8(c.text)).args, call->args);
}

using F = CallText::Form;

// Every call text the program sends, as the callers build them.
INSTANTIATE_TEST_SUITE_P(
    ProgramCallTexts, CallTextForms,
    ::testing::Values(
        CallCase{"ordadm.dbo.up_order_PFinds('P001',3,0,9,1,'')", F::Parenthesised,
                 "ordadm.dbo.up_order_PFinds", {txt("P001"), num(3), num(0), num(9), num(1), txt("")}},
        CallCase{"ordadm.dbo.up_order_PrMax_Finds('P001',3,0,9,'2')", F::Parenthesised,
                 "ordadm.dbo.up_order_PrMax_Finds", {txt("P001"), num(3), num(0), num(9), txt("2")}},
        CallCase{"ordadm.dbo.Up_Order_SMPFinds('P001',3,'',9,'')", F::Parenthesised,
                 "ordadm.dbo.Up_Order_SMPFinds", {txt("P001"), num(3), txt(""), num(9), txt("")}},
        CallCase{"InpAdm.dbo.Up_GetPatWithId('P001')", F::Parenthesised, "InpAdm.dbo.Up_GetPatWithId",
                 {txt("P001")}},
        CallCase{"ordadm.dbo.up_totalPatDay('''A'',''B''','2024-03-05','2024-03-05')", F::Parenthesised,
                 "ordadm.dbo.up_totalPatDay", {txt("'A','B'"), txt("2024-03-05"), txt("2024-03-05")}},
        CallCase{"ordadm.dbo.up_totalPatDaydetail('''A'',''B''','2024-03-01','2024-03-05')",
                 F::Parenthesised, "ordadm.dbo.up_totalPatDaydetail",
                 {txt("'A','B'"), txt("2024-03-01"), txt("2024-03-05")}},
        CallCase{"inpbill.dbo.up_QueryHZCost ('P001',2,'','2024-3-1','2024-3-5 23:59:59')",
                 F::Parenthesised, "inpbill.dbo.up_QueryHZCost",
                 {txt("P001"), num(2), txt(""), txt("2024-3-1"), txt("2024-3-5 23:59:59")}},
        CallCase{"inpbill.dbo.Up_QueryOrderDoctorJobRK( '2024-03-01 00:00:00','2024-03-31 "
                 "23:59:59',0,'0301','Self','%')",
                 F::Parenthesised, "inpbill.dbo.Up_QueryOrderDoctorJobRK",
                 {txt("2024-03-01 00:00:00"), txt("2024-03-31 23:59:59"), num(0), txt("0301"),
                  txt("Self"), txt("%")}},
        CallCase{"inpbill.dbo.Up_QueryOrderDoctorJobForNum( '2024-03-01 00:00:00','2024-03-31 "
                 "23:59:59','0301','%')",
                 F::Parenthesised, "inpbill.dbo.Up_QueryOrderDoctorJobForNum",
                 {txt("2024-03-01 00:00:00"), txt("2024-03-31 23:59:59"), txt("0301"), txt("%")}},
        CallCase{"ordadm.dbo.up_order_PFinds  'P001',3,0,9", F::Batch, "ordadm.dbo.up_order_PFinds",
                 {txt("P001"), num(3), num(0), num(9)}},
        CallCase{"Exec inpbill.dbo.Up_RedOrderCostBill 'P001',2,'123','NURSE1'", F::Batch,
                 "inpbill.dbo.Up_RedOrderCostBill", {txt("P001"), num(2), txt("123"), txt("NURSE1")}},
        CallCase{"Exec inpbill.dbo.Up_RedOrderCostBill 'P001',2,'123',''", F::Batch,
                 "inpbill.dbo.Up_RedOrderCostBill", {txt("P001"), num(2), txt("123"), txt("")}},
        CallCase{"phamstorenew..up_QryFindPrescDoctor '123456','2024-05-01','2024-05-09 23:59:59','1'",
                 F::Batch, "phamstorenew..up_QryFindPrescDoctor",
                 {txt("123456"), txt("2024-05-01"), txt("2024-05-09 23:59:59"), txt("1")}},
        // Shapes beyond the program's own texts that T-SQL accepts.
        CallCase{"EXECUTE [ordadm].[dbo].[up_x] -1, 2.5, NULL, N'张三';", F::Batch, "ordadm.dbo.up_x",
                 {num(-1), QVariant(2.5), QVariant(), txt("张三")}},
        CallCase{"exec up_local", F::Batch, "up_local", {}},
        // Names that begin with a statement's first word are still calls.
        CallCase{"set_bed_state 'P001',1", F::Batch, "set_bed_state", {txt("P001"), num(1)}},
        CallCase{"  values2day('2024-03-05')", F::Parenthesised, "values2day", {txt("2024-03-05")}},
        CallCase{"ordadm.dbo.up_y()", F::Parenthesised, "ordadm.dbo.up_y", {}},
        CallCase{"ordadm.dbo.up_y('O''Brien', '护士站(设置1)')", F::Parenthesised, "ordadm.dbo.up_y",
                 {txt("O'Brien"), txt("护士站(设置1)")}}));

TEST(CallText, OrdinaryStatementsAndMalformedCallsAreNoCalls)
{
    // The empty and blank texts and the lone word up_local show that a call needs arguments or
    // parentheses after its name. Exec up_local, by contrast, is accepted above with no arguments.
    const char* texts[] = {
        "select * from hiscomm.dbo.charge_type_dict",
        "  SELECT 1",
        "update [ordadm].[dbo].[orders] set XZYY=1 where order_no=1",
        "insert into ordadm.dbo.SSQYFXKJYW (ItemNO)values (1)",
        "delete from ordadm.dbo.SSQYFXKJYW where ItemNO=1",
        "with x as (select 1) select * from x",
        "create table t (a TEXT)",
        "RaisError('no bed', 16, 1)",        // the longest first word, in any case
        "/* undo */ ROLLBACK",               // the first word after a comment
        "",
        "   ",
        "up_local",                          // a bare word alone
        "ordadm.dbo.up_x('a'",               // unbalanced
        "ordadm.dbo.up_x('a') select 1",     // something after the call
        "ordadm.dbo.up_x 'a',",              // trailing comma
        "ordadm.dbo.up_x 'a' 'b'",           // missing comma
        "ordadm.dbo.up_x @p",                // variables are not supported
        "exec ordadm.dbo.up_x('a')",         // Exec with parentheses is not T-SQL
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // recognise() is expected to reject by returning an empty optional rather than by
        // throwing; parse() is the entry that throws, tested next.
        EXPECT_FALSE(CallText::recognise(QString::fromUtf8(text)).has_value());
    }
}

TEST(CallText, ParseRefusesWhatIsNoCall)
{
    // FAIL() after the call catches a parse() that returns normally; an exception other than
    // AppError escapes the catch and gtest reports it as a failure.
    try {
        CallText::parse(QStringLiteral("select * from t"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::InvalidProcedureCall);
        // The message must quote the rejected text so the failing call can be identified from the
        // error alone.
        EXPECT_TRUE(e.Description.contains(QStringLiteral("select * from t")));
    }
}

} // namespace
