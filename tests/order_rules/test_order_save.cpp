#include "support/DemoStoreTest.h"

#include "order_rules/OrderChecks.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderSave.h"
#include "order_rules/StoredFields.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "servers/OrdersRule.h"
#include "servers/OrdersVC.h"
#include "support/Utf8.h"

#include <functional>

namespace {

ChargeLine chargeLine(const char* classCode, const char* code, const char* name,
                      const char* quantity, const char* price)
{
    ChargeLine l;
    l[CostClassCode] = u8(classCode);
    l[CostItemCode] = u8(code);
    l[CostItemName] = u8(name);
    l[CostItemSpec] = "-";
    l[CostUnits] = u8("次");
    l[CostQuantity] = u8(quantity);
    l[CostPrice] = u8(price);
    return l;
}

class OrderSave : public DemoStoreTest
{
protected:
    OrderDraft draft;
    CheckedOrder checked;

    void SetUp() override
    {
        DemoStoreTest::SetUp();
        draft.patientId = Demo::PatientInsured + "  ";
        draft.visitId = 1;
        draft.typeIndex = OrderLongTerm;
        draft.orderClass = u8("护理");
        draft.itemCode = " H001 ";
        draft.orderText = u8("一级护理");
        draft.performByName = u8("内科一");
        draft.performByCode = Demo::Dept1;
        draft.enterDoctor = u8("李医生");
        draft.startTimeText = "2024-03-05 09:30";
        draft.stopTimeText = StopTimeNone;
        draft.frequency = "qd";
        draft.freq = FrequencyValues{1, 1, u8("日")};
        draft.durationText = "2.5";
        draft.billingIndex = BillingNormal;
        draft.lines = {chargeLine("E", "T0001", "护理费", "1", "12.5"),
                       chargeLine("M", "C0001", "棉签", "2.00", "0.4")};
        ASSERT_FALSE(checkOrder(draft, OrderCheckRules::of(OrderEditor::Order), checked));
    }

    std::optional<StoredOrderNumbers> save(const EnterOrderTarget& target, bool selfPaid = false)
    {
        OrdersRule rule;
        return enterOrder(rule, enterOrderArguments(draft, checked, target), selfPaid);
    }

    qint64 orderCount()
    {
        return scalar("select count(*) from ordadm.dbo.orders where patient_id = ?",
                      {Demo::PatientInsured})
            .toLongLong();
    }
};

TEST_F(OrderSave, StoredOrderAndItsLinesReadBack)
{
    const auto stored = save({Demo::Dept1, 0, 0});
    ASSERT_TRUE(stored.has_value());
    Recordset order = store->execute(
        "select order_class, order_code, order_text, duration, billing_attr, ordered_by,"
        " performed_by, freq_interval_units, XZYY from ordadm.dbo.orders"
        " where patient_id = ? and visit_id = 1 and order_no = ? and order_sub_no = ?",
        {Demo::PatientInsured, stored->orderNo, stored->orderSubNo});
    ASSERT_FALSE(order.Eof());
    EXPECT_EQ(order["order_class"].toString(), u8("护理"));
    EXPECT_EQ(order["order_code"].toString(), "H001");
    EXPECT_EQ(order["duration"].toInt(), 2);  // 2.5 to the even neighbour
    EXPECT_EQ(order["billing_attr"].toInt(), 1);
    EXPECT_EQ(order["ordered_by"].toString(), Demo::Dept1);
    EXPECT_EQ(order["performed_by"].toString(), Demo::Dept1);
    EXPECT_NE(order["XZYY"].toInt(), 1);

    Recordset lines = store->execute(
        "select item_class, item_code, amount, price from ordadm.dbo.order_costs"
        " where patient_id = ? and order_no = ? order by item_no",
        {Demo::PatientInsured, stored->orderNo});
    ASSERT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(lines["item_code"].toString(), "T0001");
    EXPECT_EQ(lines.Fields("price").Cur(), Currency::fromString("12.5"));
    lines.MoveNext();
    EXPECT_EQ(lines["item_class"].toString(), "M");
    EXPECT_DOUBLE_EQ(lines.Fields("amount").Dbl(), 2);
}

TEST_F(OrderSave, SubOrderAndChangeUseTheNumbersGiven)
{
    const auto main = save({Demo::Dept1, 0, 0});
    ASSERT_TRUE(main.has_value());
    const auto sub = save({Demo::Dept1, main->orderNo, 0});
    ASSERT_TRUE(sub.has_value());
    EXPECT_EQ(sub->orderNo, main->orderNo);
    EXPECT_EQ(sub->orderSubNo, 2);

    draft.orderText = u8("二级护理");
    const auto changed = save({Demo::Dept1, sub->orderNo, sub->orderSubNo});
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(scalar("select order_text from ordadm.dbo.orders where patient_id = ?"
                     " and order_no = ? and order_sub_no = 2",
                     {Demo::PatientInsured, main->orderNo})
                  .toString(),
              u8("二级护理"));
}

TEST_F(OrderSave, SelfPaidMarkGoesWithTheOrderOrNothingIsStored)
{
    const auto stored = save({Demo::Dept1, 0, 0}, true);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(scalar("select XZYY from ordadm.dbo.orders where patient_id = ? and order_no = ?",
                     {Demo::PatientInsured, stored->orderNo})
                  .toInt(),
              1);

    const qint64 before = orderCount();
    ServerTestHooks::setNotCreatable("Tarvello.SQLExcute", true);
    EXPECT_THROW(save({Demo::Dept1, 0, 0}, true), AppError);
    EXPECT_EQ(orderCount(), before);
}

TEST_F(OrderSave, NumbersPastTheServersRangeAreRefusedNotWrapped)
{
    const qint64 before = orderCount();
    struct Case {
        const char* what;
        std::function<void(OrderDraft&, EnterOrderTarget&)> set;
    } cases[] = {
        {"order number", [](OrderDraft&, EnterOrderTarget& t) { t.orderNo = 32768; }},
        {"sub-number", [](OrderDraft&, EnterOrderTarget& t) { t.orderSubNo = 40000; }},
        {"visit", [](OrderDraft& d, EnterOrderTarget&) { d.visitId = 70000; }},
        {"duration", [](OrderDraft& d, EnterOrderTarget&) { d.durationText = "99999"; }},
        {"counter", [](OrderDraft& d, EnterOrderTarget&) { d.freq.counter = 65537; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderDraft d = draft;
        EnterOrderTarget target{Demo::Dept1, 0, 0};
        c.set(d, target);
        try {
            enterOrderArguments(d, checked, target);
            ADD_FAILURE();
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, ErrNo::Overflow);
        }
    }
    EXPECT_EQ(orderCount(), before);
}

TEST_F(OrderSave, ArgumentsFromTheDraft)
{
    draft.lines.clear();
    draft.typeIndex = OrderTemporary;
    draft.billingIndex = BillingNone;
    draft.dosePerUnit = 250;
    const EnterOrderArguments a = enterOrderArguments(draft, checked, {" 0301 ", 5, 0});
    EXPECT_EQ(a.patientId, Demo::PatientInsured);
    EXPECT_EQ(a.orderType, "1");
    EXPECT_EQ(a.itemCode, "H001");
    EXPECT_EQ(a.billingAttr, 3);
    EXPECT_FALSE(a.hasCosts);
    EXPECT_FALSE(a.costs.isAllocated());
    EXPECT_EQ(a.orderedBy, "0301");
    EXPECT_EQ(a.orderNo, 5);
    EXPECT_EQ(a.startTime, a.enterTime);
    EXPECT_EQ(a.dosePerUnit, 250);
    draft.durationText.clear();
    EXPECT_EQ(enterOrderArguments(draft, checked, {}).duration, 0);
}

// The order data server's rows as the order list hands them over.
Recordset storedOrder(const QVariant& dosage, const QVariant& route, int duration)
{
    return Recordset({"OrdSubNo", "ordNo", "ordcls", "StartDate", "Doctor", "OrdbyDept",
                      "OrdStateS", "RepIn", "StopDoctor", "stopDate", "nurse", "perbydept",
                      "OrdTxt", "OrdCode", "FreqDetail", "BillingAttr", "Dosage", "DosageUnits",
                      "AdmStr", "Duration", "DuraUnits", "Frequency", "freqCounter",
                      "FreqInteval", "FreqIntUnits", "PerfSch", "DosePerUnit"},
                     {{2, 5, QStringLiteral("药品"), QDateTime(QDate(2024, 3, 5), QTime(8, 0)),
                       QStringLiteral("李医生"), Demo::Dept1, 3, 0, QStringLiteral("张医生"),
                       QDateTime(QDate(2024, 3, 6), QTime(8, 0)), QStringLiteral("王护士"),
                       Demo::WestPharmacy, QStringLiteral("氯化钠"), "Y0003", QString(), 2,
                       dosage, " ml ", route, duration, QVariant(), "biw", 2, 1,
                       QStringLiteral("周"), "8", 250}});
}

Recordset storedCosts()
{
    return Recordset({"ItemClass", "ItemName", "ItemSpec", "ItemUnit", "Amount", "ItemCode",
                      "Price"},
                     {{"E", QStringLiteral("护理费"), "-", QStringLiteral("次"), 4, "T0001",
                       12.5}});
}

TEST_F(OrderSave, LoadedOrderFillsEveryFieldOrLeavesItEmpty)
{
    Recordset costs = storedCosts();
    const OrderDraft full = storedOrderDraft(storedOrder(0.5, QStringLiteral("口服"), 3), costs);
    EXPECT_TRUE(full.subOrder);
    EXPECT_EQ(full.orderNo, 5);
    EXPECT_EQ(full.orderSubNo, 2);
    EXPECT_EQ(full.stopDoctor, u8("张医生"));
    EXPECT_EQ(full.stopTimeText, "2024-03-06 08:00");
    EXPECT_EQ(full.billingIndex, BillingSelfBrought);
    EXPECT_TRUE(full.selfBrought);
    EXPECT_EQ(full.dosageText, "0.5");
    EXPECT_EQ(full.dosageUnit, "ml");
    EXPECT_EQ(full.administration, u8("口服"));
    EXPECT_EQ(full.durationText, "3");
    EXPECT_EQ(full.performByCode, Demo::WestPharmacy);
    EXPECT_EQ(full.dosePerUnit, 250);
    ASSERT_EQ(full.lines.size(), 1u);
    EXPECT_EQ(full.lines[0][CostClassCode], "E");
    EXPECT_EQ(full.lines[0][CostPrice], "12.5");

    // An order without dose, route or duration shows none: nothing of the
    // order shown before it survives.
    Recordset none = storedCosts();
    const OrderDraft empty = storedOrderDraft(storedOrder(0, QString(" "), 0), none);
    EXPECT_TRUE(empty.dosageText.isEmpty());
    EXPECT_TRUE(empty.administration.isEmpty());
    EXPECT_EQ(empty.durationText, "0");
    EXPECT_TRUE(empty.durationUnits.isEmpty());
}

TEST_F(OrderSave, LoadedWeeklyOrderKeepsItsQuantityWhenSavedAgain)
{
    Recordset costs = storedCosts();
    OrderDraft d = storedOrderDraft(storedOrder(0.5, QStringLiteral("口服"), 3), costs);
    EXPECT_EQ(d.lines[0][CostBaseQuantity], "4");
    scaleToDay(d.lines, 0, d.freq, dailyScalingRule(OrderEditor::Order));
    EXPECT_EQ(d.lines[0][CostQuantity], "4");
}

// Two workstations open the same new order; what the second one saves must
// not silently replace what the first stored in between.
TEST_F(OrderSave, AChangeIsWrittenOnlyOverTheOrderAsItWasLoaded)
{
    struct Case {
        const char* what;
        std::function<void(qint32 orderNo)> elsewhere;
        bool refused;
        bool removed;
    };
    const Case cases[] = {
        {"nothing happened elsewhere", [](qint32) {}, false, false},
        {"the text changed elsewhere",
         [this](qint32 no) {
             draft.orderText = u8("特级护理");
             ASSERT_TRUE(save({Demo::Dept1, no, 1}));
         },
         true, false},
        {"only a charge line's quantity changed elsewhere",
         [this](qint32 no) {
             draft.lines[1][CostQuantity] = "3";
             ASSERT_TRUE(save({Demo::Dept1, no, 1}));
         },
         true, false},
        {"saved elsewhere unchanged",
         [this](qint32 no) { ASSERT_TRUE(save({Demo::Dept1, no, 1})); }, false,
         false},
        {"verified elsewhere",
         [](qint32 no) {
             OrdersRule().VerifyOrdersOne(Demo::PatientInsured, 1, qint16(no), u8("王护士"));
         },
         true, false},
        {"deleted elsewhere",
         [](qint32 no) { OrdersRule().DeleteOrder(Demo::PatientInsured, 1, qint16(no), 1); },
         true, true},
    };
    const OrderDraft original = draft;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draft = original;
        const auto stored = save({Demo::Dept1, 0, 0});
        ASSERT_TRUE(stored.has_value());
        const auto loaded = readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);
        ASSERT_TRUE(loaded.has_value());
        c.elsewhere(stored->orderNo);
        const auto before = readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);

        draft = original;
        draft.orderText = u8("二级护理");
        OrdersRule rule;
        const auto args = enterOrderArguments(draft, checked, {Demo::Dept1, stored->orderNo, 1});
        if (!c.refused) {
            EXPECT_TRUE(enterOrder(rule, args, false, &*loaded).has_value());
            EXPECT_EQ(scalar("select order_text from ordadm.dbo.orders where patient_id = ?"
                             " and order_no = ?",
                             {Demo::PatientInsured, stored->orderNo})
                          .toString(),
                      u8("二级护理"));
            continue;
        }
        try {
            enterOrder(rule, args, false, &*loaded);
            ADD_FAILURE() << "the save went through";
        } catch (const OrderChangedElsewhere& e) {
            EXPECT_EQ(e.removed, c.removed);
            EXPECT_EQ(e.Description, orderChangedElsewhereMessage(c.removed));
        }
        // Nothing of the refused save was written, its charge lines included.
        EXPECT_EQ(readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1), before);
    }
}

// The stamp sees every stored field of the order and of its charge lines,
// and a re-read of unchanged rows gives the same stamp.
TEST_F(OrderSave, LoadedOrderCarriesTheStampOfItsRows)
{
    const auto stored = save({Demo::Dept1, 0, 0});
    ASSERT_TRUE(stored.has_value());
    OrdersVC orders;
    OrderCostsVc costs;
    Recordset order = orders.FindR(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);
    Recordset lines = costs.FindR(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);
    const OrderDraft loaded = storedOrderDraft(order, lines);
    EXPECT_EQ(loaded.lines.size(), 2u);
    EXPECT_EQ(loaded.loadedFrom,
              readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1));

    store->execute("update ordadm.dbo.order_costs set price = 0.5 where patient_id = ?"
                   " and order_no = ? and item_no = 2",
                   {Demo::PatientInsured, stored->orderNo});
    EXPECT_NE(loaded.loadedFrom,
              readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1));
}

}  // namespace
