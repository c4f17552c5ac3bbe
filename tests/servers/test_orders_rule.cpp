/*
 * Exercises OrdersRule's order entry and template rename against a demo store, checking both what
 * the rule returns and the rows it leaves behind. Each test starts from an OrderArgs holding an
 * ordinary drug order and changes only the fields under test. Its charge lines go through
 * costArray into the text array that EnterOrder takes, and the result's order and sub-numbers are
 * then used to read ordadm.orders and ordadm.order_costs. Refusals are caught as AppError, and the
 * row counts of both tables must match what they were before the call. For failures after the
 * order row, FailingConnection replaces the store for one call and the store is installed again
 * afterwards.
 */
#include "support/DemoStoreTest.h"
#include "support/FailingConnection.h"

#include "platform/VbValue.h"
#include "servers/MoneyRange.h"
#include "servers/OrdersRule.h"

namespace {

// One charge line, held as text in the order in which costArray writes it into the array's rows.
struct Line
{
    // Every field is text, including amount and price, so tests can send non-numbers and the
    // rule's own parsing decides.
    QString itemClass, code, name, itemSpec, unit, amount, price;
};

// Builds the array as eight rows by one column per line. Both indices start at 1, so two lines
// fill a(1..8, 1..2).
TextArray2D costArray(const QList<Line>& lines)
{
    // An empty list gives a default, unallocated array, which is what a no-charge order sends.
    if (lines.isEmpty())
        return {};
    TextArray2D a(8, int(lines.size()));
    for (int k = 1; k <= lines.size(); ++k) {
        const Line& l = lines[k - 1];
        a(1, k) = l.itemClass;
        a(2, k) = l.code;
        a(3, k) = l.name;
        a(4, k) = l.itemSpec;
        a(5, k) = l.unit;
        a(6, k) = l.amount;
        // Row 7 is "0" for every line; the first test reads back charge_flag as "0".
        a(7, k) = QStringLiteral("0");
        a(8, k) = l.price;
    }
    return a;
}

// Everything EnterOrder takes, with the values of an ordinary drug order;
// each test changes what it is about.
struct OrderArgs
{
    QString patientId = Demo::PatientInsured;
    qint16 visitId = 1;
    QString orderType = QStringLiteral("0");
    QString orderClass = QStringLiteral("药品");
    QString itemCode = QStringLiteral("Y0003");
    QString orderText = QStringLiteral("0.9%氯化钠注射液 250ml");
    // A single-precision 0.1; the first test expects it stored as the text "0.1".
    float dosage = 0.1f;
    QString dosageUnit = QStringLiteral("g");
    QString administration = QStringLiteral("静脉滴注");
    QDateTime startTime{QDate(2024, 3, 5), QTime(9, 30)};
    QString frequency = QStringLiteral("bid");
    qint16 duration = 3;
    QString durationUnits = QStringLiteral("日");
    qint16 freqCounter = 2;
    qint16 freqInterval = 1;
    QString freqIntervalUnit = QStringLiteral("日");
    QString freqDetail = QStringLiteral("饭后");
    QString performSchedule = QStringLiteral("8-16");
    QString doctor = QStringLiteral("李医生");
    QDateTime enterTime{QDate(2024, 3, 5), QTime(9, 31)};
    // Only 1, 2 and 3 are accepted; 0 and 4 are refused below.
    qint16 billingAttr = 1;
    QList<Line> lines{{"A", "Y0003", "0.9%氯化钠注射液", "250ml", "瓶", "2", "3.5"},
                      {"E", "T0001", "静脉输液", "", "次", "2", "5"}};
    // Must agree with lines: the flag on with no lines is refused, and lines sent with the flag
    // off are ignored.
    bool hasLines = true;
    QString orderedBy = Demo::Dept1;
    QString performedBy = Demo::WestPharmacy;
    // With orderNo and orderSubNo both 0, a new main order is stored. With only orderNo set, a new
    // sub-order goes under that number. With both set, the call changes that existing order.
    // orderNo 0 with a sub-number is refused.
    qint16 orderNo = 0;
    qint16 orderSubNo = 0;
    float dosePerUnit = 0.5f;

    // Rebuilds the array on every call from the current lines. Tests read result[1] as the order
    // number and result[2] as the sub-number.
    QVector<qint32> enter(OrdersRule& rule) const
    {
        const TextArray2D costs = costArray(lines);
        return rule.EnterOrder(patientId, visitId, orderType, orderClass, itemCode, orderText, dosage,
                               dosageUnit, administration, startTime, frequency, duration,
                               durationUnits, freqCounter, freqInterval, freqIntervalUnit, freqDetail,
                               performSchedule, doctor, enterTime, billingAttr, costs, hasLines,
                               orderedBy, performedBy, orderNo, orderSubNo, dosePerUnit);
    }
};

class OrdersRuleTest : public DemoStoreTest
{
protected:
    // ASSERT_NE stops the test here if the rule object could not be created, before any test uses
    // rule.
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        rule = CreateObjectAs<OrdersRule>(QStringLiteral("quillan.ordersrule"));
        ASSERT_NE(rule, nullptr);
    }

    // Visit is fixed at 1, the visit every OrderArgs sends unless a case changes it.
    Recordset order(const QString& patient, int no, int sub)
    {
        return store->execute(QStringLiteral("select * from ordadm.orders where patient_id = ?"
                                             " and visit_id = 1 and order_no = ? and order_sub_no = ?"),
                              {patient, no, sub});
    }

    Recordset lines(const QString& patient, int no, int sub)
    {
        return store->execute(QStringLiteral("select * from ordadm.order_costs where patient_id = ?"
                                             " and visit_id = 1 and order_no = ? and order_sub_no = ?"
                                             " order by item_no"),
                              {patient, no, sub});
    }

    // Rows of both order tables: what a failed call must leave as it was.
    std::pair<qint64, qint64> counts()
    {
        return {scalar("select count(*) from ordadm.orders").toLongLong(),
                scalar("select count(*) from ordadm.order_costs").toLongLong()};
    }

    // coalesce gives 0 for a patient with no orders at visit 1, so the next expected number is 1.
    int highestOrderNo(const QString& patient)
    {
        return scalar("select coalesce(max(order_no), 0) from ordadm.orders where patient_id = ?"
                      " and visit_id = 1", {patient}).toInt();
    }

    // Owned by the fixture and created afresh for each test in SetUp.
    std::unique_ptr<OrdersRule> rule;
};

TEST_F(OrdersRuleTest, NewMainOrderIsStoredWithItsChargeLines)
{
    OrderArgs args;
    // Read before entering, so the new main order must take exactly the highest number plus one.
    const int next = highestOrderNo(args.patientId) + 1;
    const QVector<qint32> result = args.enter(*rule);
    ASSERT_GE(result.size(), 3);
    EXPECT_EQ(result[1], next);
    // A new main order always gets sub-number 1; sub-orders follow from 2.
    EXPECT_EQ(result[2], 1);

    Recordset o = order(args.patientId, next, 1);
    ASSERT_EQ(o.RecordCount(), 1);
    EXPECT_EQ(o.Fields("order_status").Int(), 1);
    // orderType "0" is stored as repeat_indicator 0; the change test sends "1" and reads 1.
    EXPECT_EQ(o.Fields("repeat_indicator").Int(), 0);
    EXPECT_EQ(o.Fields("order_class").Text(), QStringLiteral("药品"));
    EXPECT_EQ(o.Fields("order_code").Text(), QStringLiteral("Y0003"));
    EXPECT_EQ(o.Fields("start_time").Date(), args.startTime);
    EXPECT_EQ(o.Fields("enter_date_time").Date(), args.enterTime);
    EXPECT_EQ(o.Fields("billing_attr").Int(), 1);
    EXPECT_EQ(o.Fields("ordered_by").Text(), Demo::Dept1);
    EXPECT_EQ(o.Fields("performed_by").Text(), Demo::WestPharmacy);
    EXPECT_EQ(o.Fields("doctor").Text(), QStringLiteral("李医生"));
    EXPECT_EQ(o.Fields("freq_interval_units").Text(), QStringLiteral("日"));
    // A single's 0.1 is stored as 0.1, not as its binary expansion.
    EXPECT_EQ(o.Fields("dosage").Text(), QStringLiteral("0.1"));
    EXPECT_DOUBLE_EQ(o.Fields("dose_per_unit").Dbl(), 0.5);

    Recordset l = lines(args.patientId, next, 1);
    // Charge lines are numbered by item_no in array column order, starting at 1.
    ASSERT_EQ(l.RecordCount(), 2);
    EXPECT_EQ(l.Fields("item_no").Int(), 1);
    EXPECT_EQ(l.Fields("item_code").Text(), QStringLiteral("Y0003"));
    EXPECT_EQ(l.Fields("item_spec").Text(), QStringLiteral("250ml"));
    EXPECT_DOUBLE_EQ(l.Fields("amount").Dbl(), 2);
    // Compared as Currency made from the decimal text sent, not through a double.
    EXPECT_EQ(l.Fields("price").Cur(), Currency::fromString("3.5"));
    EXPECT_EQ(l.Fields("charge_flag").Text(), QStringLiteral("0"));
    l.MoveNext();
    EXPECT_EQ(l.Fields("item_no").Int(), 2);
    EXPECT_EQ(l.Fields("item_code").Text(), QStringLiteral("T0001"));
}

TEST_F(OrdersRuleTest, OrdersWithoutChargeLinesStoreNone)
{
    // Not-to-be-charged orders come with an unallocated array and the flag off;
    // a stale array with the flag off is ignored as well.
    for (bool staleArray : {false, true}) {
        OrderArgs args;
        args.billingAttr = 3;
        args.hasLines = false;
        if (!staleArray)
            args.lines.clear();
        const QVector<qint32> r = args.enter(*rule);
        // A positive order number shows that the order itself was stored.
        EXPECT_GT(r[1], 0);
        EXPECT_TRUE(lines(args.patientId, r[1], r[2]).Eof());
    }
}

TEST_F(OrdersRuleTest, NumbersFollowOnPerPatientVisit)
{
    OrderArgs a;
    const QVector<qint32> first = a.enter(*rule);
    const QVector<qint32> second = a.enter(*rule);
    // The same patient and visit: the second call takes the number after the first.
    EXPECT_EQ(second[1], first[1] + 1);

    // Another patient's numbering is his own.
    OrderArgs b;
    b.patientId = Demo::PatientBetweenLimits;
    const int next = highestOrderNo(b.patientId) + 1;
    EXPECT_EQ(b.enter(*rule)[1], next);
}

TEST_F(OrdersRuleTest, SubOrdersTakeTheNextSubNumberUnderTheirMainOrder)
{
    OrderArgs main;
    const QVector<qint32> m = main.enter(*rule);

    OrderArgs sub;
    // Sets only orderNo, so this asks for a new sub-order under the main order just stored.
    sub.orderNo = qint16(m[1]);
    sub.lines = {{"A", "Y0001", "青霉素", "80万U", "支", "2", "1.2"}};
    const QVector<qint32> s1 = sub.enter(*rule);
    const QVector<qint32> s2 = sub.enter(*rule);
    EXPECT_EQ(s1[1], m[1]);
    // The main order holds sub-number 1, so successive sub-orders get 2, then 3.
    EXPECT_EQ(s1[2], 2);
    EXPECT_EQ(s2[1], m[1]);
    EXPECT_EQ(s2[2], 3);

    Recordset l = lines(sub.patientId, s1[1], s1[2]);
    ASSERT_EQ(l.RecordCount(), 1);
    EXPECT_EQ(l.Fields("item_code").Text(), QStringLiteral("Y0001"));
    // The main order's lines are its own still.
    EXPECT_EQ(lines(main.patientId, m[1], 1).RecordCount(), 2);
}

TEST_F(OrdersRuleTest, ChangeReplacesContentAndChargeLines)
{
    OrderArgs args;
    const QVector<qint32> stored = args.enter(*rule);
    const auto before = counts();

    // A copy of the stored order with its numbers filled in, which makes the call a change rather
    // than a new order.
    OrderArgs change = args;
    change.orderNo = qint16(stored[1]);
    change.orderSubNo = qint16(stored[2]);
    change.orderText = QStringLiteral("改后的医嘱");
    change.orderType = QStringLiteral("1");
    change.lines = {{"E", "T0002", "换药", "", "次", "1", "12.5"}};
    const QVector<qint32> result = change.enter(*rule);
    EXPECT_EQ(result[1], stored[1]);
    EXPECT_EQ(result[2], stored[2]);

    Recordset o = order(args.patientId, stored[1], stored[2]);
    ASSERT_EQ(o.RecordCount(), 1);
    EXPECT_EQ(o.Fields("order_text").Text(), QStringLiteral("改后的医嘱"));
    EXPECT_EQ(o.Fields("repeat_indicator").Int(), 1);
    // A change keeps the order at status 1.
    EXPECT_EQ(o.Fields("order_status").Int(), 1);

    Recordset l = lines(args.patientId, stored[1], stored[2]);
    ASSERT_EQ(l.RecordCount(), 1);
    EXPECT_EQ(l.Fields("item_code").Text(), QStringLiteral("T0002"));
    // Two charge lines are replaced by one, so order_costs loses one row while orders keeps its
    // count.
    EXPECT_EQ(counts(), std::make_pair(before.first, before.second - 1));
}

TEST_F(OrdersRuleTest, RefusedOrdersStoreNothing)
{
    OrderArgs good;
    const QVector<qint32> main = good.enter(*rule);
    // An order the nurses have verified may no longer be changed.
    store->execute(QStringLiteral("update ordadm.orders set order_status = 2 where patient_id = ?"
                                  " and order_no = ?"), {good.patientId, main[1]});

    // says is the expected Description, compared as std::string against UTF-8 literals.
    const struct {
        const char* what;
        std::function<void(OrderArgs&)> spoil;
        const char* says;
    } cases[] = {
        {"unknown patient", [](OrderArgs& a) { a.patientId = QStringLiteral("NOBODY"); },
         "病人NOBODY(第1次住院)不在院"},
        {"visit not in hospital", [](OrderArgs& a) { a.visitId = 2; }, "病人P0002(第2次住院)不在院"},
        {"order type", [](OrderArgs& a) { a.orderType = QStringLiteral("2"); },
         "医嘱类型只能是长期(0)或临时(1)"},
        {"empty order type", [](OrderArgs& a) { a.orderType.clear(); },
         "医嘱类型只能是长期(0)或临时(1)"},
        {"billing 0", [](OrderArgs& a) { a.billingAttr = 0; }, "计价属性只能是1、2或3"},
        {"billing 4", [](OrderArgs& a) { a.billingAttr = 4; }, "计价属性只能是1、2或3"},
        {"quantity not a number", [](OrderArgs& a) { a.lines[1].amount = QStringLiteral("两"); },
         "第2条计价项目的数量不是数字"},
        {"empty quantity", [](OrderArgs& a) { a.lines[0].amount.clear(); },
         "第1条计价项目的数量不是数字"},
        {"price not a number", [](OrderArgs& a) { a.lines[0].price = QStringLiteral("x"); },
         "第1条计价项目的单价不是数字"},
        {"flag set without lines", [](OrderArgs& a) { a.lines.clear(); }, "计价项目参数不正确"},
        {"sub-number without number", [](OrderArgs& a) { a.orderSubNo = 1; }, "医嘱号不正确"},
        {"negative number", [](OrderArgs& a) { a.orderNo = -1; }, "医嘱号不正确"},
        {"sub-order of a missing main order", [](OrderArgs& a) { a.orderNo = 30000; },
         "无此医嘱记录！"},
        {"change of a missing order", [](OrderArgs& a) { a.orderNo = 30000; a.orderSubNo = 1; },
         "该条医嘱不存在或已被他人删除"},
        {"change of a verified order",
         [&](OrderArgs& a) { a.orderNo = qint16(main[1]); a.orderSubNo = 1; },
         "只有新开的医嘱才能修改"},
        {"invalid start time", [](OrderArgs& a) { a.startTime = QDateTime(); }, "医嘱开始时间无效"},
    };
    // Each case starts from fresh arguments. Counts are taken after spoiling, so an unexpected
    // success also shows up as a count mismatch.
    for (const auto& c : cases) {
        OrderArgs args;
        c.spoil(args);
        const auto before = counts();
        try {
            args.enter(*rule);
            ADD_FAILURE() << c.what << ": stored";
        } catch (const AppError& e) {
            // The rule's own refusals carry number -1 and the rule's source name.
            EXPECT_EQ(e.Number, -1) << c.what;
            EXPECT_EQ(e.Source, QStringLiteral("Quillan.OrdersRule")) << c.what;
            EXPECT_EQ(e.Description.toStdString(), c.says) << c.what;
        }
        EXPECT_EQ(counts(), before) << c.what;
    }
    // The verified order's text survives the refused change.
    EXPECT_EQ(order(good.patientId, main[1], 1).Fields("order_text").Text(), good.orderText);
}

TEST_F(OrdersRuleTest, NumbersPastSixteenBitsAreRefusedNotWrapped)
{
    OrderArgs args;
    // Seeds order number 32767, the largest a qint16 holds, so the next main order would need
    // 32768.
    store->execute(QStringLiteral("insert into ordadm.orders (patient_id, visit_id, order_no,"
                                  " order_sub_no, order_status, repeat_indicator) values (?, 1, 32767, 1, 1, 0)"),
                   {args.patientId});
    const auto before = counts();
    try {
        args.enter(*rule);
        FAIL() << "stored past 32767";
    } catch (const AppError& e) {
        // A number past the range is an overflow error, not a wrapped or negative order number.
        EXPECT_EQ(e.Number, ErrNo::Overflow);
    }
    EXPECT_EQ(counts(), before);
}

// A charge line's price is compared with the money the accounts keep as the
// decimal sent: a cent past the limit is refused, whatever a double makes
// of it, and so is a price past what money holds at all; the limit itself
// is stored as sent.
TEST_F(OrdersRuleTest, ChargeLinePriceWithinTheMoneyRange)
{
    // One cent, used to step just past the limit in each direction.
    const Currency cent = Currency::fromString("0.01");
    struct Case { const char* name; QString price; bool taken; };
    const Case cases[] = {
        {"a cent past the limit", (moneyLimit() + cent).toString(), false},
        {"a cent under minus the limit", (-moneyLimit() - cent).toString(), false},
        {"past the range of money", QStringLiteral("1E+20"), false},
        {"the limit", moneyLimit().toString(), true},
        {"a ten-thousandth under the limit", (moneyLimit() - Currency::fromRaw(1)).toString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderArgs args;
        // Only the second line's price changes, so refusals must name that line.
        args.lines[1].price = c.price;
        const auto before = counts();
        QString refused;
        QVector<qint32> stored;
        try {
            stored = args.enter(*rule);
        } catch (const AppError& e) {
            refused = e.Description;
        }
        if (!c.taken) {
            // The message also carries the value the price would take, so only its fixed parts are
            // checked.
            EXPECT_TRUE(refused.contains(QStringLiteral("第2条计价项目的单价将为"))
                        && refused.contains(QStringLiteral("超出系统允许的金额范围")))
                << refused.toStdString();
            EXPECT_EQ(counts(), before);
            continue;
        }
        ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
        Recordset rs = lines(args.patientId, stored[1], stored[2]);
        // Moves to the second line, the one whose price was changed.
        rs.MoveNext();
        ASSERT_FALSE(rs.Eof());
        // Read back through CCur and compared as text with the exact string sent, so the stored
        // value is neither rounded nor shifted.
        EXPECT_EQ(CCur(rs.Fields("price").Value()).toString(), c.price);
    }
}

TEST_F(OrdersRuleTest, FailureAfterTheOrderRowLeavesNothingHalfStored)
{
    OrderArgs original;
    const QVector<qint32> stored = original.enter(*rule);

    OrderArgs fresh;
    OrderArgs sub;
    sub.orderNo = qint16(stored[1]);
    OrderArgs change = original;
    change.orderNo = qint16(stored[1]);
    change.orderSubNo = qint16(stored[2]);
    change.orderText = QStringLiteral("不应保存");
    change.lines = {{"E", "T0002", "换药", "", "次", "1", "12.5"}, {"E", "T0003", "x", "", "次", "1", "1"}};

    // failAt picks which charge-line insert fails. The change case fails on its second line, after
    // the old lines would already be replaced.
    const struct { const char* what; const OrderArgs* args; int failAt; } cases[] = {
        {"new main order, first line", &fresh, 1},
        {"new main order, second line", &fresh, 2},
        {"new sub-order", &sub, 1},
        {"change", &change, 2},
    };
    for (const auto& c : cases) {
        const auto before = counts();
        // The match text is given as the rule's insert is written, with the dbo part, which
        // differs from the names used in the test's own selects.
        Database::install(std::make_shared<FailingConnection>(store, QStringLiteral("insert into ordadm.dbo.order_costs"), c.failAt));
        try {
            c.args->enter(*rule);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AppError& e) {
            // Any number but -1 separates a database failure from the rule's own refusals.
            EXPECT_NE(e.Number, -1) << c.what;
        }
        // The real store goes back in before checking, so the checks read through it and the next
        // case starts clean.
        Database::install(store);
        // A failed call must not leave a transaction open.
        EXPECT_FALSE(store->inTransaction()) << c.what;
        EXPECT_EQ(counts(), before) << c.what;
    }
    // After every case, the original order still has its text and both of its lines, so the failed
    // change removed nothing.
    Recordset o = order(original.patientId, stored[1], stored[2]);
    EXPECT_EQ(o.Fields("order_text").Text(), original.orderText);
    Recordset l = lines(original.patientId, stored[1], stored[2]);
    ASSERT_EQ(l.RecordCount(), 2);
    EXPECT_EQ(l.Fields("item_code").Text(), QStringLiteral("Y0003"));
}

// A template renamed at one workstation while another shows it: the other's
// rename, handed the template as it showed it, is refused inside its
// transaction with what happened, and the store keeps the first rename.
TEST_F(OrdersRuleTest, TemplateRenameOnlyWhileStoredAsShown)
{
    const QString ward = Demo::WardCode;
    // The name and input code the other workstation displayed for template 2.
    const MiseTemplateHeader shown{QStringLiteral("糖尿病常规"), QStringLiteral("TNBCG")};
    const struct {
        const char* what;
        const char* meanwhile;  // done at another workstation after template 2 was shown
        const char* refusal;    // empty: the rename is stored
    } cases[] = {
        {"unchanged", "", ""},
        {"renamed elsewhere", "update ordadm.mise_ord_master set mise_name = '糖尿病饮食', input_code = 'TNBYS'",
         "模板“糖尿病常规”已被其他工作站改名为“糖尿病饮食”，未保存；请重新选择该模板再修改"},
        {"input code changed elsewhere", "update ordadm.mise_ord_master set input_code = 'TNB'",
         "模板“糖尿病常规”已被其他工作站修改，未保存；请重新选择该模板再修改"},
        {"deleted elsewhere", "delete from ordadm.mise_ord_master",
         "模板“糖尿病常规”已不存在(可能已被其他工作站删除)，未保存"},
        {"moved to another ward", "update ordadm.mise_ord_master set ward_code = '9999'",
         "模板“糖尿病常规”已不存在(可能已被其他工作站删除)，未保存"},
    };
    // Returns "name|code" for template 2, or an empty string once the row is gone.
    auto stored = [&] {
        Recordset rs = store->execute("select mise_name, input_code from ordadm.mise_ord_master"
                                      " where MisOrdTempNo = '2'");
        return rs.Eof() ? QString() : rs.Fields(0).Text() + QLatin1Char('|') + rs.Fields(1).Text();
    };
    for (const auto& c : cases) {
        // Resets template 2 for each case. A row deleted by an earlier case is put back by the
        // insert below.
        store->execute("update ordadm.mise_ord_master set mise_name = '糖尿病常规', input_code = 'TNBCG',"
                       " ward_code = ? where MisOrdTempNo = '2'",
                       {ward});
        if (scalar("select count(*) from ordadm.mise_ord_master where MisOrdTempNo = '2'").toInt() == 0)
            store->execute("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code)"
                           " values ('2', '糖尿病常规', 'TNBCG', ?)",
                           {ward});
        // An empty meanwhile means nothing happened elsewhere.
        if (*c.meanwhile)
            store->execute(QString::fromUtf8(c.meanwhile) + QStringLiteral(" where MisOrdTempNo = '2'"));
        const QString before = stored();
        QString refused;
        try {
            // Renames template 2 while handing over the header as it was shown; on success it
            // returns the template number "2".
            EXPECT_EQ(rule->MiseOrderMasterAdd(QStringLiteral("糖尿病护理"), ward, QStringLiteral("TNBHL"), "2", shown),
                      "2")
                << c.what;
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, -1) << c.what;
            refused = e.Description;
        }
        EXPECT_EQ(refused, QString::fromUtf8(c.refusal)) << c.what;
        EXPECT_FALSE(store->inTransaction()) << c.what;
        // A refused rename must leave the row as the other workstation left it; a stored one holds
        // the new name and code.
        EXPECT_EQ(stored(), *c.refusal ? before : QStringLiteral("糖尿病护理|TNBHL")) << c.what;
    }
}

}  // namespace
