/*
 * Tests the order-entry rules in OrderRules, which work on an OrderDraft and on field states
 * without any store. They cover how class names map to letters, how the performing department is
 * chosen, and what choosing a class, type or billing does to the draft. They also cover
 * self-brought lines, when a sub-order is allowed and how it copies its main order, and the field
 * states in edit mode. fieldEnabled reads a FieldStates as true or false where a rule sets the
 * field, and as std::nullopt where the rule leaves it alone. Many rules also depend on the
 * OrderEditor: Order, Template or Import.
 */
#include "order_rules/OrderRules.h"

#include "db/Recordset.h"
#include "platform/VbValue.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

// A name padded with spaces still maps to its letter, as " 药品 " does to "A". A name without a
// letter, including the empty name, maps to the empty string.
TEST(OrderClasses, NameAndLetter)
{
    struct Case {
        const char* name;
        const char* letter;
    } cases[] = {
        {"药品", "A"}, {"处置", "E"}, {"检查", "D"}, {"化验", "C"}, {"手术", "F"},
        {"护理", "H"}, {"膳食", "I"}, {"其它", "Z"}, {" 药品 ", "A"},
        {"病理", ""}, {"放射", ""}, {"理疗", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderClassLetter(u8(c.name)), u8(c.letter));
        // The reverse mapping is checked only for classes that have a letter, because an empty
        // letter cannot name one class. The expected name is trimmed because the reverse mapping
        // gives the bare name.
        if (*c.letter) {
            EXPECT_EQ(orderClassName(u8(c.letter)), Trim(u8(c.name)));
        }
    }
    // A letter that belongs to no class gives an empty name.
    EXPECT_EQ(orderClassName("Q"), "");
}

// The patient's department is passed as " 0301 " and every expected code is trimmed. An item
// department of spaces only counts as blank.
TEST(ChosenItem, PerformingDepartment)
{
    struct Case {
        const char* cls;
        const char* itemDept;
        const char* code;
        bool locked;
    } cases[] = {
        {"检查", " 1202 ", "1202", true},  // the item's own, whatever the class
        {"护理", "1202", "1202", true},
        {"护理", "", "0301", false},      // the ward's classes: the patient's department
        {"膳食", "  ", "0301", false},
        {"其它", "", "0301", false},
        {"处置", "", "0301", false},
        {"检查", "", "", false},          // any other: left for the nurse
        {"化验", " ", "", false},
    };
    for (const Case& c : cases) {
        // The first two cases lock the item's own department. The next four fall back to the
        // patient's department, left unlocked. 检查 and 化验 without a department get no code, so the
        // nurse must choose one.
        const PerformingDept d = itemPerformingDept(u8(c.cls), u8(c.itemDept), QStringLiteral(" 0301 "));
        EXPECT_EQ(d.code, u8(c.code)) << c.cls << "/" << c.itemDept;
        EXPECT_EQ(d.locked, c.locked) << c.cls << "/" << c.itemDept;
    }
    // Without an editor argument, 其它 and 处置 are free text and 护理 is not.
    EXPECT_TRUE(isFreeTextClass(u8("其它")));
    EXPECT_TRUE(isFreeTextClass(u8("处置")));
    EXPECT_FALSE(isFreeTextClass(u8("护理")));
    // A template names its item under "其它"; only a treatment may be free text.
    EXPECT_TRUE(isFreeTextClass(u8("处置"), OrderEditor::Template));
    EXPECT_FALSE(isFreeTextClass(u8("其它"), OrderEditor::Template));
    // The Import editor allows free text for neither class.
    EXPECT_FALSE(isFreeTextClass(u8("处置"), OrderEditor::Import));
    EXPECT_FALSE(isFreeTextClass(u8("其它"), OrderEditor::Import));
}

// In these cases clearFields is set whenever the chosen class differs from the previous one,
// including an empty previous class. Choosing the same class again keeps the fields.
TEST(ClassChoice, ProposesTypeAndBillingOnEverySelection)
{
    struct Case {
        const char* chosen;
        const char* previous;
        bool clears;
        std::optional<int> type;
        int billing;
    } cases[] = {
        {"检查", "药品", true, OrderTemporary, BillingNormal},
        {"病理", "药品", true, OrderTemporary, BillingNormal},
        {"膳食", "药品", true, std::nullopt, BillingNone},
        {"护理", "护理", false, std::nullopt, BillingNormal},  // same class again
        {"药品", "", true, std::nullopt, BillingNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Only 检查 and 病理 propose a type here, the temporary one. 膳食 proposes no billing, and every
        // other case proposes normal billing.
        const ClassChoice choice = chooseClass(u8(c.chosen), u8(c.previous));
        EXPECT_EQ(choice.clearFields, c.clears);
        EXPECT_EQ(choice.typeIndex, c.type);
        EXPECT_EQ(choice.billingIndex, c.billing);
    }
}

TEST(ClassChoice, DrugFieldsFollowTheClass)
{
    // For the drug class, dosage and route are switched on and the dosage unit is left as it is
    // (nullopt).
    const FieldStates drug = drugFieldStates(u8("药品"));
    EXPECT_EQ(fieldEnabled(drug, OrderField::Dosage), true);
    EXPECT_EQ(fieldEnabled(drug, OrderField::Administration), true);
    EXPECT_EQ(fieldEnabled(drug, OrderField::DosageUnit), std::nullopt);
    // Any other class switches off all five drug fields, the dosage unit included.
    const FieldStates other = drugFieldStates(u8("护理"));
    for (OrderField f : {OrderField::Dosage, OrderField::DosageUnit, OrderField::SelfBrought,
                         OrderField::SelfPaid, OrderField::Administration})
        EXPECT_EQ(fieldEnabled(other, f), false);
}

TEST(TypeChoice, TemporaryOrdersHaveNoFrequency)
{
    // The draft starts with a full frequency and schedule, so the test can see what a temporary
    // type clears.
    OrderDraft d;
    d.frequency = "tid";
    d.freq = FrequencyValues{3, 1, u8("日")};
    d.performSchedule = "8-12-16";
    const TypeChoice order = chooseType(OrderTemporary, OrderEditor::Order);
    // applyTypeChoice applies the clearing that chooseType decided. Before it runs, the draft is
    // not changed.
    applyTypeChoice(d, order);
    EXPECT_TRUE(d.frequency.isEmpty());
    // The counter and interval go back to 1 and 1 instead of being left at 3 and 1, and the
    // interval unit becomes empty.
    EXPECT_EQ(d.freq.counter, 1);
    EXPECT_EQ(d.freq.interval, 1);
    EXPECT_TRUE(d.freq.intervalUnit.isEmpty());
    EXPECT_TRUE(d.performSchedule.isEmpty());
    EXPECT_EQ(fieldEnabled(order.states, OrderField::StopTime), false);
    EXPECT_EQ(fieldEnabled(order.states, OrderField::Frequency), false);
    EXPECT_EQ(fieldEnabled(order.states, OrderField::PerformSchedule), true);
    // The schedule stays open for a temporary order only in the Order editor. Template and Import
    // close it.
    for (OrderEditor editor : {OrderEditor::Template, OrderEditor::Import})
        EXPECT_EQ(fieldEnabled(chooseType(OrderTemporary, editor).states,
                               OrderField::PerformSchedule),
                  false);

    // A long-term type keeps the frequency and enables it. The stop time is left untouched.
    const TypeChoice longTerm = chooseType(OrderLongTerm, OrderEditor::Order);
    EXPECT_FALSE(longTerm.clearFrequency);
    EXPECT_EQ(fieldEnabled(longTerm.states, OrderField::Frequency), true);
    EXPECT_EQ(fieldEnabled(longTerm.states, OrderField::StopTime), std::nullopt);
}

TEST(TypeChoice, LongTermOfATemporaryOnlyClassResetsTheClass)
{
    // The cases show the second class deciding: 放射 there resets even with 药品 first, and 药品 there
    // does not reset even with 放射 first.
    EXPECT_TRUE(typeLeaveResetsClass(u8("检查"), u8("检查"), OrderLongTerm));
    EXPECT_TRUE(typeLeaveResetsClass(u8("药品"), u8("放射"), OrderLongTerm));
    EXPECT_FALSE(typeLeaveResetsClass(u8("放射"), u8("药品"), OrderLongTerm));
    // A temporary type never resets in these cases, and 护理 does not reset under a long-term type.
    EXPECT_FALSE(typeLeaveResetsClass(u8("检查"), u8("检查"), OrderTemporary));
    EXPECT_FALSE(typeLeaveResetsClass(u8("护理"), u8("护理"), OrderLongTerm));
}

TEST(BillingLeave, SelfBroughtOnlyForDrugs)
{
    struct Case {
        int billing;
        const char* orderClass;
        bool zdyEnabled;
        int result;
        bool clears;
        std::optional<bool> zdy;
    } cases[] = {
        {BillingSelfBrought, "化验", true, BillingNormal, false, std::nullopt},
        {BillingSelfBrought, "药品", false, BillingNormal, false, std::nullopt},
        {BillingSelfBrought, "药品", true, BillingSelfBrought, false, true},
        {BillingNone, "药品", true, BillingNone, true, false},
        {BillingNormal, "护理", false, BillingNormal, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.billing);
        // BillingNone clears the charge lines and unticks self-brought. Normal billing on a
        // non-drug class unticks it without clearing.
        const BillingLeave b = leaveBilling(c.billing, u8(c.orderClass), c.zdyEnabled);
        EXPECT_EQ(b.billingIndex, c.result);
        EXPECT_EQ(b.clearLines, c.clears);
        EXPECT_EQ(b.selfBrought, c.zdy);
    }
}

TEST(SelfBrought, TickingDropsTheDrugLinesOnly)
{
    // Four lines are named by cost class, two drug classes and two others, so the test can see
    // which lines are dropped and in what order the rest remain.
    OrderDraft d;
    d.billingIndex = BillingNormal;
    for (const char* name : {"西药", "治疗", "中药", "材料"}) {
        ChargeLine l;
        l[CostClassName] = u8(name);
        d.lines.push_back(l);
    }
    // Ticking sets self-brought billing and removes the 西药 and 中药 lines. The remaining two lines
    // keep their order.
    tickSelfBrought(d, true);
    EXPECT_EQ(d.billingIndex, BillingSelfBrought);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0][CostClassName], u8("治疗"));
    EXPECT_EQ(d.lines[1][CostClassName], u8("材料"));
    // Unticking removes every remaining line.
    tickSelfBrought(d, false);
    EXPECT_TRUE(d.lines.empty());
    EXPECT_EQ(d.billingIndex, BillingSelfBrought);  // the nurse sets it back
}

TEST(SubOrders, WhichMainOrdersTakeOne)
{
    struct Case {
        const char* status;
        const char* cls;
        OrderEditor editor;
        const char* refusal;
    } cases[] = {
        {"1", "药品", OrderEditor::Order, ""},
        {"1", "", OrderEditor::Order, ""},
        {"2", "药品", OrderEditor::Order, "只有新开的医嘱才能增加子医嘱"},
        {"1", "检查", OrderEditor::Order, "只有药品类医嘱才能增加子医嘱"},
        {"", "药品", OrderEditor::Import, ""},
        {"", "检查", OrderEditor::Import, "只有药品类医嘱才能增加子医嘱"},
        {"", "药品", OrderEditor::Template, ""},
        {"", "", OrderEditor::Template, ""},
        // A template list without orders selects its title row.
        {"", "类别", OrderEditor::Template, "只有药品类医嘱才能增加子医嘱"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + c.cls);
        const auto refusal = subOrderRefusal(u8(c.status), u8(c.cls), c.editor);
        // value_or maps "no refusal" to an empty string, so it compares equal to the cases' ""
        // refusal.
        EXPECT_EQ(refusal.value_or(QString()), u8(c.refusal));
    }
}

class SubOrderCopy : public ::testing::Test
{
protected:
    // These are the lists a copied value must appear in: classes, frequencies, interval units and
    // routes. A main-order value missing from its list is dropped.
    OrderLists lists{{u8("药品"), u8("护理")},
                     {"qd", "bid", "tid"},
                     {u8("分钟"), u8("小时")},
                     {u8("口服"), u8("静脉滴注")}};
    // now is the start a Template copy takes instead of the main order's start.
    const QDateTime now{QDate(2024, 3, 5), QTime(10, 0)};

    // Builds one main-order row under the server's column names. RepIn 0 copies as a long-term
    // order and RepIn 1 as a temporary one, and BillingAttr 1 copies as normal billing.
    static Recordset mainOrder(int repIn, const QVariant& frequency, const QVariant& route)
    {
        return Recordset({"RepIn", "ordcls", "StartDate", "Frequency", "freqCounter",
                          "FreqInteval", "FreqIntUnits", "PerfSch", "FreqDetail", "Duration",
                          "Doctor", "BillingAttr", "DuraUnits", "ordNo", "AdmStr"},
                         {{repIn, QStringLiteral("药品"),
                           QDateTime(QDate(2024, 3, 4), QTime(8, 5)), frequency, 2, 1,
                           QStringLiteral("日"), "8-16", QStringLiteral("饭后"), 3,
                           QStringLiteral("李医生"), 1, QStringLiteral("小时"), 7, route}});
    }
};

TEST_F(SubOrderCopy, TheMainOrdersSharedFieldsAndNothingOfTheOldOrder)
{
    // The draft starts with text, code, dosage and two lines of an earlier order. None of these
    // may survive the copy.
    OrderDraft d;
    d.orderText = u8("旧医嘱");
    d.itemCode = "Y1";
    d.dosageText = "2";
    d.lines.resize(2);
    copyMainOrder(d, mainOrderValues(mainOrder(0, "bid", QStringLiteral("口服"))), lists, now,
                  u8("王护士"), OrderEditor::Order);
    EXPECT_TRUE(d.orderText.isEmpty());
    EXPECT_TRUE(d.itemCode.isEmpty());
    EXPECT_TRUE(d.dosageText.isEmpty());
    EXPECT_TRUE(d.lines.empty());
    EXPECT_EQ(d.typeIndex, OrderLongTerm);
    EXPECT_EQ(d.orderClass, u8("药品"));
    // The main order's start keeps its minutes when copied, shown to the minute as text.
    EXPECT_EQ(d.startTimeText, "2024-03-04 08:05");
    EXPECT_EQ(d.frequency, "bid");
    EXPECT_EQ(d.freq.counter, 2);
    EXPECT_EQ(d.freq.intervalUnit, u8("日"));
    EXPECT_EQ(d.performSchedule, "8-16");
    EXPECT_EQ(d.doctorNote, u8("饭后"));
    EXPECT_EQ(d.durationText, "3");
    EXPECT_EQ(d.enterDoctor, u8("李医生"));
    EXPECT_EQ(d.billingIndex, BillingNormal);
    EXPECT_EQ(d.durationUnits, u8("小时"));
    EXPECT_EQ(d.orderNo, 7);
    EXPECT_EQ(d.administration, u8("口服"));
    // The nurse comes from the argument, not from the main order's row.
    EXPECT_EQ(d.nurse, u8("王护士"));
}

TEST_F(SubOrderCopy, TemplateKeepsItsOwnStartAndDoctor)
{
    OrderDraft d;
    d.enterDoctor = u8("模板医生");
    copyMainOrder(d, mainOrderValues(mainOrder(0, "bid", QStringLiteral("口服"))), lists, now,
                  QString(), OrderEditor::Template);
    EXPECT_EQ(d.enterDoctor, u8("模板医生"));
    // The Template editor takes now as the start and keeps the draft's own doctor. Shared values
    // such as the frequency are still copied.
    EXPECT_EQ(d.startTimeText, "2024-03-05 10:00");
    EXPECT_EQ(d.frequency, "bid");
}

TEST_F(SubOrderCopy, ValuesNoLongerListedLeaveTheFieldEmpty)
{
    OrderDraft d;
    copyMainOrder(d, mainOrderValues(mainOrder(1, "q8h", QStringLiteral("鼻饲"))), lists, now,
                  QString(), OrderEditor::Order);
    // q8h and 鼻饲 are missing from the fixture lists, so both fields are left empty and are not
    // filled with the main order's values.
    EXPECT_TRUE(d.frequency.isEmpty());
    EXPECT_TRUE(d.administration.isEmpty());
    EXPECT_EQ(d.typeIndex, OrderTemporary);
}

TEST_F(SubOrderCopy, LockingFollowsTheMainOrdersType)
{
    const FieldStates longTerm = subOrderLockedStates(OrderLongTerm, OrderEditor::Order);
    // A long-term sub-order locks every field it shares with the main order. Dosage, schedule and
    // frequency stay editable.
    for (OrderField f : {OrderField::Type, OrderField::Class, OrderField::StartTime,
                         OrderField::Administration, OrderField::Duration,
                         OrderField::DurationUnits, OrderField::DoctorNote,
                         OrderField::EnterDoctor})
        EXPECT_EQ(fieldEnabled(longTerm, f), false);
    EXPECT_EQ(fieldEnabled(longTerm, OrderField::Dosage), true);
    EXPECT_EQ(fieldEnabled(longTerm, OrderField::PerformSchedule), true);
    EXPECT_EQ(fieldEnabled(longTerm, OrderField::Frequency), true);

    struct Case {
        int type;
        OrderEditor editor;
        bool schedule;
        bool frequency;
        std::optional<bool> doctor;
    } cases[] = {
        {OrderTemporary, OrderEditor::Order, true, false, false},
        {OrderTemporary, OrderEditor::Import, false, false, false},
        {OrderTemporary, OrderEditor::Template, false, false, std::nullopt},
        {OrderLongTerm, OrderEditor::Template, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const FieldStates s = subOrderLockedStates(c.type, c.editor);
        EXPECT_EQ(fieldEnabled(s, OrderField::PerformSchedule), c.schedule);
        EXPECT_EQ(fieldEnabled(s, OrderField::Frequency), c.frequency);
        EXPECT_EQ(fieldEnabled(s, OrderField::EnterDoctor), c.doctor);
    }

    // Unlocked states still follow the type: no frequency for a temporary order, and the class
    // becomes editable again for a long-term one.
    EXPECT_EQ(fieldEnabled(subOrderUnlockedStates(OrderTemporary, OrderEditor::Order),
                           OrderField::Frequency),
              false);
    EXPECT_EQ(fieldEnabled(subOrderUnlockedStates(OrderLongTerm, OrderEditor::Order),
                           OrderField::Class),
              true);
}

TEST(EditMode, TemporarySubAndDrugOrders)
{
    OrderDraft temporary;
    temporary.orderClass = u8("药品");
    temporary.typeIndex = OrderTemporary;
    temporary.frequency = "bid";
    temporary.performSchedule = "8";
    // enterEditMode changes the draft as well as returning states. A temporary order loses its
    // frequency and schedule here.
    const FieldStates t = enterEditMode(temporary, OrderEditor::Order);
    EXPECT_TRUE(temporary.frequency.isEmpty());
    EXPECT_TRUE(temporary.performSchedule.isEmpty());
    EXPECT_EQ(fieldEnabled(t, OrderField::Frequency), false);
    EXPECT_EQ(fieldEnabled(t, OrderField::StopTime), false);

    OrderDraft sub;
    sub.orderClass = u8("药品");
    sub.typeIndex = OrderLongTerm;
    sub.subOrder = true;
    // A sub-order gets its class and frequency locked even under a long-term type, while its
    // dosage stays editable.
    const FieldStates s = enterEditMode(sub, OrderEditor::Order);
    EXPECT_EQ(fieldEnabled(s, OrderField::Class), false);
    EXPECT_EQ(fieldEnabled(s, OrderField::Frequency), false);
    EXPECT_EQ(fieldEnabled(s, OrderField::Dosage), true);

    OrderDraft nursing;
    nursing.orderClass = u8("护理");
    nursing.typeIndex = OrderLongTerm;
    // A non-drug class disables the dosage and leaves the class state unset.
    const FieldStates n = enterEditMode(nursing, OrderEditor::Order);
    EXPECT_EQ(fieldEnabled(n, OrderField::Dosage), false);
    EXPECT_EQ(fieldEnabled(n, OrderField::Frequency), true);
    EXPECT_EQ(fieldEnabled(n, OrderField::Class), std::nullopt);

    OrderDraft importDrug;
    importDrug.orderClass = u8(" 药品 ");
    importDrug.typeIndex = OrderTemporary;
    // The padded " 药品 " is still taken as a drug class.
    const FieldStates i = enterEditMode(importDrug, OrderEditor::Import);
    EXPECT_EQ(fieldEnabled(i, OrderField::Dosage), true);
    EXPECT_EQ(fieldEnabled(i, OrderField::EnterDoctor), true);
    EXPECT_EQ(fieldEnabled(i, OrderField::PerformSchedule), true);  // opened again for a drug
    EXPECT_EQ(fieldEnabled(i, OrderField::Frequency), false);
}

}  // namespace
