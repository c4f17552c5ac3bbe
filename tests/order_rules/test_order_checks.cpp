/*
 * Exercises checkOrder, which checks an OrderDraft under one editor's OrderCheckRules. It returns
 * the first failure as message, title, icon and focus target, and fills a CheckedOrder with parsed
 * values when the order passes. Every test starts from goodOrder, a long-term drug order that
 * passes, and spoils one thing; expectCase runs one such spoil-and-compare case. A table of
 * per-class verdicts pins which checks depend on the order class, and the demo store's class
 * dictionary is cross-checked against it. Later tests cover how the editors differ, grid row and
 * column reporting, the values taken for the save, and showCheckFailure through a UiRecorder.
 */
#include "order_rules/OrderChecks.h"

#include "core/SharedRecords.h"
#include "platform/UiServices.h"
#include "support/DemoStoreTest.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A charge line with every column the grid checks filled in, so a case can clear just the column
// it is about.
ChargeLine fullLine()
{
    ChargeLine l;
    l[CostClassName] = u8("治疗");
    l[CostItemName] = u8("静脉输液");
    l[CostItemSpec] = "-";
    l[CostUnits] = u8("次");
    l[CostQuantity] = "2";
    l[CostItemCode] = "T1";
    l[CostClassCode] = "E";
    l[CostPrice] = "5";
    return l;
}

// A long-term drug order that passes every check; each case spoils one thing.
OrderDraft goodOrder()
{
    OrderDraft d;
    d.performByName = u8("西药房");
    d.performByCode = "0401";
    d.enterDoctor = u8("李医生");
    d.typeIndex = OrderLongTerm;
    d.orderClass = u8("药品");
    d.itemCode = "Y0003";
    d.startTimeText = "2024-03-05 09:30";
    // Stop time left at StopTimeNone; the stop-time cases replace it and are measured against the
    // 09:30 start.
    d.stopTimeText = StopTimeNone;
    d.dosageText = "0.5";
    d.administration = u8("口服");
    d.frequency = "bid";
    // freq holds the dictionary values behind the frequency text; zeroing its interval or counter
    // is how the broken-frequency cases are built.
    d.freq = FrequencyValues{2, 1, u8("日")};
    d.billingIndex = BillingNormal;
    // Two lines, so grid failures can be shown to name row 2 and not only row 1.
    d.lines = {fullLine(), fullLine()};
    return d;
}

// The expected text comes from the program's own westPharmacyUnsetMessage. It is held in a
// function-static QByteArray so the returned pointer stays valid for the whole run, as Case's
// const char* message needs.
const char* westPharmacyText()
{
    static const QByteArray text = westPharmacyUnsetMessage().toUtf8();
    return text.constData();
}

// One spoil-and-expect row: spoil breaks a good order, and the remaining fields describe the
// expected failure. An empty message means the order must pass, and then title, icon and focus are
// not compared.
struct Case {
    const char* what;
    std::function<void(OrderDraft&)> spoil;
    const char* message;   // empty: passes
    const char* title;
    int icon;
    CheckFocus focus;
};

// A fresh goodOrder per call keeps one case's spoil from leaking into the next.
void expectCase(const Case& c, OrderEditor editor)
{
    SCOPED_TRACE(c.what);
    OrderDraft d = goodOrder();
    c.spoil(d);
    CheckedOrder checked;
    const auto failure = checkOrder(d, OrderCheckRules::of(editor), checked);
    // Tests for an empty C string, the pass marker in the table.
    if (!*c.message) {
        // Google Test evaluates the streamed text only when the expectation fails, that is when
        // failure holds a value, so failure-> is read only then.
        EXPECT_FALSE(failure.has_value()) << failure->message.toStdString();
        return;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, u8(c.message));
    // Titles are compared exactly, so the trailing blank that some checks put in their title is
    // part of what is pinned.
    EXPECT_EQ(failure->title, u8(c.title));
    EXPECT_EQ(failure->icon, c.icon);
    EXPECT_EQ(failure->focus, c.focus);
}

TEST(OrderChecks, FirstFailureWithItsExactMessage)
{
    // Each case spoils one field of a passing order, so its message is the first failure
    // checkOrder reports. The grid cases that clear two columns at once pin which column is
    // checked first.
    const Case cases[] = {
        {"passes", [](OrderDraft&) {}, "", "", 0, CheckFocus::None},
        {"no performing department", [](OrderDraft& d) { d.performByName.clear(); },
         "请输入执行科室", "错误 ", vbCritical, CheckFocus::PerformBy},
        {"self-brought needs neither department nor item",
         [](OrderDraft& d) {
             // A self-brought order may lack both the performing department and the item and still
             // pass.
             d.selfBrought = true;
             d.performByName.clear();
             d.itemCode.clear();
             d.billingIndex = BillingSelfBrought;
         },
         "", "", 0, CheckFocus::None},
        {"drug whose department is the unset pharmacy",
         [](OrderDraft& d) {
             // A locked but empty department on a drug order gives the unset-pharmacy message with
             // no focus target.
             d.performByName.clear();
             d.performByLocked = true;
         },
         westPharmacyText(), "错误 ", vbCritical, CheckFocus::None},
        {"item that brings no department",
         [](OrderDraft& d) {
             // For a non-drug class, the same locked, empty department blames the order text and
             // sends focus there.
             d.orderClass = u8("检查");
             d.performByName.clear();
             d.performByLocked = true;
         },
         "该医嘱项目没有执行科室，请重新输入医嘱内容", "错误 ", vbCritical, CheckFocus::OrderText},
        {"a department of blanks passes as it stands",
         [](OrderDraft& d) { d.performByName = " "; }, "", "", 0, CheckFocus::None},
        {"no ordering doctor", [](OrderDraft& d) { d.enterDoctor.clear(); }, "请输入下医嘱医生",
         "错误 ", vbCritical, CheckFocus::EnterDoctor},
        {"no type", [](OrderDraft& d) { d.typeIndex = -1; }, "请输入医嘱类型(长期或临时)", "错误 ",
         vbCritical, CheckFocus::Type},
        {"no class", [](OrderDraft& d) { d.orderClass.clear(); }, "请选择医嘱类别", "错误 ",
         vbCritical, CheckFocus::Class},
        {"no item", [](OrderDraft& d) { d.itemCode.clear(); }, "请输入医嘱内容", "错误",
         vbCritical, CheckFocus::OrderText},
        // A text the pick list was left on is named, not asked for again.
        {"drug typed but none chosen",
         [](OrderDraft& d) {
             d.itemCode.clear();
             // The message quotes the typed text without its trailing blank.
             d.orderText = "qms ";
         },
         "医嘱内容“qms”没有选定药品，请重新输入并在列表中选择。", "错误", vbCritical, CheckFocus::OrderText},
        {"item typed but none chosen",
         [](OrderDraft& d) {
             // For a non-drug class, the same message names an order item rather than a drug.
             d.orderClass = u8("护理");
             d.itemCode.clear();
             d.orderText = "yjhl";
         },
         "医嘱内容“yjhl”没有选定医嘱项目，请重新输入并在列表中选择。", "错误", vbCritical, CheckFocus::OrderText},
        {"bad start", [](OrderDraft& d) { d.startTimeText = "2024-13-05 09:30"; },
         "请输入正确的开始时间(YYYY-MM-DD HH:MM:SS)", "错误 ", vbCritical,
         CheckFocus::StartTimeCaret},
        {"bad stop", [](OrderDraft& d) { d.stopTimeText = "2024-03-05 25:00"; },
         "请输入正确的结束时间(YYYY-MM-DD HH:MM:SS)", "错误", vbCritical,
         CheckFocus::StopTimeCaret},
        {"stop at the start", [](OrderDraft& d) { d.stopTimeText = d.startTimeText; },
         "结束时间必须晚于开始时间", "错误", vbCritical, CheckFocus::StopTimeCaret},
        {"stop a minute later", [](OrderDraft& d) { d.stopTimeText = "2024-03-05 09:31"; }, "",
         "", 0, CheckFocus::None},
        {"empty stop box", [](OrderDraft& d) { d.stopTimeText.clear(); }, "", "", 0,
         CheckFocus::None},
        {"dose not a number", [](OrderDraft& d) { d.dosageText = "a"; }, "请输入正确的药品剂量",
         "错误", vbCritical, CheckFocus::Dosage},
        // A dose of nothing or less would be billed as a normal order.
        {"dose zero", [](OrderDraft& d) { d.dosageText = "0"; }, "药品剂量必须大于0", "错误",
         vbCritical, CheckFocus::Dosage},
        {"dose negative", [](OrderDraft& d) { d.dosageText = "-20"; }, "药品剂量必须大于0",
         "错误", vbCritical, CheckFocus::Dosage},
        {"dose below a single's precision", [](OrderDraft& d) { d.dosageText = "1e-50"; },
         "药品剂量必须大于0", "错误", vbCritical, CheckFocus::Dosage},
        {"dose of a non-drug order is not read",
         [](OrderDraft& d) {
             // Outside drug orders the dose text is not parsed, so a zero here passes.
             d.orderClass = u8("护理");
             d.dosageText = "0";
         },
         "", "", 0, CheckFocus::None},
        {"drug without route", [](OrderDraft& d) { d.administration.clear(); },
         "请输入药品的给药途径", "错误", vbCritical, CheckFocus::Class},
        {"long-term nursing without frequency",
         [](OrderDraft& d) {
             // Long-term nursing needs a frequency; the laboratory case below shows that not every
             // class does.
             d.orderClass = u8("护理");
             d.frequency.clear();
         },
         "执行频率不能为空", "错误", vbCritical, CheckFocus::Frequency},
        {"long-term laboratory without frequency",
         [](OrderDraft& d) {
             d.orderClass = u8("化验");
             d.frequency.clear();
         },
         "", "", 0, CheckFocus::None},
        {"temporary without frequency",
         [](OrderDraft& d) {
             // A temporary order needs no frequency, even for a drug.
             d.typeIndex = OrderTemporary;
             d.frequency.clear();
         },
         "", "", 0, CheckFocus::None},
        {"frequency without its dictionary values", [](OrderDraft& d) { d.freq.interval = 0; },
         "系统执行频率字典出现问题，请确定后，重新输入执行频率解决！", "", 0,
         CheckFocus::Frequency},
        {"line 2 without unit", [](OrderDraft& d) { d.lines[1][CostUnits].clear(); },
         "第2行计价项目单位为空", "错误", vbCritical, CheckFocus::ChargeGrid},
        {"quantity before unit",
         [](OrderDraft& d) {
             // Clearing both unit and quantity on one line shows that the quantity is checked
             // before the unit.
             d.lines[0][CostUnits].clear();
             d.lines[0][CostQuantity].clear();
         },
         "第1行计价项目数量为空", "错误", vbCritical, CheckFocus::ChargeGrid},
        {"class code first",
         [](OrderDraft& d) {
             // With both codes missing, the class code is the one reported.
             d.lines[0][CostClassCode].clear();
             d.lines[0][CostItemCode].clear();
         },
         "第1行计价项目类别输入错误", "错误", vbCritical, CheckFocus::ChargeGrid},
        {"item code has no title", [](OrderDraft& d) { d.lines[1][CostItemCode].clear(); },
         "第2行计价项目名称输入不正确!", "", vbCritical, CheckFocus::ChargeGrid},
        {"no billing", [](OrderDraft& d) { d.billingIndex = -1; }, "计价属性不能为空!", "错误",
         vbCritical, CheckFocus::None},
        {"normal billing without lines", [](OrderDraft& d) { d.lines.clear(); },
         "计价方式为正常计价,而对应计价项目为空!", "错误", vbCritical, CheckFocus::None},
        {"surgery without lines",
         [](OrderDraft& d) {
             // A temporary surgery order with no charge lines passes even though it is billed
             // normally.
             d.orderClass = u8("手术");
             d.typeIndex = OrderTemporary;
             d.lines.clear();
         },
         "", "", 0, CheckFocus::None},
    };
    // The import editor checks alike, but for where a missing route sends
    // the nurse (WhereTheEditorsDiffer).
    for (OrderEditor editor : {OrderEditor::Order, OrderEditor::Import})
        for (Case c : cases) {
            // c is a copy, so redirecting this one case to the route box for the import editor
            // leaves the shared table unchanged for the order editor's run.
            if (c.focus == CheckFocus::Class && editor == OrderEditor::Import
                && QString::fromUtf8(c.message) == u8("请输入药品的给药途径"))
                c.focus = CheckFocus::Administration;
            expectCase(c, editor);
        }
}

// Where the checks tell the order classes apart: each class's verdict on an
// order that is complete but for one thing ("" passes).
struct ClassVerdicts {
    const char* orderClass;
    const char* withoutFrequency;    // long-term, no frequency chosen
    const char* brokenFrequency;     // long-term, the frequency's values missing
    const char* billedWithoutLines;  // billed normally, no charge line
    const char* selfBrought;         // billed as the patient's own drug
    const char* doseNotANumber;
};

// These literals must match checkOrder's texts byte for byte; they keep the verdict table below
// readable.
constexpr const char* NoFrequency = "执行频率不能为空";
constexpr const char* BrokenFrequency = "系统执行频率字典出现问题，请确定后，重新输入执行频率解决！";
constexpr const char* NoLines = "计价方式为正常计价,而对应计价项目为空!";
constexpr const char* NotADrug = "非药品的计价属性不能为自带药！";
constexpr const char* NoDose = "请输入正确的药品剂量";

// The demo's class dictionary, and the classes of a full dictionary that the
// checks name although the demo lacks them.
constexpr ClassVerdicts classVerdicts[] = {
    {"药品", NoFrequency, BrokenFrequency, NoLines, "", NoDose},
    {"处置", NoFrequency, BrokenFrequency, NoLines, NotADrug, ""},
    {"检查", "", "", NoLines, NotADrug, ""},
    {"化验", "", "", NoLines, NotADrug, ""},
    {"手术", "", "", "", NotADrug, ""},
    {"护理", NoFrequency, BrokenFrequency, NoLines, NotADrug, ""},
    {"膳食", NoFrequency, BrokenFrequency, NoLines, NotADrug, ""},
    {"其它", "", "", NoLines, NotADrug, ""},
    {"病理", "", "", "", NotADrug, ""},
    {"放射", "", "", "", NotADrug, ""},
    {"理疗", "", "", "", NotADrug, ""},
};

using OrderChecksByClass = DemoStoreTest;

TEST_F(OrderChecksByClass, EachClassOfTheDictionaryHasItsVerdicts)
{
    // Each scenario pairs a spoil with a pointer to the ClassVerdicts member holding its expected
    // message, so one loop reads the right column for every class through v.*s.verdict. This table
    // breaks the frequency through counter, where the first test used interval.
    const struct {
        const char* what;
        std::function<void(OrderDraft&)> spoil;
        const char* ClassVerdicts::*verdict;
    } scenarios[] = {
        {"without frequency", [](OrderDraft& d) { d.frequency.clear(); },
         &ClassVerdicts::withoutFrequency},
        {"frequency without its values", [](OrderDraft& d) { d.freq.counter = 0; },
         &ClassVerdicts::brokenFrequency},
        {"billed without lines", [](OrderDraft& d) { d.lines.clear(); },
         &ClassVerdicts::billedWithoutLines},
        {"self-brought", [](OrderDraft& d) { d.billingIndex = BillingSelfBrought; },
         &ClassVerdicts::selfBrought},
        {"dose not a number", [](OrderDraft& d) { d.dosageText = u8("半支"); },
         &ClassVerdicts::doseNotANumber},
    };
    // Each class must first pass as entered, so every verdict comes from the spoil alone.
    for (const ClassVerdicts& v : classVerdicts) {
        // goodOrder's drug fields stay set under every class; the verdicts show which classes read
        // them.
        OrderDraft complete = goodOrder();
        complete.orderClass = u8(v.orderClass);
        CheckedOrder checked;
        const auto asEntered = checkOrder(complete, OrderCheckRules::of(OrderEditor::Order), checked);
        EXPECT_FALSE(asEntered) << v.orderClass << ": " << asEntered->message.toStdString();
        for (const auto& s : scenarios) {
            OrderDraft d = complete;
            s.spoil(d);
            const auto failure = checkOrder(d, OrderCheckRules::of(OrderEditor::Order), checked);
            // A missing failure is compared as an empty string, matching the pass marker in the
            // table.
            EXPECT_EQ(failure ? failure->message.toStdString() : std::string(), v.*s.verdict)
                << v.orderClass << ", " << s.what;
        }
    }

    // Every class in the store's dictionary needs a row in classVerdicts, so a class added to the
    // dictionary without its verdicts fails here. The table may also hold classes the demo lacks.
    Recordset dictionary = store->execute("select order_class_name from hiscomm.order_class");
    // An empty dictionary would make the loop below check nothing, so it is refused.
    ASSERT_FALSE(dictionary.Eof());
    for (; !dictionary.Eof(); dictionary.MoveNext()) {
        const QString name = dictionary.Fields(0).Text();
        EXPECT_TRUE(std::any_of(std::begin(classVerdicts), std::end(classVerdicts),
                                [&](const ClassVerdicts& v) { return u8(v.orderClass) == name; }))
            << "no verdicts for the class " << name.toStdString();
    }
}

TEST(OrderChecks, SelfBroughtOnANonDrugOrderIsANotice)
{
    // The check takes its title from the global gMsgTitle. It is cleared straight after the call
    // and before the assertions, so a failing assertion cannot leave it set for later tests.
    gMsgTitle = u8("护士站");
    OrderDraft d = goodOrder();
    d.orderClass = u8("化验");
    d.billingIndex = BillingSelfBrought;
    CheckedOrder checked;
    const auto f = checkOrder(d, OrderCheckRules::of(OrderEditor::Order), checked);
    gMsgTitle.clear();
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->message, u8("非药品的计价属性不能为自带药！"));
    EXPECT_EQ(f->title, u8("护士站"));
    // Unlike the other failures, this one is an information notice.
    EXPECT_EQ(f->icon, vbInformation);
}

TEST(OrderChecks, WhereTheEditorsDiffer)
{
    // Under the template editor, a missing doctor and an unreadable stop time both pass.
    const Case templ[] = {
        {"no doctor on a template", [](OrderDraft& d) { d.enterDoctor.clear(); }, "", "", 0,
         CheckFocus::None},
        {"no stop time on a template", [](OrderDraft& d) { d.stopTimeText = "x"; }, "", "", 0,
         CheckFocus::None},
    };
    for (const Case& c : templ)
        expectCase(c, OrderEditor::Template);
    // For a missing route, the import editor sends focus to the route box where the other editors
    // use the class box.
    expectCase({"route box on the import editor", [](OrderDraft& d) { d.administration.clear(); },
                "请输入药品的给药途径", "错误", vbCritical, CheckFocus::Administration},
               OrderEditor::Import);
}

TEST(OrderChecks, GridFailureNamesLineAndColumn)
{
    OrderDraft d = goodOrder();
    // A blank spec on lines[1] is reported as row 2, the number the messages also use, with that
    // column.
    d.lines[1][CostItemSpec].clear();
    CheckedOrder checked;
    const auto f = checkOrder(d, OrderCheckRules::of(OrderEditor::Order), checked);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->row, 2);
    EXPECT_EQ(f->column, int(CostItemSpec));

    d.lines[1] = fullLine();
    // A missing class code points at the class-name column rather than the code column.
    d.lines[1][CostClassCode].clear();
    EXPECT_EQ(checkOrder(d, OrderCheckRules::of(OrderEditor::Order), checked)->column,
              int(CostClassName));
}

TEST(OrderChecks, ValuesTakenForTheSave)
{
    CheckedOrder checked;
    // A passing check fills checked: the dose as a float, and the start time parsed from text with
    // no seconds.
    ASSERT_FALSE(checkOrder(goodOrder(), OrderCheckRules::of(OrderEditor::Order), checked));
    EXPECT_EQ(checked.dosage, 0.5f);
    EXPECT_EQ(checked.startTime, QDateTime(QDate(2024, 3, 5), QTime(9, 30)));

    OrderDraft nursing = goodOrder();
    nursing.orderClass = u8("护理");
    nursing.dosageText = "3";
    ASSERT_FALSE(checkOrder(nursing, OrderCheckRules::of(OrderEditor::Order), checked));
    // A non-drug order does not take over its dose, so dosage is 0 although the text reads 3.
    // checked is reused here, which shows the field is overwritten rather than kept from the
    // earlier call.
    EXPECT_EQ(checked.dosage, 0.0f);
}

TEST(OrderChecks, FailureIsShownAsItSays)
{
    // Records each message box that would be shown, with its text, title and icon, while it lives.
    UiRecorder ui;
    CheckFailure f;
    f.message = u8("请输入执行科室");
    f.title = u8("错误 ");
    f.icon = vbCritical;
    showCheckFailure(f);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, f.message);
    EXPECT_EQ(ui.shown[0].title, f.title);
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
}

}  // namespace
