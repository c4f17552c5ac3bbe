/*
 * Tests the form side of an order editor. showOrderControls writes an OrderDraft into the widgets
 * of an OrderControls, readOrderControls reads them back, applyFieldStates enables or disables the
 * control for each OrderField, and goToCheckFailure shows a failure and moves focus to its field.
 * The fixture builds a real, shown Qt window with one widget per control, with or without the
 * optional boxes that the template editor's form lacks. Absent optional controls stay null in
 * OrderControls, and the functions are expected to pass over them. A UiRecorder captures the
 * messages shown.
 */
#include "order_rules/windows/OrderForm.h"

#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A small form of the controls an order editor holds its order in, named
// as the editors name them. Without the optional boxes it is the template
// editor's form.
class OrderFormTest : public ::testing::Test
{
protected:
    // Resetting f first means a second build leaves no pointers into the old window. Replacing
    // window deletes the old one along with every widget its layout took.
    void build(bool withOptional)
    {
        f = OrderControls{};
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Names each widget as the editors name it and returns it with its own type, so the result
        // fits the typed OrderControls member.
        const auto add = [&](auto* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
            return w;
        };
        // Entries are added in order, so their positions are the indexes the tests expect, for
        // example 静滴 at 1 in the route list.
        const auto list = [&](const char* name, std::initializer_list<const char*> items) {
            auto* box = add(new QComboBox, name);
            for (const char* item : items)
                box->addItem(u8(item));
            return box;
        };
        f.chkSubOrder = add(new QCheckBox, "chkSubOrder");
        f.cmbType = list("cmbType", {"长期", "临时"});
        f.CmbClass = list("CmbClass", {"药品", "处置", "护理"});
        f.txtOrder = add(new QLineEdit, "txtOrder");
        f.chkZdy = add(new QCheckBox, "chkZdy");
        f.txtDosage = add(new QLineEdit, "txtDosage");
        f.cmbDosageUnit = add(new QLineEdit, "cmbDosageUnit");
        f.txtPerformBy = add(new QLineEdit, "txtPerformBy");
        f.cmbAdministration = list("cmbAdministration", {"口服", "静滴", "肌注"});
        f.cmbFrequency = list("cmbFrequency", {"每日一次", "每日两次"});
        f.txtPerformSchedule = add(new QLineEdit, "txtPerformSchedule");
        f.cmbBillAttr = list("cmbBillAttr", {"正常计价", "自带药", "不计价"});
        f.txtOthers = add(new QLineEdit, "txtOthers");
        f.txtEnterDoctor = add(new QLineEdit, "txtEnterDoctor");
        f.mskStartTime = add(new QLineEdit, "mskStartTime");
        f.txtDuration = add(new QLineEdit, "txtDuration");
        f.cmbDurationUnits = list("cmbDurationUnits", {"分钟", "小时"});
        f.grdOrderCosts = add(new FlexGrid, "grdOrderCosts");
        // Three rows are enough for the row 2 that the failure tests target.
        f.grdOrderCosts->setCols(CostColumnCount);
        f.grdOrderCosts->setRows(3);
        if (withOptional) {
            f.chkXZF = add(new QCheckBox, "chkXZF");
            f.mskStopTime = add(new QLineEdit, "mskStopTime");
            f.txtStopDoctor = add(new QLineEdit, "txtStopDoctor");
            f.txtNurse = add(new QLineEdit, "txtNurse");
            f.txtOrderDept = add(new QLineEdit, "txtOrderDept");
        }
        // QApplication::focusWidget only reports focus inside the active window, and only a
        // visible widget can take it.
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    // Sets every field the form shows, so any field that is not written or not read back makes the
    // comparison fail. The trailing blank in the order text checks that it survives the round
    // trip.
    static OrderDraft fullDraft()
    {
        OrderDraft d;
        d.subOrder = true;
        d.typeIndex = OrderTemporary;
        d.orderClass = u8("处置");
        d.itemCode = "T0001";
        d.orderText = u8("换药 ");
        d.selfBrought = true;
        d.selfPaid = true;
        d.dosageText = "0.5";
        d.dosageUnit = "ml";
        d.performByName = u8("外科");
        d.performByCode = "0102";
        d.administration = u8("静滴");
        d.frequency = u8("每日两次");
        d.performSchedule = "8,16";
        d.billingIndex = BillingNone;
        d.doctorNote = u8("饭后");
        d.enterDoctor = u8("李医生");
        d.startTimeText = "2024-03-05 08:00";
        d.durationText = "3";
        d.durationUnits = u8("小时");
        d.stopTimeText = "2024-03-06 08:00";
        d.stopDoctor = u8("张医生");
        d.nurse = u8("王护士");
        d.orderDeptName = u8("内科");
        return d;
    }

    QWidget* focused() const
    {
        QWidget* w = QApplication::focusWidget();
        // A grid's cell editor or viewport counts as the grid.
        return w && f.grdOrderCosts->isAncestorOf(w) ? f.grdOrderCosts : w;
    }

    UiRecorder ui;
    std::unique_ptr<QWidget> window;
    OrderControls f;
};

// Compares only the fields the form holds; the fields kept in the editor's own variables are
// checked one by one after it.
#define EXPECT_SAME_FIELDS(a, b)                                                      \
    do {                                                                              \
        EXPECT_EQ((a).subOrder, (b).subOrder);                                        \
        EXPECT_EQ((a).typeIndex, (b).typeIndex);                                      \
        EXPECT_EQ((a).orderClass, (b).orderClass);                                    \
        EXPECT_EQ((a).orderText, (b).orderText);                                      \
        EXPECT_EQ((a).selfBrought, (b).selfBrought);                                  \
        EXPECT_EQ((a).selfPaid, (b).selfPaid);                                        \
        EXPECT_EQ((a).dosageText, (b).dosageText);                                    \
        EXPECT_EQ((a).dosageUnit, (b).dosageUnit);                                    \
        EXPECT_EQ((a).performByName, (b).performByName);                              \
        EXPECT_EQ((a).performByCode, (b).performByCode);                              \
        EXPECT_EQ((a).administration, (b).administration);                            \
        EXPECT_EQ((a).frequency, (b).frequency);                                      \
        EXPECT_EQ((a).performSchedule, (b).performSchedule);                          \
        EXPECT_EQ((a).billingIndex, (b).billingIndex);                                \
        EXPECT_EQ((a).doctorNote, (b).doctorNote);                                    \
        EXPECT_EQ((a).enterDoctor, (b).enterDoctor);                                  \
        EXPECT_EQ((a).startTimeText, (b).startTimeText);                              \
        EXPECT_EQ((a).durationText, (b).durationText);                                \
        EXPECT_EQ((a).durationUnits, (b).durationUnits);                              \
        EXPECT_EQ((a).stopTimeText, (b).stopTimeText);                                \
        EXPECT_EQ((a).stopDoctor, (b).stopDoctor);                                    \
        EXPECT_EQ((a).nurse, (b).nurse);                                              \
        EXPECT_EQ((a).orderDeptName, (b).orderDeptName);                              \
    } while (0)

TEST_F(OrderFormTest, ADraftShownReadsBackWholeAndLeavesTheEditorsOwnFields)
{
    // Both forms are built in one test, so build must fully replace the previous form.
    for (const bool withOptional : {true, false}) {
        SCOPED_TRACE(withOptional ? "order editor's form" : "template editor's form");
        build(withOptional);
        const OrderDraft shown = fullDraft();
        showOrderControls(f, shown);
        // The item code travels as the order box's tag, apart from its visible text.
        EXPECT_EQ(boxTag(f.txtOrder), "T0001");

        // What the editor keeps in its own variables, and what the form
        // lacks, stays as the draft read into had it.
        OrderDraft read;
        read.patientId = "P001";
        read.itemCode = "kept";
        read.freq = {3, 1, u8("日")};
        read.orderNo = 7;
        read.stopTimeText = StopTimeNone;
        read.nurse = u8("夜班");
        // Reading overwrites only what the form holds, so the prefilled values above show what is
        // left alone.
        readOrderControls(f, read);

        OrderDraft expected = shown;
        // Without the optional boxes, these fields keep whatever read held: its defaults, or the
        // stop time and nurse it was given.
        if (!withOptional) {
            expected.selfPaid = false;
            expected.stopTimeText = StopTimeNone;
            expected.stopDoctor.clear();
            expected.nurse = u8("夜班");
            expected.orderDeptName.clear();
        }
        EXPECT_SAME_FIELDS(read, expected);
        EXPECT_EQ(read.patientId, "P001");
        EXPECT_EQ(read.itemCode, "kept");
        EXPECT_EQ(read.freq.counter, 3);
        EXPECT_EQ(read.orderNo, 7);
    }
}

TEST_F(OrderFormTest, AListShowsTheEntryOfItsTextOrNone)
{
    build(true);
    struct Case {
        const char* text;
        int index;
    } cases[] = {
        {"静滴", 1},
        {"肌注", 2},
        {"皮下", -1},   // a route no longer in the dictionary
        {"", -1},
        {" 口服", -1},  // blanks count
    };
    for (const Case& c : cases) {
        // Starting from entry 0 makes a result of -1 show that showing the draft cleared the
        // selection rather than leaving it.
        f.cmbAdministration->setCurrentIndex(0);
        OrderDraft d = fullDraft();
        d.administration = u8(c.text);
        showOrderControls(f, d);
        EXPECT_EQ(f.cmbAdministration->currentIndex(), c.index) << c.text;
        OrderDraft read;
        readOrderControls(f, read);
        // An unmatched route reads back empty, so a text missing from the list does not survive
        // the round trip.
        EXPECT_EQ(read.administration, c.index < 0 ? QString() : u8(c.text)) << c.text;
    }
}

TEST_F(OrderFormTest, EachFieldStateReachesItsOwnControl)
{
    build(true);
    const struct Case {
        OrderField field;
        QWidget* control;
    } cases[] = {
        {OrderField::Type, f.cmbType},
        {OrderField::Class, f.CmbClass},
        {OrderField::StartTime, f.mskStartTime},
        {OrderField::Administration, f.cmbAdministration},
        {OrderField::Duration, f.txtDuration},
        {OrderField::DurationUnits, f.cmbDurationUnits},
        {OrderField::Frequency, f.cmbFrequency},
        {OrderField::PerformSchedule, f.txtPerformSchedule},
        {OrderField::DoctorNote, f.txtOthers},
        {OrderField::EnterDoctor, f.txtEnterDoctor},
        {OrderField::Dosage, f.txtDosage},
        {OrderField::DosageUnit, f.cmbDosageUnit},
        {OrderField::SelfBrought, f.chkZdy},
        {OrderField::SelfPaid, f.chkXZF},
        {OrderField::StopTime, f.mskStopTime},
    };
    // The direct children of the window are every control that build made.
    const QList<QWidget*> all = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const Case& c : cases) {
        for (QWidget* w : all)
            w->setEnabled(true);
        // Disabling one field must leave every other control enabled, so no field's state reaches
        // a neighbouring control.
        applyFieldStates(f, {{c.field, false}});
        for (QWidget* w : all)
            EXPECT_EQ(w->isEnabled(), w != c.control) << w->objectName().toStdString() << " for "
                                                      << c.control->objectName().toStdString();
    }

    // A later entry for a field overrides an earlier one.
    applyFieldStates(f, {{OrderField::Dosage, true}, {OrderField::Dosage, false}});
    EXPECT_FALSE(f.txtDosage->isEnabled());
}

TEST_F(OrderFormTest, TheTemplateFormPassesOverTheFieldsItLacks)
{
    build(false);
    // SelfPaid and StopTime name controls this form lacks; they are skipped, while Dosage in the
    // same call is still applied.
    applyFieldStates(f, {{OrderField::SelfPaid, false}, {OrderField::StopTime, false},
                         {OrderField::Dosage, false}});
    EXPECT_FALSE(f.txtDosage->isEnabled());

    f.txtOthers->setFocus();
    // A stop-time failure on a form with no stop box still shows its message, but focus stays
    // where it was.
    goToCheckFailure(f, checkFailure(u8("停止时间不对"), QString(), CheckFocus::StopTimeCaret, 0));
    EXPECT_EQ(focused(), f.txtOthers);
    EXPECT_EQ(ui.lastText(), u8("停止时间不对"));
}

TEST_F(OrderFormTest, AFailedCheckShowsItsMessageThenGoesToItsField)
{
    build(true);
    const struct Case {
        CheckFocus focus;
        QWidget* target;
    } cases[] = {
        {CheckFocus::None, f.txtOthers},
        {CheckFocus::PerformBy, f.txtPerformBy},
        {CheckFocus::EnterDoctor, f.txtEnterDoctor},
        {CheckFocus::Type, f.cmbType},
        {CheckFocus::Class, f.CmbClass},
        {CheckFocus::OrderText, f.txtOrder},
        {CheckFocus::StartTimeCaret, f.mskStartTime},
        {CheckFocus::StopTimeCaret, f.mskStopTime},
        {CheckFocus::Dosage, f.txtDosage},
        {CheckFocus::Administration, f.cmbAdministration},
        {CheckFocus::Frequency, f.cmbFrequency},
        {CheckFocus::ChargeGrid, f.grdOrderCosts},
    };
    // Each case starts from the same state: both time boxes with the caret at 10, the dose box
    // filled and disabled, and focus on the note box. With no focus target, focus simply stays on
    // the note box.
    for (const Case& c : cases) {
        const std::string name = c.target->objectName().toStdString();
        ui.shown.clear();
        f.mskStartTime->setText("2024-03-05 08:00");
        f.mskStartTime->setCursorPosition(10);
        f.mskStopTime->setText("2024-03-06 08:00");
        f.mskStopTime->setCursorPosition(10);
        f.txtDosage->setText("0.5");
        // The dose box starts disabled, yet the Dosage case expects focus there, so going to that
        // failure must reopen it.
        f.txtDosage->setEnabled(false);
        f.txtOthers->setFocus();
        CheckFailure failure = checkFailure(u8("不能为空"), u8("提示"), c.focus, vbCritical);
        failure.row = 2;
        failure.column = CostQuantity;
        goToCheckFailure(f, failure);
        ASSERT_EQ(ui.shown.size(), 1u) << name;
        EXPECT_EQ(ui.shown[0].text, u8("不能为空")) << name;
        EXPECT_EQ(focused(), c.target) << name;
    }

    // The dose box is opened for the correction with its text selected; a
    // time box's caret goes to its start; the grid to the failing cell.
    f.txtDosage->setEnabled(false);
    goToCheckFailure(f, checkFailure(QString(), QString(), CheckFocus::Dosage, 0));
    EXPECT_TRUE(f.txtDosage->isEnabled());
    EXPECT_EQ(f.txtDosage->selectedText(), "0.5");
    goToCheckFailure(f, checkFailure(QString(), QString(), CheckFocus::StartTimeCaret, 0));
    EXPECT_EQ(f.mskStartTime->cursorPosition(), 0);
    goToCheckFailure(f, checkFailure(QString(), QString(), CheckFocus::StopTimeCaret, 0));
    EXPECT_EQ(f.mskStopTime->cursorPosition(), 0);
    CheckFailure line = checkFailure(QString(), QString(), CheckFocus::ChargeGrid, 0);
    line.row = 2;
    line.column = CostQuantity;
    goToCheckFailure(f, line);
    EXPECT_EQ(f.grdOrderCosts->Row(), 2);
    EXPECT_EQ(f.grdOrderCosts->Col(), CostQuantity);

    // A field the rules keep disabled is not forced open: the focus stays.
    f.cmbType->setEnabled(false);
    f.txtOthers->setFocus();
    goToCheckFailure(f, checkFailure(QString(), QString(), CheckFocus::Type, 0));
    EXPECT_EQ(focused(), f.txtOthers);
}

TEST_F(OrderFormTest, ARefusedFrequencyIsClearedWithoutItsChangeRule)
{
    build(true);
    // An entry is selected so that clearing it to -1 would normally emit currentIndexChanged.
    f.cmbFrequency->setCurrentIndex(1);
    int changes = 0;
    // Counts change notifications; the failure must empty the box with this signal held back.
    QObject::connect(f.cmbFrequency, &QComboBox::currentIndexChanged, [&] { ++changes; });
    CheckFailure failure = checkFailure(u8("频率不对"), QString(), CheckFocus::Frequency, 0);
    // clearFrequency asks goToCheckFailure to empty the frequency box as well as to focus it.
    failure.clearFrequency = true;
    goToCheckFailure(f, failure);
    EXPECT_EQ(f.cmbFrequency->currentIndex(), -1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(focused(), f.cmbFrequency);
}

}  // namespace
