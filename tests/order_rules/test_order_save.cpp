/*
 * Tests order saving against a demo store. A draft is checked with checkOrder, turned into
 * EnterOrderArguments by enterOrderArguments, stored through enterOrder with an OrdersRule, and
 * read back by SQL. The fixture's SetUp builds one valid nursing draft and its CheckedOrder, which
 * most tests reuse. Several tests also cover the reverse path: storedOrderDraft turns the server's
 * order and cost recordsets into a draft carrying a stamp of those rows. enterOrder and
 * enterTemplateOrder compare that stamp before writing and throw OrderChangedElsewhere when the
 * stored rows differ. The tests also cover numbers past the server's range and template-import
 * notes.
 */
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
#include <map>

namespace {

// Builds a charge line with spec "-" and unit 次 and the given class, code, name, quantity and
// price. Cases that need another spec or unit overwrite them afterwards.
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

    // The patient id gets trailing spaces and the item code spaces on both sides, so every save
    // also tests trimming. The stop time is set to StopTimeNone.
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
        // checkOrder returns a failure only when the draft breaks a rule. The assertion stops the
        // test if the fixture draft itself is invalid, and checked then holds what
        // enterOrderArguments needs.
        ASSERT_FALSE(checkOrder(draft, OrderCheckRules::of(OrderEditor::Order), checked));
    }

    // Each call uses a fresh OrdersRule. Target order and sub-numbers of 0 ask for a new order. An
    // order number with sub-number 0 asks for a new sub-order, and both numbers ask for a change
    // in place.
    std::optional<StoredOrderNumbers> save(const EnterOrderTarget& target, bool selfPaid = false)
    {
        OrdersRule rule;
        return enterOrder(rule, enterOrderArguments(draft, checked, target), selfPaid);
    }

    qint64 orderCount()
    {
        // Counts by the trimmed patient id, which is how the save stores it.
        return scalar("select count(*) from ordadm.dbo.orders where patient_id = ?",
                      {Demo::PatientInsured})
            .toLongLong();
    }
};

// A stored row as column -> text, with the column names in lower case; Null
// is "NULL", times to the second, numbers in their shortest form.
using StoredRow = std::map<QString, QString>;

// Turns the current record into text. Null is tested first, so a null date or number shows as
// "NULL". Doubles are printed with up to 15 significant digits, so 12.5 gives "12.5" and 2.0 gives
// "2".
StoredRow storedRow(const Recordset& rs)
{
    StoredRow row;
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const QVariant& v = rs.Fields(i).Value();
        QString text;
        if (!v.isValid() || v.isNull())
            text = "NULL";
        else if (v.typeId() == QMetaType::QDateTime)
            text = v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
        else if (v.typeId() == QMetaType::Double)
            text = QString::number(v.toDouble(), 'g', 15);
        else if (v.typeId() == qMetaTypeId<Currency>())
            text = v.value<Currency>().toString();
        else
            text = v.toString();
        // Keys are lower-cased so that a column's letter case in the store does not matter for the
        // comparison.
        row[rs.FieldName(i).toLower()] = text;
    }
    return row;
}

// Every column of the stored row is compared, so a column the table gains
// must be given its expected value here too.
void expectRow(const StoredRow& got, const StoredRow& want, const QString& where)
{
    // First pass: each expected column must exist and hold its text. A missing column reads as
    // "<no such column>" in the failure.
    for (const auto& [column, value] : want) {
        const auto it = got.find(column);
        EXPECT_EQ((it == got.end() ? QString("<no such column>") : it->second).toStdString(),
                  value.toStdString())
            << where.toStdString() << " " << column.toStdString();
    }
    // Second pass: any stored column the expectation does not name is a failure of its own.
    for (const auto& [column, value] : got) {
        if (!want.count(column))
            ADD_FAILURE() << where.toStdString() << ": column " << column.toStdString()
                          << " (" << value.toStdString() << ") is not checked";
    }
}

// What the save writes into a new order beside the content the nurse gave.
StoredRow newOrderState(const QString& patientId, int orderNo)
{
    // A new order has sub-number 1 and status 1, no nurse or stop entries, zero total costs, and
    // xzyy 0 when it is not saved as self-paid. The stop time reads back as the zero time shown
    // here, not as the draft's StopTimeNone text.
    return {{"patient_id", patientId}, {"visit_id", "1"}, {"order_no", QString::number(orderNo)},
            {"order_sub_no", "1"}, {"order_status", "1"}, {"stop_time", "1899-12-30 00:00:00"},
            {"nurse", ""}, {"stop_doctor", ""}, {"stop_nurse", ""}, {"total_costs", "0"},
            {"app_no", ""}, {"xzyy", "0"}, {"up_time", "NULL"}};
}

// Runs both columns and values through u8, so the Chinese literals match the stored text, and
// lower-cases each column name as storedRow does.
StoredRow cells(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    StoredRow row;
    for (const auto& [column, value] : pairs)
        row[u8(column).toLower()] = u8(value);
    return row;
}

// Orders of several frequencies, each with a different text in every text
// field, so that a value stored in another field's column, or a count
// stored as an interval, shows as a wrong cell.
TEST_F(OrderSave, EveryStoredColumnReadsBackAsSaved)
{
    struct Case {
        const char* what;
        const char* orderedBy;
        std::function<void(OrderDraft&)> fill;
        StoredRow order;                // the content columns
        std::vector<StoredRow> lines;   // item_no onwards
    };
    // Each case fills the content and names its expected ordered_by. In the first case, spaces
    // around the item code and after the order text must be trimmed away when stored.
    const Case cases[] = {
        {"twice a day, a drug with its route line", "0301",
         [](OrderDraft& d) {
             d.typeIndex = OrderLongTerm;
             d.orderClass = u8("药品");
             d.itemCode = " Y0003 ";
             d.orderText = u8("0.9%氯化钠注射液 250ml ");
             d.dosageText = "0.5";
             d.dosageUnit = "g";
             d.administration = u8("静脉滴注");
             d.frequency = "bid";
             d.freq = FrequencyValues{2, 1, u8("日")};
             d.performSchedule = "08-16";
             d.doctorNote = u8("饭后半小时");
             d.enterDoctor = u8("李医生");
             d.startTimeText = "2024-03-05 09:30";
             d.durationText = "3";
             d.durationUnits = u8("周");
             d.performByName = u8("西药房");
             d.performByCode = Demo::WestPharmacy;
             d.billingIndex = BillingNormal;
             d.dosePerUnit = 250;
             d.lines = {chargeLine("A", "Y0003", "0.9%氯化钠注射液", "2", "3.5"),
                        chargeLine("E", "E0001", "静脉输液", "2", "5")};
             d.lines[0][CostItemSpec] = "250ml";
             d.lines[0][CostUnits] = u8("瓶");
         },
         cells({{"repeat_indicator", "0"}, {"order_class", "药品"}, {"order_code", "Y0003"},
                {"order_text", "0.9%氯化钠注射液 250ml"}, {"dosage", "0.5"}, {"dosage_unit", "g"},
                {"administration", "静脉滴注"}, {"start_time", "2024-03-05 09:30:00"},
                {"frequency", "bid"}, {"duration", "3"}, {"duration_units", "周"},
                {"freq_counter", "2"}, {"freq_interval", "1"}, {"freq_interval_units", "日"},
                {"freq_detail", "饭后半小时"}, {"perform_schedule", "08-16"}, {"doctor", "李医生"},
                {"enter_date_time", "2024-03-05 09:30:00"}, {"billing_attr", "1"},
                {"ordered_by", "0301"}, {"performed_by", "1101"}, {"dose_per_unit", "250"}}),
         {cells({{"item_no", "1"}, {"item_class", "A"}, {"item_code", "Y0003"},
                 {"item_name", "0.9%氯化钠注射液"}, {"item_spec", "250ml"}, {"item_unit", "瓶"},
                 {"amount", "2"}, {"price", "3.5"}, {"charge_flag", "0"}}),
          cells({{"item_no", "2"}, {"item_class", "E"}, {"item_code", "E0001"},
                 {"item_name", "静脉输液"}, {"item_spec", "-"}, {"item_unit", "次"},
                 {"amount", "2"}, {"price", "5"}, {"charge_flag", "0"}})}},
        {"once every two days, nursing without dose or route", "0302",
         [](OrderDraft& d) {
             d.typeIndex = OrderLongTerm;
             d.orderClass = u8("护理");
             d.itemCode = "H0002";
             d.orderText = u8("一级护理");
             d.frequency = "qod";
             d.freq = FrequencyValues{1, 2, u8("日")};
             d.performSchedule = "09";
             d.doctorNote = u8("隔日翻身");
             d.enterDoctor = u8("王芳");
             d.startTimeText = "2024-03-06 10:15";
             // This duration of 2.5 reads back as 2, and the line quantity "1.00" reads back as
             // amount 1.
             d.durationText = "2.5";
             d.performByName = u8("内科一");
             d.performByCode = Demo::Dept1;
             d.billingIndex = BillingNormal;
             d.lines = {chargeLine("H", "H0002", "一级护理", "1.00", "20")};
         },
         cells({{"repeat_indicator", "0"}, {"order_class", "护理"}, {"order_code", "H0002"},
                {"order_text", "一级护理"}, {"dosage", "0"}, {"dosage_unit", ""},
                {"administration", ""}, {"start_time", "2024-03-06 10:15:00"},
                {"frequency", "qod"}, {"duration", "2"}, {"duration_units", ""},
                {"freq_counter", "1"}, {"freq_interval", "2"}, {"freq_interval_units", "日"},
                {"freq_detail", "隔日翻身"}, {"perform_schedule", "09"}, {"doctor", "王芳"},
                {"enter_date_time", "2024-03-06 10:15:00"}, {"billing_attr", "1"},
                {"ordered_by", "0302"}, {"performed_by", "0301"}, {"dose_per_unit", "0"}}),
         {cells({{"item_no", "1"}, {"item_class", "H"}, {"item_code", "H0002"},
                 {"item_name", "一级护理"}, {"item_spec", "-"}, {"item_unit", "次"},
                 {"amount", "1"}, {"price", "20"}, {"charge_flag", "0"}})}},
        {"every six hours, the patient's own drug", "0301",
         [](OrderDraft& d) {
             d.typeIndex = OrderLongTerm;
             d.orderClass = u8("药品");
             // The self-brought drug has no performing department and no lines. It reads back with
             // billing_attr 2, an empty performed_by and no cost rows.
             d.selfBrought = true;
             d.itemCode = "Y0002";
             d.orderText = u8("头孢曲松钠 1g");
             d.dosageText = "1.25";
             d.dosageUnit = "mg";
             d.administration = u8("静脉注射");
             d.frequency = "q6h";
             d.freq = FrequencyValues{1, 6, u8("小时")};
             d.performSchedule = "00-06-12-18";
             d.doctorNote = u8("皮试阴性后用");
             d.enterDoctor = u8("张建国");
             d.startTimeText = "2024-03-07 00:00";
             d.durationText = "7";
             d.durationUnits = u8("日");
             d.billingIndex = BillingSelfBrought;
             d.dosePerUnit = 1000;
         },
         cells({{"repeat_indicator", "0"}, {"order_class", "药品"}, {"order_code", "Y0002"},
                {"order_text", "头孢曲松钠 1g"}, {"dosage", "1.25"}, {"dosage_unit", "mg"},
                {"administration", "静脉注射"}, {"start_time", "2024-03-07 00:00:00"},
                {"frequency", "q6h"}, {"duration", "7"}, {"duration_units", "日"},
                {"freq_counter", "1"}, {"freq_interval", "6"}, {"freq_interval_units", "小时"},
                {"freq_detail", "皮试阴性后用"}, {"perform_schedule", "00-06-12-18"},
                {"doctor", "张建国"}, {"enter_date_time", "2024-03-07 00:00:00"},
                {"billing_attr", "2"}, {"ordered_by", "0301"}, {"performed_by", ""},
                {"dose_per_unit", "1000"}}),
         {}},
        {"twice a week, a treatment not billed", "0301",
         [](OrderDraft& d) {
             d.typeIndex = OrderLongTerm;
             d.orderClass = u8("处置");
             d.itemCode = "E0004";
             d.orderText = u8("雾化吸入治疗");
             d.frequency = "biw";
             d.freq = FrequencyValues{2, 1, u8("周")};
             d.performSchedule = u8("周一周四");
             d.doctorNote = u8("痰多时加做");
             d.enterDoctor = u8("赵强");
             d.startTimeText = "2024-03-08 14:00";
             d.durationText = "4";
             d.durationUnits = u8("月");
             d.performByName = u8("内科二");
             d.performByCode = Demo::Dept2;
             // Billing none is stored as billing_attr 3, and no cost rows are written.
             d.billingIndex = BillingNone;
         },
         cells({{"repeat_indicator", "0"}, {"order_class", "处置"}, {"order_code", "E0004"},
                {"order_text", "雾化吸入治疗"}, {"dosage", "0"}, {"dosage_unit", ""},
                {"administration", ""}, {"start_time", "2024-03-08 14:00:00"},
                {"frequency", "biw"}, {"duration", "4"}, {"duration_units", "月"},
                {"freq_counter", "2"}, {"freq_interval", "1"}, {"freq_interval_units", "周"},
                {"freq_detail", "痰多时加做"}, {"perform_schedule", "周一周四"}, {"doctor", "赵强"},
                {"enter_date_time", "2024-03-08 14:00:00"}, {"billing_attr", "3"},
                {"ordered_by", "0301"}, {"performed_by", "0302"}, {"dose_per_unit", "0"}}),
         {}},
        {"once, a temporary examination", "0301",
         [](OrderDraft& d) {
             // A temporary order is stored with repeat_indicator 1. Without duration or schedule
             // text it reads back with duration 0 and an empty schedule.
             d.typeIndex = OrderTemporary;
             d.orderClass = u8("检查");
             d.itemCode = "D0001";
             d.orderText = u8("胸部正位片");
             d.frequency = "st";
             d.freq = FrequencyValues{1, 1, u8("日")};
             d.doctorNote = u8("推床前往");
             d.enterDoctor = u8("李明");
             d.startTimeText = "2024-03-09 08:05";
             d.performByName = u8("放射科");
             d.performByCode = Demo::RadiologyDept;
             d.billingIndex = BillingNormal;
             d.lines = {chargeLine("D", "D0001", "胸部正位片", "1", "45")};
         },
         cells({{"repeat_indicator", "1"}, {"order_class", "检查"}, {"order_code", "D0001"},
                {"order_text", "胸部正位片"}, {"dosage", "0"}, {"dosage_unit", ""},
                {"administration", ""}, {"start_time", "2024-03-09 08:05:00"},
                {"frequency", "st"}, {"duration", "0"}, {"duration_units", ""},
                {"freq_counter", "1"}, {"freq_interval", "1"}, {"freq_interval_units", "日"},
                {"freq_detail", "推床前往"}, {"perform_schedule", ""}, {"doctor", "李明"},
                {"enter_date_time", "2024-03-09 08:05:00"}, {"billing_attr", "1"},
                {"ordered_by", "0301"}, {"performed_by", "1202"}, {"dose_per_unit", "0"}}),
         {cells({{"item_no", "1"}, {"item_class", "D"}, {"item_code", "D0001"},
                 {"item_name", "胸部正位片"}, {"item_spec", "-"}, {"item_unit", "次"},
                 {"amount", "1"}, {"price", "45"}, {"charge_flag", "0"}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderDraft d;
        // Each case starts from an empty draft with the padded patient id, so no field leaks from
        // the fixture draft.
        d.patientId = Demo::PatientInsured + "  ";
        d.visitId = 1;
        d.stopTimeText = StopTimeNone;
        c.fill(d);
        CheckedOrder checkedOrder;
        const auto failure = checkOrder(d, OrderCheckRules::of(OrderEditor::Order), checkedOrder);
        ASSERT_FALSE(failure) << failure->message.toStdString();
        OrdersRule rule;
        // A target order and sub-number of 0 make this a new order, filed under the case's
        // ordering department.
        const auto stored =
            enterOrder(rule, enterOrderArguments(d, checkedOrder, {u8(c.orderedBy), 0, 0}));
        ASSERT_TRUE(stored.has_value());

        // Rows are looked up under the trimmed patient id and the numbers the save returned.
        const QVariantList key{Demo::PatientInsured, stored->orderNo, stored->orderSubNo};
        Recordset order = store->execute("select * from ordadm.dbo.orders where patient_id = ?"
                                         " and visit_id = 1 and order_no = ? and order_sub_no = ?",
                                         key);
        ASSERT_EQ(order.RecordCount(), 1);
        StoredRow want = newOrderState(Demo::PatientInsured, stored->orderNo);
        // std::map::insert keeps keys already present. A content column that repeats a
        // newOrderState column would be ignored rather than checked.
        want.insert(c.order.begin(), c.order.end());
        expectRow(storedRow(order), want, "order");

        Recordset lines = store->execute("select * from ordadm.dbo.order_costs where patient_id = ?"
                                         " and visit_id = 1 and order_no = ? and order_sub_no = ?"
                                         " order by item_no",
                                         key);
        // The row count is asserted first, so the loop below never steps past the last record.
        ASSERT_EQ(lines.RecordCount(), int(c.lines.size()));
        for (const StoredRow& line : c.lines) {
            StoredRow wantLine{{"patient_id", Demo::PatientInsured}, {"visit_id", "1"},
                               {"order_no", QString::number(stored->orderNo)},
                               {"order_sub_no", "1"}};
            wantLine.insert(line.begin(), line.end());
            // storedRow reads the current record. The query orders rows by item_no, so they line
            // up with the case's lines, and MoveNext advances once per expected line.
            expectRow(storedRow(lines), wantLine, "line " + line.at("item_no"));
            lines.MoveNext();
        }
    }
}

TEST_F(OrderSave, SubOrderAndChangeUseTheNumbersGiven)
{
    // A new order is saved first. Targeting its number with sub-number 0 adds the next sub-number,
    // 2.
    const auto main = save({Demo::Dept1, 0, 0});
    ASSERT_TRUE(main.has_value());
    const auto sub = save({Demo::Dept1, main->orderNo, 0});
    ASSERT_TRUE(sub.has_value());
    EXPECT_EQ(sub->orderNo, main->orderNo);
    EXPECT_EQ(sub->orderSubNo, 2);

    draft.orderText = u8("二级护理");
    // With both numbers given, the save rewrites that sub-order instead of adding another row.
    const auto changed = save({Demo::Dept1, sub->orderNo, sub->orderSubNo});
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(scalar("select order_text from ordadm.dbo.orders where patient_id = ?"
                     " and order_no = ? and order_sub_no = 2",
                     {Demo::PatientInsured, main->orderNo})
                  .toString(),
              u8("二级护理"));
}

// The note of a template import follows its order: a number handed out
// again (the imported order deleted since) carries no note of the order that
// had it, while an imported order changed later is still the imported one.
TEST_F(OrderSave, ANewOrderTakesNoNoteOfAnImportedOrderThatHadItsNumber)
{
    // Writes a template-import note for the given new order and sub-number.
    const auto note = [this](int orderNo, int subNo) {
        store->execute(QStringLiteral("insert into ordadm.template_imports (patient_id, visit_id, new_order_no,"
                                      " new_order_sub_no, MisOrdTempNo, order_no, order_sub_no, import_time)"
                                      " values (?, 1, ?, ?, '1', 1, 1, '2024-03-01 09:00:00')"),
                       {Demo::PatientInsured, orderNo, subNo});
    };
    const auto notes = [this] {
        QStringList out;
        Recordset rs = store->execute(QStringLiteral("select new_order_no, new_order_sub_no from"
                                                     " ordadm.template_imports where patient_id = ?"
                                                     " order by new_order_no, new_order_sub_no"),
                                      {Demo::PatientInsured});
        for (; !rs.Eof(); rs.MoveNext())
            out << QStringLiteral("%1/%2").arg(rs.Fields(0).Lng()).arg(rs.Fields(1).Lng());
        return out;
    };
    // The number the next new order is expected to take: one more than the patient's highest order
    // number. The assertion after the save confirms it.
    const int next = scalar("select max(order_no) from ordadm.dbo.orders where patient_id = ?",
                            {Demo::PatientInsured})
                         .toInt()
                     + 1;
    // Notes are left for next/1 and next/2, and for next+1/1, before any of these orders exist.
    note(next, 1);
    note(next, 2);
    note(next + 1, 1);

    const auto main = save({Demo::Dept1, 0, 0});
    ASSERT_TRUE(main.has_value());
    ASSERT_EQ(main->orderNo, next);
    // Saving the new order next/1 removes only its own stale note. The notes for next/2 and
    // next+1/1 remain.
    EXPECT_EQ(notes(), QStringList({QStringLiteral("%1/2").arg(next), QStringLiteral("%1/1").arg(next + 1)}));

    note(next, 1);  // imported, then changed by the nurse: still the imported order
    // A change to next/1 keeps the note just written for it.
    ASSERT_TRUE(save({Demo::Dept1, next, 1}).has_value());
    EXPECT_EQ(notes().first(), QStringLiteral("%1/1").arg(next));

    const auto sub = save({Demo::Dept1, next, 0});
    ASSERT_TRUE(sub.has_value());
    ASSERT_EQ(sub->orderSubNo, 2);
    // The new sub-order next/2 drops the stale next/2 note, while next/1 keeps its note.
    EXPECT_EQ(notes(), QStringList({QStringLiteral("%1/1").arg(next), QStringLiteral("%1/1").arg(next + 1)}));
}

TEST_F(OrderSave, SelfPaidMarkGoesWithTheOrderOrNothingIsStored)
{
    const auto stored = save({Demo::Dept1, 0, 0}, true);
    ASSERT_TRUE(stored.has_value());
    // Saved as self-paid, the order reads back with XZYY set to 1.
    EXPECT_EQ(scalar("select XZYY from ordadm.dbo.orders where patient_id = ? and order_no = ?",
                     {Demo::PatientInsured, stored->orderNo})
                  .toInt(),
              1);

    const qint64 before = orderCount();
    // The test hook makes that server component impossible to create, so the self-paid save must
    // fail. The count shows the order row was not stored without the mark.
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
            // The overflow is raised while the arguments are built, so no case reaches the store.
            // The unchanged count at the end confirms it.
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
    // The target's department is given padded, and order number 5 with sub-number 0 is passed
    // straight through.
    const EnterOrderArguments a = enterOrderArguments(draft, checked, {" 0301 ", 5, 0});
    EXPECT_EQ(a.patientId, Demo::PatientInsured);
    // A temporary order is sent as type "1", and billing none as attribute 3, matching the stored
    // values in the column test.
    EXPECT_EQ(a.orderType, "1");
    EXPECT_EQ(a.itemCode, "H001");
    EXPECT_EQ(a.billingAttr, 3);
    EXPECT_FALSE(a.hasCosts);
    // Without lines there are no costs, and the cost array is not allocated at all.
    EXPECT_FALSE(a.costs.isAllocated());
    EXPECT_EQ(a.orderedBy, "0301");
    EXPECT_EQ(a.orderNo, 5);
    EXPECT_EQ(a.startTime, a.enterTime);
    EXPECT_EQ(a.dosePerUnit, 250);
    draft.durationText.clear();
    // An empty duration text becomes 0 instead of failing the overflow check.
    EXPECT_EQ(enterOrderArguments(draft, checked, {}).duration, 0);
}

// The order data server's rows as the order list hands them over.
Recordset storedOrder(const QVariant& dosage, const QVariant& route, int duration)
{
    // Sub-number 2 loads as a sub-order, and BillingAttr 2 loads as self-brought billing. The
    // padded " ml " unit must load trimmed, and the duration unit is null.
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
    // One cost row with amount 4. The weekly test expects this amount to load as the line's base
    // quantity.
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
    // A dose of 0 and a route of one space load as empty fields. A duration of 0 loads as the text
    // "0", and its null unit as empty.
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
    // The stored amount 4 becomes the base quantity. Scaling by day with the biw frequency (2 per
    // 1 周) gives 4 back rather than a per-day figure.
    EXPECT_EQ(d.lines[0][CostBaseQuantity], "4");
    scaleToDay(d.lines, 0, d.freq, dailyScalingRule(OrderEditor::Order));
    EXPECT_EQ(d.lines[0][CostQuantity], "4");
}

// Two workstations open the same new order; what the second one saves must
// not silently replace what the first stored in between.
TEST_F(OrderSave, AChangeIsWrittenOnlyOverTheOrderAsItWasLoaded)
{
    // elsewhere runs between loading and saving the change. refused says whether that save must
    // throw, and removed says whether the row is gone.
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
        // The draft is reset before each case, because the elsewhere lambdas change it and save
        // through it.
        draft = original;
        const auto stored = save({Demo::Dept1, 0, 0});
        ASSERT_TRUE(stored.has_value());
        // The stamp taken right after the first save stands for the order as the second
        // workstation loaded it.
        const auto loaded = readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);
        ASSERT_TRUE(loaded.has_value());
        c.elsewhere(stored->orderNo);
        // The stamp after the elsewhere step. A refused save must leave the rows exactly as they
        // were here.
        const auto before = readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);

        draft = original;
        draft.orderText = u8("二级护理");
        OrdersRule rule;
        const auto args = enterOrderArguments(draft, checked, {Demo::Dept1, stored->orderNo, 1});
        if (!c.refused) {
            // Passing the loaded stamp makes enterOrder compare it with the stored rows before
            // writing.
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
            // The message depends only on whether the order was removed or changed.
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
    // Loads the order and its lines through the server's own finders, as the order list would.
    Recordset order = orders.FindR(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);
    Recordset lines = costs.FindR(Demo::PatientInsured, 1, qint16(stored->orderNo), 1);
    const OrderDraft loaded = storedOrderDraft(order, lines);
    EXPECT_EQ(loaded.lines.size(), 2u);
    EXPECT_EQ(loaded.loadedFrom,
              readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1));

    // Changing only one line's price changes the stamp, so the stamp covers charge-line fields and
    // not only the order row.
    store->execute("update ordadm.dbo.order_costs set price = 0.5 where patient_id = ?"
                   " and order_no = ? and item_no = 2",
                   {Demo::PatientInsured, stored->orderNo});
    EXPECT_NE(loaded.loadedFrom,
              readStoredOrderStamp(Demo::PatientInsured, 1, qint16(stored->orderNo), 1));
}

}  // namespace

// A template order goes into its template as a patient's order goes into
// the patient's orders: read back field by field, a change written only
// over the order as it was loaded.
TEST_F(OrderSave, TemplateOrderReadsBackAsSavedAndChangesOnlyWhatWasLoaded)
{
    // The template number is given padded as " 1 " and is stored and read back as "1". The final
    // false makes this an addition, not a change.
    TemplateOrderTarget target{u8("肺炎常规"), Demo::WardCode, "FYCG", " 1 ", " 0301 ", 0, 0, false};
    const QDateTime now(QDate(2024, 3, 5), QTime(11, 0));
    OrdersRule rule;
    // templateOrderArguments needs the draft, its CheckedOrder and the target. now supplies the
    // time for the template order.
    const auto added = enterTemplateOrder(rule, templateOrderArguments(draft, checked, target, now), target);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->orderNo, 5);  // the demo's template 1 holds orders 1 to 4
    EXPECT_EQ(added->orderSubNo, 1);
    const auto stored = readStoredTemplateOrder("1", 5, 1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->orderText, u8("一级护理"));
    EXPECT_EQ(stored->orderClass, u8("护理"));
    EXPECT_EQ(stored->itemCode, "H001");
    EXPECT_EQ(stored->frequency, "qd");
    EXPECT_EQ(stored->durationText, "2");  // 2.5 to the nearest whole, halves to even
    EXPECT_EQ(stored->performByCode, Demo::Dept1);
    // A template order has no start, doctor or department of its own to show.
    EXPECT_EQ(stored->startTimeText, "");
    EXPECT_EQ(stored->enterDoctor, "");
    ASSERT_EQ(stored->lines.size(), 2u);
    // The quantity "2.00" of the second line reads back as "2".
    EXPECT_EQ(stored->lines[1][CostQuantity], "2");
    // The template row's doctor column holds this fixed value, not the draft's doctor, and its
    // ordered_by holds Demo::Dept1.
    EXPECT_EQ(scalar("select doctor from ordadm.miseOrders where MisOrdTempNo = '1' and order_no = 5").toString(), "mp");
    EXPECT_EQ(scalar("select ordered_by from ordadm.miseOrders where MisOrdTempNo = '1' and order_no = 5").toString(),
              Demo::Dept1);

    // A change: sent with the moment of the save and no department.
    target.change = true;
    target.orderNo = 5;
    target.orderSubNo = 1;
    draft.orderText = u8("二级护理");
    const EnterOrderArguments change = templateOrderArguments(draft, checked, target, now);
    // Both times of the change are now, and the department is sent empty.
    EXPECT_EQ(change.startTime, now);
    EXPECT_EQ(change.enterTime, now);
    EXPECT_EQ(change.orderedBy, "");
    EXPECT_EQ(change.orderNo, 5);
    EXPECT_EQ(change.orderSubNo, 1);

    // Changed elsewhere since it was loaded: refused, nothing written.
    OrderDraft elsewhere = draft;
    elsewhere.orderText = u8("特级护理");
    // This save passes no stamp, so it overwrites the template order unchecked and plays the other
    // workstation.
    ASSERT_TRUE(enterTemplateOrder(rule, templateOrderArguments(elsewhere, checked, target, now), target));
    try {
        // The stamp loaded before the change elsewhere no longer matches, so the change is refused
        // and the other text stays.
        enterTemplateOrder(rule, change, target, &stored->loadedFrom);
        ADD_FAILURE() << "the change went through";
    } catch (const OrderChangedElsewhere& e) {
        EXPECT_FALSE(e.removed);
    }
    EXPECT_EQ(readStoredTemplateOrder("1", 5, 1)->orderText, u8("特级护理"));

    // Over the order as now stored it goes through.
    const auto reloaded = readStoredTemplateOrder("1", 5, 1);
    EXPECT_TRUE(enterTemplateOrder(rule, change, target, &reloaded->loadedFrom).has_value());
    EXPECT_EQ(readStoredTemplateOrder("1", 5, 1)->orderText, u8("二级护理"));

    // Deleted elsewhere: refused as removed.
    rule.MiseOrderTempleDelete("1", 5, 1);
    try {
        enterTemplateOrder(rule, change, target, &reloaded->loadedFrom);
        ADD_FAILURE() << "the change went through";
    } catch (const OrderChangedElsewhere& e) {
        EXPECT_TRUE(e.removed);
    }
    EXPECT_FALSE(readStoredTemplateOrder("1", 5, 1).has_value());
}

// A template deleted on another workstation takes no new order.
TEST_F(OrderSave, TemplateGoneTakesNoOrder)
{
    OrdersRule rule;
    // Deleting with order and sub-number 0 removes template 2 entirely. The entry must then throw,
    // and the count shows no orphan row was written.
    rule.MiseOrderTempleDelete("2", 0, 0);
    const TemplateOrderTarget target{u8("糖尿病常规"), Demo::WardCode, "TNBCG", "2", "", 0, 0, false};
    EXPECT_THROW(enterTemplateOrder(rule, templateOrderArguments(draft, checked, target, QDateTime::currentDateTime()),
                                    target),
                 AppError);
    EXPECT_EQ(scalar("select count(*) from ordadm.miseOrders where MisOrdTempNo = '2'").toInt(), 0);
}
