/*
 * Tests the ward assistant server created by name: the ward's bed list, the patient lookups by bed
 * and by id, and the charge forecast from a patient's orders. readAllAsCallersDo checks that every
 * field of a set is non-null and converts the way its callers convert it, going by lists of date,
 * money and number columns. ForecastTest clears one demo patient's orders, charge lines and bill
 * lines and writes its own rows with addOrder and addBillLine. sums totals the Yc, Yl and Yx
 * columns of GetForcastMoney and checks that GetForcastTotals gives the same three sums.
 */
#include "support/DemoStoreTest.h"

#include "platform/VbValue.h"
#include "servers/OrdersAssistant.h"

#include <sqlite3.h>
#include <optional>

namespace {

class OrdersAssistantTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        // Created by its name, the way a caller gets it; a fatal failure in SetUp stops the test
        // body from running.
        assistant = CreateObjectAs<OrdersAssistant>(QStringLiteral("Quillan.OrdersAssistant"));
        ASSERT_NE(assistant, nullptr);
    }

    // Reads every field of every row the way its callers convert it; a Null
    // or an unconvertible value fails the read.
    static void readAllAsCallersDo(Recordset rs, const QStringList& dates, const QStringList& money,
                                   const QStringList& numbers, const QStringList& nullable = {})
    {
        // Starts with MoveFirst, so a set that was already moved is still read from its first row.
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const QString name = rs.FieldName(i);
                // Column names match without regard to case; a nullable column is skipped whole,
                // neither checked for Null nor converted.
                if (nullable.contains(name, Qt::CaseInsensitive))
                    continue;
                const Field f = rs.Fields(i);
                EXPECT_FALSE(f.IsNull()) << name.toStdString();
                // Each field's AppError is recorded and the loop goes on, so one bad column does
                // not hide the others.
                try {
                    if (dates.contains(name, Qt::CaseInsensitive))
                        (void)f.Date();
                    else if (money.contains(name, Qt::CaseInsensitive))
                        (void)f.Cur();
                    else if (numbers.contains(name, Qt::CaseInsensitive))
                        (void)f.Int();
                    else
                        (void)f.Text();
                } catch (const AppError& e) {
                    ADD_FAILURE() << name.toStdString() << ": " << e.what();
                }
            }
        }
    }

    Recordset rowForBed(Recordset rs, const QString& bed)
    {
        // The bed goes in quotes, so BedNO is compared as text: "01" and not 1.
        rs.setFilter(QStringLiteral("BedNO = '%1'").arg(bed));
        return rs;
    }

    std::unique_ptr<OrdersAssistant> assistant;
};

TEST_F(OrdersAssistantTest, WardListShowsEveryBedWithConvertibleValues)
{
    Recordset rs = assistant->GetWardBedPat(Demo::WardCode);
    // Exact names in exact order, since the ward window reads these columns.
    const QStringList expected{"BedNO", "Name", "sex", "PatID", "VisitID", "Unit", "Condition",
                               "NurseClass", "AdmDate", "OperDate", "DoctorInCh", "Diagnosis",
                               "birthday", "Action", "PrePays", "TotalCharges", "ChargeType",
                               "ValidMoney", "deptcode", "AlertLimit", "StopLimit", "UsableMoney",
                               "CardNo"};
    EXPECT_EQ(rs.columnNames(), expected);
    // One row per bed of the demo, so empty beds are listed too.
    EXPECT_EQ(rs.RecordCount(), DemoScale().beds);
    readAllAsCallersDo(rs, {"AdmDate", "OperDate", "birthday"},
                       {"PrePays", "TotalCharges", "ValidMoney", "AlertLimit", "StopLimit", "UsableMoney"},
                       {"VisitID"});

    // An empty bed's patient fields come as empty text, 0 and the zero date, so callers can
    // convert them without a Null check.
    Recordset empty = rowForBed(rs, Demo::EmptyBed);
    ASSERT_EQ(empty.RecordCount(), 1);
    EXPECT_EQ(empty.Fields("Name").Text(), QString());
    EXPECT_EQ(empty.Fields("PatID").Text(), QString());
    EXPECT_EQ(empty.Fields("VisitID").Int(), 0);
    EXPECT_EQ(empty.Fields("AdmDate").Date(), dateZero());
    EXPECT_EQ(empty.Fields("birthday").Date(), dateZero());
    EXPECT_EQ(empty.Fields("ValidMoney").Cur(), Currency(0));
    // The list gives -9999 as both limits for the empty bed and for bed 01's patient; the settled
    // patient, checked below, gets stored limits instead.
    EXPECT_EQ(empty.Fields("AlertLimit").Cur(), Currency(-9999));
    EXPECT_EQ(empty.Fields("StopLimit").Cur(), Currency(-9999));

    Recordset first = rowForBed(rs, QStringLiteral("01"));
    ASSERT_EQ(first.RecordCount(), 1);
    EXPECT_EQ(first.Fields("PatID").Text(), Demo::PatientAllOrders);
    EXPECT_EQ(first.Fields("VisitID").Int(), 1);
    EXPECT_EQ(first.Fields("AlertLimit").Cur(), Currency(-9999));
    // ValidMoney is PrePays less TotalCharges.
    EXPECT_EQ(first.Fields("ValidMoney").Cur(),
              first.Fields("PrePays").Cur() - first.Fields("TotalCharges").Cur());
}

TEST_F(OrdersAssistantTest, WardListCarriesPatientsOwnLimits)
{
    Recordset rs = assistant->GetWardBedPat(Demo::WardCode);
    rs.setFilter(QStringLiteral("PatID = '%1'").arg(Demo::PatientSettled));
    ASSERT_EQ(rs.RecordCount(), 1);
    const Currency alert = rs.Fields("AlertLimit").Cur();
    const Currency stop = rs.Fields("StopLimit").Cur();
    // The alert limit the list gives is the one stored for that patient in hospital.
    EXPECT_EQ(alert, CCur(scalar("select alert_limit from inpadm.pats_in_hospital where patient_id = ?",
                                 {Demo::PatientSettled})));
    EXPECT_NE(alert, Currency(-9999));
    EXPECT_NE(stop, Currency(-9999));
}

TEST_F(OrdersAssistantTest, UnknownWardListsNoBeds)
{
    EXPECT_TRUE(assistant->GetWardBedPat(QStringLiteral("9999")).Eof());
}

TEST_F(OrdersAssistantTest, BedLookupFindsOnlyOccupiedBedsOfTheWard)
{
    // A ward code in lower case still finds its bed; an empty bed, bed 99 and ward 9999 find no
    // one.
    const struct { QString ward, bed, patient; } cases[] = {
        {Demo::WardCode, QStringLiteral("01"), Demo::PatientAllOrders},
        {Demo::WardCode.toLower(), QStringLiteral("03"), Demo::PatientYoung},
        {Demo::WardCode, Demo::EmptyBed, QString()},
        {Demo::WardCode, QStringLiteral("99"), QString()},
        {QStringLiteral("9999"), QStringLiteral("01"), QString()},
    };
    for (const auto& c : cases) {
        Recordset rs = assistant->GetPatWithBed(c.ward, c.bed);
        if (c.patient.isEmpty()) {
            EXPECT_TRUE(rs.Eof()) << c.bed.toStdString();
            continue;
        }
        ASSERT_EQ(rs.RecordCount(), 1) << c.bed.toStdString();
        EXPECT_EQ(rs.Fields("patient_id").Text(), c.patient);
        EXPECT_EQ(rs.Fields("BED_NO").Text(), c.bed);
        readAllAsCallersDo(rs, {"birth_date", "Operating_Time", "Admission_Time"},
                           {"PrepayMents", "Total_Charges", "Valid_Money", "UsableMoney"},
                           {"visit_id"}, {"Settled_Indicator"});
        EXPECT_EQ(rs.Fields("Ward_Name").Text(), Demo::WardName);
    }
}

TEST_F(OrdersAssistantTest, OperationTimeIsDateZeroWithoutAnOperation)
{
    Recordset operated = assistant->GetPatWithBed(Demo::WardCode, QStringLiteral("03"));
    ASSERT_FALSE(operated.Eof());
    // A year after 1899 means a real operating time, not the zero date.
    EXPECT_GT(operated.Fields("Operating_Time").Date().date().year(), 1899);

    Recordset notOperated = assistant->GetPatWithBed(Demo::WardCode, QStringLiteral("01"));
    ASSERT_FALSE(notOperated.Eof());
    EXPECT_EQ(notOperated.Fields("Operating_Time").Date(), dateZero());
}

TEST_F(OrdersAssistantTest, BedAndIdLookupsAgreeOnTheMoney)
{
    Recordset ward = assistant->GetWardBedPat(Demo::WardCode);
    for (ward.MoveFirst(); !ward.Eof(); ward.MoveNext()) {
        const QString id = ward.Fields("PatID").Text();
        if (id.isEmpty())
            continue;
        // Visit number from the list, so the lookup by id asks for the patient's current visit.
        const qint16 visit = ward.Fields("VisitID").Int();
        Recordset byBed = assistant->GetPatWithBed(Demo::WardCode, ward.Fields("BedNO").Text());
        Recordset byId = assistant->GetPatWithIdNew(id, visit);
        ASSERT_FALSE(byBed.Eof()) << id.toStdString();
        ASSERT_FALSE(byId.Eof()) << id.toStdString();
        // All three readers must give the same money for one patient, or the ward list and the
        // patient window would disagree.
        EXPECT_EQ(byBed.Fields("Valid_Money").Cur(), ward.Fields("ValidMoney").Cur()) << id.toStdString();
        EXPECT_EQ(byId.Fields("Valid_Money").Cur(), ward.Fields("ValidMoney").Cur()) << id.toStdString();
        EXPECT_EQ(byBed.Fields("UsableMoney").Cur(), ward.Fields("UsableMoney").Cur()) << id.toStdString();
    }
}

TEST_F(OrdersAssistantTest, ValidMoneyOfTheDemoPatientsAroundTheLimits)
{
    // The between-limits patient has StopLimit <= Valid_Money < AlertLimit.
    Recordset between = assistant->GetPatWithIdNew(Demo::PatientBetweenLimits, 1);
    ASSERT_FALSE(between.Eof());
    EXPECT_GE(between.Fields("Valid_Money").Cur(), Currency(Demo::StopLimit));
    EXPECT_LT(between.Fields("Valid_Money").Cur(), Currency(Demo::AlertLimit));

    Recordset below = assistant->GetPatWithIdNew(Demo::PatientBelowStop, 1);
    ASSERT_FALSE(below.Eof());
    EXPECT_LT(below.Fields("Valid_Money").Cur(), Currency(Demo::StopLimit));

    // A visit the patient does not have and an unknown patient give empty sets.
    EXPECT_TRUE(assistant->GetPatWithIdNew(Demo::PatientAllOrders, 2).Eof());
    EXPECT_TRUE(assistant->GetPatWithIdNew(QStringLiteral("NOBODY"), 1).Eof());
}

// The forecast on a patient whose orders the test writes itself, one of each
// kind that counts and each kind that does not.
class ForecastTest : public OrdersAssistantTest
{
protected:
    void SetUp() override
    {
        OrdersAssistantTest::SetUp();
        patient = Demo::PatientBetweenLimits;
        // Only the rows the tests write count toward the forecast.
        for (const char* table : {"ordadm.orders", "ordadm.order_costs", "inpbill.inp_bill_detail"})
            store->execute(QStringLiteral("delete from %1 where patient_id = ?").arg(QLatin1String(table)),
                           {patient});
    }

    // An order with charge lines of (amount, price) pairs.
    void addOrder(int no, int sub, int repeat, int status, int billing,
                  const QList<std::pair<double, double>>& lines)
    {
        // Only the status, repeat indicator and billing attribute vary; class, text and start time
        // are fixed.
        store->execute(QStringLiteral(
                           "insert into ordadm.orders (patient_id, visit_id, order_no, order_sub_no,"
                           " repeat_indicator, order_status, billing_attr, order_class, order_text,"
                           " start_time) values (?, 1, ?, ?, ?, ?, ?, '治疗', 'x', '2024-03-01 08:00:00')"),
                       {patient, no, sub, repeat, status, billing});
        // Charge lines are numbered from 1 within each order, so item_no 2 in a test is an order's
        // second line.
        int item = 0;
        for (auto [amount, price] : lines)
            store->execute(QStringLiteral(
                               "insert into ordadm.order_costs (patient_id, visit_id, order_no,"
                               " order_sub_no, item_no, item_class, item_code, item_name, amount,"
                               " price, charge_flag) values (?, 1, ?, ?, ?, 'E', 'X1', 'x', ?, ?, '0')"),
                           {patient, no, sub, ++item, amount, price});
    }

    void addBillLine(int no, int sub)
    {
        // A bill line linked by order and sub number; in the kind test it is what separates the
        // billed temporary order from the unbilled ones.
        store->execute(QStringLiteral(
                           "insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no,"
                           " item_class, item_name, amount, costs, charges, order_no, order_sub_no,"
                           " billing_time) values (?, 1, 90001, 'E', 'x', 1, 10, 10, ?, ?,"
                           " '2024-03-02 08:00:00')"),
                       {patient, no, sub});
    }

    // The three column sums and the number of forecast rows.
    struct Sums { Currency yc, yl, yx; qint64 rows = 0; };
    Sums sums()
    {
        Sums s;
        Recordset rs = assistant->GetForcastMoney(patient, 1);
        s.rows = rs.RecordCount();
        for (; !rs.Eof(); rs.MoveNext()) {
            // Each sum is read as text through Val and then CCur, the way the order list's callers
            // read it.
            s.yc += CCur(Val(rs.Fields("Yc").Text()));
            s.yl += CCur(Val(rs.Fields("Yl").Text()));
            s.yx += CCur(Val(rs.Fields("Yx").Text()));
        }
        // The sums alone, as the order list's panel asks for them, are the
        // rows' sums.
        const OrdersAssistant::Forecast totals = assistant->GetForcastTotals(patient, 1);
        EXPECT_EQ(totals.yc, s.yc);
        EXPECT_EQ(totals.yl, s.yl);
        EXPECT_EQ(totals.yx, s.yx);
        return s;
    }

    QString patient;
};

TEST_F(ForecastTest, NoOrdersGiveAnEmptyForecast)
{
    Recordset rs = assistant->GetForcastMoney(patient, 1);
    // An empty forecast is still a set with State 1 and no rows.
    EXPECT_EQ(rs.State(), 1);
    EXPECT_TRUE(rs.Eof());
}

TEST_F(ForecastTest, EachKindOfOrderLandsInItsOwnSum)
{
    addOrder(1, 1, 0, 2, 1, {{2, 3.5}, {1, 1.25}});  // long-term executing: one day, 8.25
    addOrder(1, 2, 0, 2, 1, {{3, 0.1}});             // its sub-order: 0.3
    addOrder(2, 1, 1, 3, 1, {{1, 10}});              // temporary, verified, unbilled
    addOrder(3, 1, 1, 2, 1, {{2, 2.5}});             // temporary, executing, unbilled
    addOrder(4, 1, 1, 3, 1, {{1, 99}});              // temporary, already billed
    addBillLine(4, 1);
    addOrder(5, 1, 1, 1, 1, {{2, 0.5}});             // new temporary
    addOrder(6, 1, 0, 1, 2, {{1, 4}});               // new long-term, self-brought drug's other lines
    addOrder(7, 1, 0, 3, 1, {{1, 50}});              // stopped long-term
    addOrder(8, 1, 0, 4, 1, {{1, 60}});              // cancelled
    addOrder(9, 1, 0, 1, 3, {{1, 70}});              // new, not to be charged

    // Traced: 8.55 is 2×3.5 + 1×1.25 + 3×0.1 from orders 1/1 and 1/2; 15 is 10 + 2×2.5 from orders
    // 2 and 3; 5 is 2×0.5 + 4 from orders 5 and 6; orders 4, 7, 8 and 9 add nothing.
    const Sums s = sums();
    EXPECT_EQ(s.yc, Currency::fromString("8.55"));
    EXPECT_EQ(s.yl, Currency::fromString("15"));
    EXPECT_EQ(s.yx, Currency::fromString("5"));
}

// A charge line without an amount or a price brings nothing, and the order
// it belongs to is counted by its other lines.
TEST_F(ForecastTest, LinesWithoutAmountOrPriceBringNothing)
{
    // Of order 1's three lines only the first has both an amount and a price: 2×1.5 = 3.
    addOrder(1, 1, 0, 1, 1, {{2, 1.5}, {1, 7}, {3, 9}});
    store->execute(QStringLiteral("update ordadm.order_costs set amount = null where patient_id = ? and item_no = 2"),
                   {patient});
    store->execute(QStringLiteral("update ordadm.order_costs set price = null where patient_id = ? and item_no = 3"),
                   {patient});
    // Order 2's only line loses its price, so the order brings nothing and gets no row: one row in
    // all.
    addOrder(2, 1, 0, 1, 1, {{1, 4}});
    store->execute(QStringLiteral("update ordadm.order_costs set price = null where patient_id = ? and order_no = 2"),
                   {patient});
    const Sums s = sums();
    EXPECT_EQ(s.yx, Currency::fromString("3"));
    EXPECT_EQ(s.rows, 1);
}

// One row an order and sub-order, in their order, each with the sums of its
// own lines, whatever order the orders were written in.
TEST_F(ForecastTest, OneRowAnOrderInOrderNumberOrder)
{
    // Written out of number order, so the forecast's order cannot come from insert order.
    addOrder(3, 1, 1, 1, 1, {{1, 2}, {1, 3}});
    addOrder(1, 2, 0, 2, 1, {{2, 1}});
    addOrder(1, 1, 0, 2, 1, {{1, 4}, {2, 0.5}});
    addOrder(2, 1, 1, 2, 1, {{1, 6}});
    struct Expected { qint64 no, sub; const char *yc, *yl, *yx; };
    // Traced: 1/1 gives 4 + 2×0.5 = 5, 1/2 gives 2, 2/1 gives 6, 3/1 gives 2 + 3 = 5, each in the
    // column of its order's kind.
    const Expected expected[] = {
        {1, 1, "5", "0", "0"}, {1, 2, "2", "0", "0"}, {2, 1, "0", "6", "0"}, {3, 1, "0", "0", "5"}};
    Recordset rs = assistant->GetForcastMoney(patient, 1);
    for (const Expected& e : expected) {
        ASSERT_FALSE(rs.Eof()) << e.no << "/" << e.sub;
        EXPECT_EQ(rs.Fields("order_no").Value().toLongLong(), e.no);
        EXPECT_EQ(rs.Fields("order_sub_no").Value().toLongLong(), e.sub);
        EXPECT_EQ(rs.Fields("Yc").Value().value<Currency>(), Currency::fromString(QString::fromLatin1(e.yc))) << e.no;
        EXPECT_EQ(rs.Fields("Yl").Value().value<Currency>(), Currency::fromString(QString::fromLatin1(e.yl))) << e.no;
        EXPECT_EQ(rs.Fields("Yx").Value().value<Currency>(), Currency::fromString(QString::fromLatin1(e.yx))) << e.no;
        rs.MoveNext();
    }
    EXPECT_TRUE(rs.Eof());
}

TEST_F(ForecastTest, AmountsStayExactToTheFourthDecimal)
{
    for (int no = 1; no <= 10; ++no)
        addOrder(no, 1, 0, 1, 1, {{1, 0.1}, {3, 0.0333}});
    EXPECT_EQ(sums().yx, Currency::fromString("1.999"));
}

TEST_F(ForecastTest, DemoPatientWithOrdersHasAForecastBelowItsMoney)
{
    // This patient is not the one SetUp cleared, so its demo orders are all still there.
    patient = Demo::PatientAllOrders;
    const Sums s = sums();
    EXPECT_GT(s.rows, 0);
    EXPECT_GT(s.yc + s.yl + s.yx, Currency(0));
    EXPECT_GE(s.yc, Currency(0));
    EXPECT_GE(s.yl, Currency(0));
    EXPECT_GE(s.yx, Currency(0));
    Recordset money = assistant->GetPatWithIdNew(patient, 1);
    ASSERT_FALSE(money.Eof());
    // The demo data keeps the whole forecast below the patient's Valid_Money.
    EXPECT_LT(s.yc + s.yl + s.yx, money.Fields("Valid_Money").Cur());
}

// A charge line's amount as the store may hold it: the forecast charges
// what reading the amount as a field gives (price times the amount as a
// number), or fails where that reading fails; a line whose amount is null
// or not a value brings nothing.
TEST_F(ForecastTest, AmountsAreReadAsTheirFieldsGiveThem)
{
    // Amounts as SQL literals: numbers, quoted texts, NULL, a blob, empty text and values out of
    // range.
    const char* const amounts[] = {"2",        "2.5",   "-1.5",     "0",   "'3'",  "' 4.25 '", "'1e2'",
                                   "9007199254740993",  "-0.0",     "1e-5", "NULL", "X'01'",    "''",
                                   "'abc'",    "9e999", "-9e999",   "'七'", "123456.78901"};
    for (const char* amount : amounts) {
        SCOPED_TRACE(amount);
        // Each amount starts from one order with one line at price 0.75.
        store->execute(QStringLiteral("delete from ordadm.order_costs where patient_id = ?"), {patient});
        store->execute(QStringLiteral("delete from ordadm.orders where patient_id = ?"), {patient});
        addOrder(1, 1, 0, 1, 1, {{1, 0.75}});
        const QByteArray set = "update ordadm.order_costs set amount = " + QByteArray(amount)
                               + " where patient_id = '" + patient.toLatin1() + "'";
        // The literal goes straight through the SQLite handle, so the amount is stored with the
        // type the literal gives it.
        ASSERT_EQ(sqlite3_exec(store->handle(), set.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // The slow way: the line read as a set, its fields converted.
        Recordset line = store->execute(
            QStringLiteral("select amount, price from ordadm.dbo.order_costs where patient_id = ?"), {patient});
        ASSERT_FALSE(line.Eof());
        std::optional<Currency> want;
        bool fails = false;
        // A Null amount leaves want empty: no forecast and no row.
        if (!line.Fields("amount").Value().isNull()) {
            try {
                // Expected charge: price as money times amount as a double; if either field's
                // conversion throws, the forecast must throw too.
                want = line.Fields("price").Cur() * line.Fields("amount").Dbl();
            } catch (const AppError&) {
                fails = true;
            }
        }
        if (fails) {
            // Where reading the field fails, the forecast must fail rather than count the line as
            // 0.
            EXPECT_THROW(assistant->GetForcastTotals(patient, 1), AppError);
            continue;
        }
        const OrdersAssistant::Forecast f = assistant->GetForcastTotals(patient, 1);
        EXPECT_EQ(f.yx, want.value_or(Currency(0)));
        // A forecast row exists only when the line brings a charge.
        EXPECT_EQ(assistant->GetForcastMoney(patient, 1).RecordCount(), want ? 1 : 0);
    }
}

}  // namespace
