#include "servers/InpBilling.h"

#include "db/DemoHospital.h"
#include "servers/InpBillDetails.h"
#include "servers/MoneyRange.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/SQLExcute.h"
#include "support/DemoStoreTest.h"
#include "support/Utf8.h"

#include <functional>

namespace {

const QString kNurseHF = u8("周敏");    // rights "HF"
const QString kNurseNone = u8("刘娟");  // no rights
const QString kNurseH = u8("陈静");     // rights "H"

class InpBillingTest : public DemoStoreTest
{
public:
    // Adds a priced line of 血常规 (20 a time) for the patient.
    qint32 addBloodTest(const QString& patient, float quantity = 2, const QString& nurse = kNurseHF,
                        std::optional<Currency> costs = std::nullopt)
    {
        InpBillBus bus;
        qint16 visit = 1;
        const Currency c = costs.value_or(billAmount(Currency(20), BillQuantity::of(quantity)));
        return bus.AddPatsBill(patient, visit, 0, 0, "C", u8("血常规"), "C0001", "/", quantity, u8("次"),
                               Demo::Dept1, "1201", c, c, nurse);
    }

    Currency totalCharges(const QString& patient)
    {
        return CCur(scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?", {patient}));
    }
    int lines(const QString& patient)
    {
        return scalar("select count(*) from inpbill.inp_bill_detail where patient_id = ?", {patient}).toInt();
    }
    Currency lineCharges(const QString& patient)
    {
        return CCur(scalar("select coalesce(sum(charges), 0) from inpbill.inp_bill_detail where patient_id = ?",
                           {patient}));
    }
    QString refusal(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const AppError& e) {
            return e.Description;
        }
        return QString();
    }
};

// One cent, once: halves away from zero, from the quantity to four places
// that the single sent stands for.
TEST_F(InpBillingTest, BillAmountRoundsToTheCentOnce)
{
    struct Case { double price; float quantity; double rate; const char* expected; };
    const Case cases[] = {
        {20, 2, 1, "40"},
        {1.11, 1.5f, 1, "1.67"},     // 1.665
        {0.05, 0.3f, 1, "0.02"},     // 0.015 exactly
        {0.15, 0.1f, 1, "0.02"},     // 0.015 exactly, where the widened single gives less
        {12, 1, 0.85, "10.2"},
        {3.33, 3, 0.85, "8.49"},     // 8.4915
        {0.7, 1.5f, 0.95, "1"},      // 0.9975
        {12, 0.333f, 1, "4"},        // 3.996
        {10, -2, 1, "-20"},
        {1.11, -1.5f, 1, "-1.67"},
        {7.5, 0, 1, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(billAmount(Currency::fromDouble(c.price), BillQuantity::of(c.quantity), c.rate).toString(),
                  c.expected)
            << c.price << " x " << c.quantity << " x " << c.rate;
}

// A single-precision quantity stands for the decimal typed: to four places.
TEST_F(InpBillingTest, QuantityToFourPlaces)
{
    struct Case { float sent; const char* kept; };
    const Case cases[] = {{0.333f, "0.333"}, {0.33333f, "0.3333"}, {2.5f, "2.5"}, {-1.1f, "-1.1"}, {3, "3"},
                          {0.00004f, "0"}, {123.4567f, "123.4567"}};
    for (const Case& c : cases)
        EXPECT_EQ(BillQuantity::of(c.sent).toString(), c.kept) << c.sent;
}

// A stored line is listed as it was sent, and the account moves with it.
TEST_F(InpBillingTest, AddedLineIsListedAndCharged)
{
    const QString p = Demo::PatientAllOrders;
    const Currency before = totalCharges(p);
    const qint32 first = addBloodTest(p, 2);
    const qint32 second = addBloodTest(p, 1);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(totalCharges(p), before + Currency(60));
    EXPECT_EQ(totalCharges(p), lineCharges(p));

    InpBillDetails details;
    qint16 visit = 1;
    Recordset rs = details.Finds(p, visit, QDateTime::currentDateTime().addSecs(-60),
                                 QDateTime::currentDateTime().addSecs(60), QStringLiteral("C"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields("Item_No").Value().toInt(), first);
    EXPECT_EQ(rs.Fields("Operator_No").Text(), kNurseHF);
    EXPECT_EQ(CCur(rs.Fields("costs").Value()), Currency(40));
    EXPECT_EQ(CCur(rs.Fields("Charges").Value()), Currency(40));
    EXPECT_EQ(rs.Fields("Amount").Value().toDouble(), 2.0);
    EXPECT_EQ(rs.Fields("Item_Red_No").Value().toInt(), 0);
    EXPECT_FALSE(rs.Fields("inp_class").Text().isEmpty());
}

// What the billing server refuses leaves the account and its lines as they were.
TEST_F(InpBillingTest, RefusedLinesStoreNothing)
{
    struct Case { const char* name; QString patient; std::function<qint32(InpBillingTest&, const QString&)> add; const char* says; };
    const Case cases[] = {
        {"not in hospital", "P9999", [](InpBillingTest& t, const QString& p) { return t.addBloodTest(p); }, "不在院"},
        {"settled", Demo::PatientSettled, [](InpBillingTest& t, const QString& p) { return t.addBloodTest(p); }, "已结算"},
        {"price not the list's", Demo::PatientAllOrders,
         [](InpBillingTest& t, const QString& p) { return t.addBloodTest(p, 2, kNurseHF, Currency(39)); }, "不符"},
        {"quantity 0 without F", Demo::PatientAllOrders,
         [](InpBillingTest& t, const QString& p) { return t.addBloodTest(p, 0, kNurseNone); }, "数量必须大于零"},
        {"unknown item", Demo::PatientAllOrders,
         [](InpBillingTest&, const QString& p) {
             InpBillBus bus;
             qint16 visit = 1;
             return bus.AddPatsBill(p, visit, 0, 0, "C", "x", "C9999", "/", 1, u8("次"), Demo::Dept1, "",
                                    Currency(1), Currency(1), kNurseHF);
         },
         "价表中没有"},
    };
    for (const Case& c : cases) {
        const int linesBefore = lines(c.patient);
        const QVariant totalBefore = scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?",
                                            {c.patient});
        EXPECT_TRUE(refusal([&] { c.add(*this, c.patient); }).contains(u8(c.says))) << c.name;
        EXPECT_EQ(lines(c.patient), linesBefore) << c.name;
        EXPECT_EQ(scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?", {c.patient}),
                  totalBefore)
            << c.name;
    }
    // With the right "F" a quantity of 0 or below is taken.
    EXPECT_GT(addBloodTest(Demo::PatientAllOrders, -1, kNurseHF), 0);
}

// The charged amount is the server's: the receivable at the patient's fee
// rate, whatever the client sent with it. A 自费 patient pays the list price,
// a 公费 one 85 % of it; the account moves by what was stored.
TEST_F(InpBillingTest, ChargedAmountIsTheServersOwn)
{
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set charge_type = ? where patient_id = ?"),
                   {u8("公费"), Demo::PatientJikun});
    struct Case { QString patient; const char* sent; const char* stored; };
    const Case cases[] = {
        {Demo::PatientAllOrders, "0.01", "36"},
        {Demo::PatientAllOrders, "500", "36"},
        {Demo::PatientAllOrders, "36", "36"},
        {Demo::PatientJikun, "0.01", "30.6"},
        {Demo::PatientJikun, "500", "30.6"},
        {Demo::PatientJikun, "36", "30.6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sent) + " for " + c.patient.toStdString());
        const Currency before = totalCharges(c.patient);
        InpBillBus bus;
        qint16 visit = 1;
        // 血常规 × 1.8: 36.00 receivable.
        const qint32 no = bus.AddPatsBill(c.patient, visit, 0, 0, "C", u8("血常规"), "C0001", "/", 1.8f, u8("次"),
                                          Demo::Dept1, "", Currency(36), Currency::fromString(c.sent), kNurseHF);
        const Currency stored = CCur(scalar("select charges from inpbill.inp_bill_detail"
                                            " where patient_id = ? and item_no = ?",
                                            {c.patient, no}));
        EXPECT_EQ(stored.toString(), c.stored);
        EXPECT_EQ(totalCharges(c.patient), before + stored);
    }
}

// Only an item the price list prices at 0 takes the amount the nurse typed,
// and only for a price above 0; it is charged at the fee rate like any other.
TEST_F(InpBillingTest, HandPricedItemTakesTheClientPrice)
{
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set charge_type = ? where patient_id = ?"),
                   {u8("公费"), Demo::PatientAllOrders});
    InpBillBus bus;
    qint16 visit = 1;
    auto add = [&](float quantity, Currency costs) {
        return bus.AddPatsBill(Demo::PatientAllOrders, visit, 0, 0, "E", u8("特殊材料"), "E0008", "/", quantity,
                               u8("件"), Demo::Dept1, "", costs, costs, kNurseHF);
    };
    const qint32 no = add(2, Currency(37));
    EXPECT_EQ(CCur(scalar("select price from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                          {Demo::PatientAllOrders, no})),
              Currency::fromDouble(18.5));
    EXPECT_EQ(CCur(scalar("select charges from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                          {Demo::PatientAllOrders, no})),
              Currency::fromDouble(31.45));
    // The amount ÷ the quantity to the ten-thousandth, a half to even:
    // 1.0103 ÷ 0.4 = 2.52575 is 2.5258 (a division by the quantity as a
    // double, 0.40000000000000002, made it 2.5257).
    const qint32 tie = add(0.4f, Currency::fromRaw(10103));
    EXPECT_EQ(CCur(scalar("select price from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                          {Demo::PatientAllOrders, tie})),
              Currency::fromRaw(25258));

    const int before = lines(Demo::PatientAllOrders);
    EXPECT_TRUE(refusal([&] { add(2, Currency()); }).contains(u8("单价必须大于零")));
    EXPECT_TRUE(refusal([&] { add(2, Currency(-5)); }).contains(u8("单价必须大于零")));
    EXPECT_TRUE(refusal([&] { add(0, Currency(5)); }).contains(u8("金额必须为零")));
    EXPECT_EQ(lines(Demo::PatientAllOrders), before);
}

// No line, account or total leaves the money the accounts keep: the line
// that would take it there is refused as what it would do, and nothing of
// it is stored. Hand-priced 特殊材料 (E0008), the patient at 自费.
TEST_F(InpBillingTest, MoneyOutOfRangeIsRefusedBeforeAnythingIsStored)
{
    const QString p = Demo::PatientAllOrders;
    const Currency max = Currency::fromRaw(std::numeric_limits<qint64>::max());
    // More than half the limit: two of them are past it.
    const Currency half = Currency::fromRaw(moneyLimit().raw() / 5 * 3);
    struct Line { float quantity; Currency costs; };
    struct Case {
        const char* name;
        std::vector<Line> before;  // taken first
        Line refused;
        const char* says;
    };
    const Case cases[] = {
        {"a line at the money maximum", {}, {1, max}, "本项目应收金额"},
        {"a line just past the limit", {}, {1, moneyLimit() + Currency::fromRaw(100)}, "本项目应收金额"},
        {"a price past the limit for a part", {}, {0.5f, half}, "本项目单价"},
        {"a price past what money holds, for a ten-thousandth", {}, {0.0001f, half}, "本项目单价"},
        {"a second line over the account", {{1, half}}, {1, half}, "病人费用总额"},
        {"negative: a line at the money minimum", {}, {-1, -max}, "本项目应收金额"},
        {"negative: a second line under the account", {{-1, -half}}, {-1, -half}, "病人费用总额"},
    };
    InpBillBus bus;
    qint16 visit = 1;
    auto add = [&](const Line& l) {
        return bus.AddPatsBill(p, visit, 0, 0, "E", u8("特殊材料"), "E0008", "/", l.quantity, u8("件"), Demo::Dept1,
                               "", l.costs, l.costs, kNurseHF);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ? and item_code = 'E0008'"),
                       {p});
        store->execute(QStringLiteral("update inpadm.pats_in_hospital set total_charges = 1000, prepayments = 5000"
                                      " where patient_id = ?"),
                       {p});
        for (const Line& l : c.before)
            EXPECT_GT(add(l), 0);
        const int linesBefore = lines(p);
        const Currency totalBefore = totalCharges(p);
        const QString refused = refusal([&] { add(c.refused); });
        EXPECT_TRUE(refused.contains(u8(c.says)) && refused.contains(u8("超出系统允许的金额范围")))
            << refused.toStdString();
        EXPECT_EQ(lines(p), linesBefore);
        EXPECT_EQ(totalCharges(p), totalBefore);
    }
    // At the limit itself a line is taken.
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set total_charges = 0, prepayments = 0"
                                  " where patient_id = ?"),
                   {p});
    store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ?"), {p});
    EXPECT_GT(add({1, moneyLimit()}), 0);
    EXPECT_EQ(totalCharges(p), moneyLimit());
}

// An account pushed out of range before the check existed can be brought
// back: reversing or deleting the line that took it there is taken, a line
// that takes it further out is not.
TEST_F(InpBillingTest, AccountOutOfRangeCanBeReversedBack)
{
    const QString p = Demo::PatientAllOrders;
    InpBillBus bus;
    qint16 visit = 1;
    const qint32 first = bus.AddPatsBill(p, visit, 0, 0, "E", u8("特殊材料"), "E0008", "/", 1, u8("件"), Demo::Dept1,
                                         "", Currency(100), Currency(100), kNurseHF);
    const qint32 second = bus.AddPatsBill(p, visit, 0, 0, "E", u8("特殊材料"), "E0008", "/", 1, u8("件"),
                                          Demo::Dept1, "", Currency(100), Currency(100), kNurseHF);
    // What two lines at the maximum left behind.
    store->execute(QStringLiteral("update inpbill.inp_bill_detail set costs = 922337203685477, charges = 922337203685477,"
                                  " price = 922337203685477 where patient_id = ? and item_no in (?, ?)"),
                   {p, first, second});
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set total_charges = 1844674407370955"
                                  " where patient_id = ?"),
                   {p});
    const auto total = [&] { return scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?",
                                            {p}).toDouble(); };

    EXPECT_TRUE(refusal([&] { addBloodTest(p); }).contains(u8("病人费用总额")));
    SQLExcute sql;
    sql.ExecuteProcedure(QStringLiteral("inpbill.dbo.Up_RedOrderCostBill"), {p, 1, QString::number(first), kNurseH});
    EXPECT_DOUBLE_EQ(total(), 922337203685478.0);
    InpAcctRule rule;
    rule.DeletePatsBill(p, visit, second, kNurseHF);
    EXPECT_NEAR(total(), 0, 1);
}

// A line near the limit on bed 09 (its account 216.56, 济困): the total is
// computed and stored so that every later load reads it to the cent, its
// reversal brings the account back to exactly what it was, a further line is
// refused with the figure it would make, and a line the size of the reversed
// one is refused for the sum of the visit's lines.
TEST_F(InpBillingTest, AccountNearTheLimitReadsBackToTheCent)
{
    const QString p = Demo::PatientJikun;
    const Currency opening = totalCharges(p);
    ASSERT_EQ(opening, Currency::fromString("216.56"));
    struct Case { const char* name; Currency costs; };
    const Case cases[] = {
        {"whole yuan, the total ending in .56", moneyLimit() - Currency(230)},
        {"the largest line the account takes", moneyLimit() - opening},
        {"cents of its own", moneyLimit() - Currency::fromString("230.07")},
    };
    InpBillBus bus;
    qint16 visit = 1;
    auto handLine = [&](Currency costs) {
        return bus.AddPatsBill(p, visit, 0, 0, "E", u8("特殊材料"), "E0008", "/", 1, u8("件"), Demo::Dept1, "",
                               costs, costs, kNurseHF);
    };
    const auto money = [](Currency c) { return Format(QVariant::fromValue(c), QStringLiteral("#,##0.00")); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ? and item_code = 'E0008'"),
                       {p});
        store->execute(QStringLiteral("update inpadm.pats_in_hospital set total_charges = ? where patient_id = ?"),
                       {QVariant::fromValue(opening), p});
        const qint32 no = handLine(c.costs);
        const Currency charged = CCur(scalar("select charges from inpbill.inp_bill_detail"
                                             " where patient_id = ? and item_no = ?",
                                             {p, no}));
        EXPECT_EQ(charged, chargedAmount(c.costs, 1.0));
        EXPECT_EQ(totalCharges(p), opening + charged);

        const Currency further = Currency(40);
        const QString refused = refusal([&] { addBloodTest(p); });
        EXPECT_TRUE(refused.contains(u8("病人费用总额将为") + money(opening + charged + further) + u8("元")))
            << refused.toStdString();

        SQLExcute sql;
        sql.ExecuteProcedure(QStringLiteral("inpbill.dbo.Up_RedOrderCostBill"), {p, 1, QString::number(no), kNurseH});
        EXPECT_EQ(totalCharges(p), opening);

        const int linesBefore = lines(p);
        EXPECT_TRUE(refusal([&] { handLine(c.costs); }).contains(u8("计价项目金额合计将为")));
        EXPECT_EQ(lines(p), linesBefore);
        EXPECT_EQ(totalCharges(p), opening);
    }
}

// A line of a quantity other than 0 that comes to less than a cent is
// refused as the charge sheet refuses its row; a cent is taken.
TEST_F(InpBillingTest, LineUnderACentIsRefused)
{
    const QString p = Demo::PatientAllOrders;
    struct Case { float quantity; const char* costs; bool taken; };
    const Case cases[] = {
        {1, "0.0001", false}, {1, "0.0099", false}, {-1, "-0.0001", false}, {3, "0.005", false},
        {1, "0.01", true},    {-1, "-0.01", true},
    };
    InpBillBus bus;
    qint16 visit = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.costs) + " for " + std::to_string(c.quantity));
        const Currency costs = Currency::fromString(c.costs);
        const int linesBefore = lines(p);
        const Currency totalBefore = totalCharges(p);
        const QString refused = refusal([&] {
            bus.AddPatsBill(p, visit, 0, 0, "E", u8("特殊材料"), "E0008", "/", c.quantity, u8("件"), Demo::Dept1, "",
                            costs, costs, kNurseHF);
        });
        if (c.taken) {
            EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
            EXPECT_EQ(totalCharges(p), totalBefore + costs);
        } else {
            EXPECT_TRUE(refused.contains(u8("金额为零(单价×数量不足0.01元)"))) << refused.toStdString();
            EXPECT_EQ(lines(p), linesBefore);
            EXPECT_EQ(totalCharges(p), totalBefore);
        }
    }
}

// 二级护理 (12.00 a day) × 0.333: the line keeps 0.333 and 4.00, lists its
// price as 12, and sums as the decimals typed; the amount the sheet works
// out from the same single is the one the server takes.
TEST_F(InpBillingTest, FractionalQuantityStoredAsTyped)
{
    const QString p = Demo::PatientAllOrders;
    store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ? and item_class = 'H'"),
                   {p});
    InpBillBus bus;
    qint16 visit = 1;
    auto add = [&](float quantity) {
        const Currency costs = billAmount(Currency(12), BillQuantity::of(quantity));
        return bus.AddPatsBill(p, visit, 0, 0, "H", u8("二级护理"), "H0003", "/", quantity, u8("日"), Demo::Dept1, "",
                               costs, costs, kNurseHF);
    };
    const qint32 no = add(0.333f);
    for (int i = 0; i < 9; ++i)
        add(0.333f);
    Recordset line = store->execute(QStringLiteral("select amount, costs, price, cast(amount as text)"
                                                   " from inpbill.inp_bill_detail where patient_id = ? and item_no = ?"),
                                    {p, no});
    ASSERT_FALSE(line.Eof());
    EXPECT_EQ(line.Fields(0).Value().toDouble(), 0.333);
    EXPECT_EQ(line.Fields(3).Text(), "0.333");
    EXPECT_EQ(CCur(line.Fields(1).Value()), Currency(4));
    EXPECT_EQ(CCur(line.Fields(2).Value()), Currency(12));

    InpBillDetails details;
    const QDateTime from = QDateTime::currentDateTime().addSecs(-60), to = QDateTime::currentDateTime().addSecs(60);
    Recordset listed = details.Finds(p, visit, from, to, QStringLiteral("H"));
    ASSERT_EQ(listed.RecordCount(), 10);
    EXPECT_EQ(CCur(listed.Fields("Price").Value()), Currency(12));
    SQLExcute sql;
    Recordset summary = sql.ExecuteProcedure(QStringLiteral("inpbill.dbo.up_QueryHZCost"),
                                             {p, 1, QStringLiteral("H"), from, to});
    ASSERT_EQ(summary.RecordCount(), 1);
    EXPECT_EQ(CStr(summary.Fields("Amount").Value()), "3.33");

    // More places than the account keeps: the line and its amount at four.
    const qint32 fine = add(0.33337f);
    EXPECT_EQ(scalar("select cast(amount as text) from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                     {p, fine}).toString(),
              "0.3334");
}

// A drug comes at its list price or at the retail price of a usable batch
// of its pharmacy; any other amount is refused.
TEST_F(InpBillingTest, DrugAtTheRetailPriceOfABatch)
{
    Recordset drug = store->execute(QStringLiteral(
        "select p.item_code, p.item_spec, p.units, p.item_name, p.price from hiscomm.price_list p"
        " where p.item_class = 'A' and exists (select 1 from phamstorenew.pham_stock_table s"
        " where s.pham_code = p.item_code and s.pham_spec = p.item_spec and s.supply_ind = 0"
        " and s.usable_quantity > 0) order by p.item_code limit 1"));
    ASSERT_FALSE(drug.Eof());
    const QString code = drug.Fields(0).Text(), itemSize = drug.Fields(1).Text(), units = drug.Fields(2).Text();
    const Currency batch = CCur(drug.Fields(4).Value()) + Currency(1);
    store->execute(QStringLiteral("update phamstorenew.pham_stock_table set retail_price = ?"
                                  " where pham_code = ? and pham_spec = ?"),
                   {batch.toDouble(), code, itemSize});
    InpBillBus bus;
    qint16 visit = 1;
    auto add = [&](Currency costs) {
        return bus.AddPatsBill(Demo::PatientAllOrders, visit, 0, 0, "A", drug.Fields(3).Text(), code, itemSize, 2,
                               units, Demo::Dept1, "1101", costs, costs, kNurseHF);
    };
    EXPECT_GT(add(billAmount(batch, BillQuantity::of(2))), 0);
    EXPECT_TRUE(refusal([&] { add(billAmount(batch, BillQuantity::of(2)) + Currency(1)); }).contains(u8("不符")));
}

TEST_F(InpBillingTest, DeleteByTheOperatorWhoEnteredIt)
{
    const QString p = Demo::PatientAllOrders;
    const qint32 no = addBloodTest(p, 2, kNurseHF);
    const Currency total = totalCharges(p);
    InpAcctRule rule;
    qint16 visit = 1;

    EXPECT_TRUE(refusal([&] { rule.DeletePatsBill(p, visit, no, kNurseNone); }).contains(u8("不是")));
    // Another patient's account has no line of that number to delete.
    const qint32 other = scalar("select max(item_no) from inpbill.inp_bill_detail where patient_id = ?",
                                {p}).toInt() + 100;
    EXPECT_FALSE(refusal([&] { rule.DeletePatsBill(p, visit, other, kNurseHF); }).isEmpty());
    EXPECT_EQ(totalCharges(p), total);

    rule.DeletePatsBill(p, visit, no, kNurseHF);
    EXPECT_EQ(totalCharges(p), total - Currency(40));
    EXPECT_EQ(totalCharges(p), lineCharges(p));
    EXPECT_FALSE(refusal([&] { rule.DeletePatsBill(p, visit, no, kNurseHF); }).isEmpty());
}

// A line settled part-way through the stay has a receipt: its money has been
// accounted for, and deleting it would hand it back. Refused for the nurse who
// entered it and for one with the delete right alike.
TEST_F(InpBillingTest, ReceiptedLineIsNotDeleted)
{
    const QString p = Demo::PatientAllOrders;
    const qint32 no = addBloodTest(p, 2, kNurseHF);
    store->execute(QStringLiteral("update inpbill.inp_bill_detail set rcpt_no = 'ZY000123'"
                                  " where patient_id = ? and item_no = ?"),
                   {p, no});
    store->execute(QStringLiteral("update hiscomm.staff_dict set rights = 'DHF' where name = ?"), {kNurseH});
    const Currency total = totalCharges(p);
    const int before = lines(p);
    InpAcctRule rule;
    qint16 visit = 1;
    for (const QString& nurse : {kNurseHF, kNurseH}) {
        const QString said = refusal([&] { rule.DeletePatsBill(p, visit, no, nurse); });
        EXPECT_TRUE(said.contains(u8("已结算"))) << said.toStdString();
        EXPECT_TRUE(said.contains("ZY000123")) << said.toStdString();
    }
    EXPECT_EQ(lines(p), before);
    EXPECT_EQ(totalCharges(p), total);
}

// Red reversal, by the batch text the sheet's older callers send and by bound
// values: one linked reversal line, the account down once, never twice.
TEST_F(InpBillingTest, RedReversalOnceWithTheRight)
{
    const QString p = Demo::PatientAllOrders;
    const qint32 no = addBloodTest(p, 2);
    const Currency total = totalCharges(p);
    SQLExcute sql;
    auto reverse = [&](const QString& nurse) {
        return refusal([&] {
            sql.ExecuteSQLText(QStringLiteral("Exec inpbill.dbo.Up_RedOrderCostBill '%1',1,'%2','%3'")
                                   .arg(p)
                                   .arg(no)
                                   .arg(nurse));
        });
    };
    EXPECT_TRUE(reverse(kNurseNone).contains(u8("权限")));
    EXPECT_EQ(totalCharges(p), total);

    EXPECT_EQ(reverse(kNurseH), QString());
    EXPECT_EQ(totalCharges(p), total - Currency(40));
    EXPECT_EQ(totalCharges(p), lineCharges(p));
    const qint32 redNo = scalar("select item_red_no from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                                {p, no}).toInt();
    EXPECT_EQ(scalar("select item_red_no from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                     {p, redNo}).toInt(), no);
    EXPECT_EQ(scalar("select amount from inpbill.inp_bill_detail where patient_id = ? and item_no = ?", {p, redNo})
                  .toDouble(), -2.0);

    EXPECT_TRUE(reverse(kNurseH).contains(u8("已冲红")));
    // The reversal line is refused as what it is, not as reversed.
    const QString onReversal = refusal([&] {
        sql.ExecuteProcedure(QStringLiteral("inpbill.dbo.Up_RedOrderCostBill"), {p, 1, QString::number(redNo), kNurseH});
    });
    EXPECT_TRUE(onReversal.contains(u8("冲红记录"))) << onReversal.toStdString();
    EXPECT_FALSE(onReversal.contains(u8("已冲红"))) << onReversal.toStdString();
    EXPECT_EQ(totalCharges(p), total - Currency(40));
}

// A line of quantity 0 (or below) has nothing to reverse.
TEST_F(InpBillingTest, NoReversalOfAQuantityOfZeroOrBelow)
{
    const QString p = Demo::PatientAllOrders;
    SQLExcute sql;
    for (float quantity : {0.0f, -1.0f}) {
        SCOPED_TRACE(quantity);
        const qint32 no = addBloodTest(p, quantity, kNurseHF);
        const int before = lines(p);
        const Currency total = totalCharges(p);
        const QString said = refusal([&] {
            sql.ExecuteProcedure(QStringLiteral("inpbill.dbo.Up_RedOrderCostBill"), {p, 1, QString::number(no), kNurseH});
        });
        EXPECT_TRUE(said.contains(u8("不大于零"))) << said.toStdString();
        EXPECT_EQ(lines(p), before);
        EXPECT_EQ(totalCharges(p), total);
    }
}

// The class summary: one row per item, its amounts summed, a reversed pair
// netted away; dates as the regional text of old callers or as values.
TEST_F(InpBillingTest, ClassSummaryByTextOrBoundDates)
{
    const QString p = Demo::PatientAllOrders;
    addBloodTest(p, 2);
    addBloodTest(p, 1);
    const qint32 reversed = addBloodTest(p, 5);
    SQLExcute sql;
    sql.ExecuteProcedure(QStringLiteral("inpbill.dbo.Up_RedOrderCostBill"), {p, 1, QString::number(reversed), kNurseH});

    const QDate today = QDate::currentDate();
    Recordset bound = sql.ExecuteProcedure(QStringLiteral("inpbill.dbo.up_QueryHZCost"),
                                           {p, 1, QStringLiteral("C"), QDateTime(today, QTime(0, 0)),
                                            QDateTime(today, QTime(23, 59, 59))});
    ASSERT_EQ(bound.RecordCount(), 1);
    EXPECT_EQ(bound.Fields("Item_Name").Text(), u8("血常规"));
    EXPECT_EQ(bound.Fields("Amount").Value().toDouble(), 3.0);
    EXPECT_EQ(CCur(bound.Fields("Charges").Value()), Currency(60));
    EXPECT_EQ(CCur(bound.Fields("Price").Value()), Currency(20));

    const QString text = QStringLiteral("inpbill.dbo.up_QueryHZCost ('%1',1,'','%2','%3 23:59:59')")
                             .arg(p, today.toString("yyyy-M-d"), today.toString("yyyy-M-d"));
    Recordset all = sql.ExecuteProcedure(text);
    EXPECT_GE(all.RecordCount(), 1);
    QString lastClass;
    for (; !all.Eof(); all.MoveNext()) {
        EXPECT_LE(lastClass, all.Fields("item_class").Text());
        lastClass = all.Fields("item_class").Text();
    }
}

}  // namespace
