#include "orders/windows/frmOrder.h"

#include "core/ChargeEntryGrid.h"
#include "core/ComboShortcuts.h"
#include "core/QtPickers.h"
#include "core/frmPhamStock.h"
#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "orders/OrderListRules.h"
#include "orders/windows/frmOrdersList.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/OrderSave.h"
#include "platform/AppError.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/PickerServices.h"
#include "support/DemoStoreTest.h"
#include "../insurance/InsuranceTestSupport.h"
#include "OrdersListSupport.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/TypedPrices.h"
#include "support/TypedQuantities.h"
#include "support/MessageBoxes.h"
#include "support/ShownModally.h"
#include "support/SpecPickList.h"
#include "support/Utf8.h"
#include "support/DialogChecks.h"
#include "support/EditorLeaving.h"
#include "support/EditorEntries.h"
#include "support/EditorSaving.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <type_traits>

using namespace OrderList;

namespace {

// The order list on the demo hospital and the editor it opens; Base gives
// the store (the demo's own, or the insurance tests' with the demo built in).
template <class Base>
class EditorFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if constexpr (std::is_same_v<Base, InsuranceTest>)
            buildDemoHospital(*this->store, QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        loadWardWorkstation();
        LoadFreqAndAdministration();
        list = firstDepartmentOrdersList();
        ui.clear();
    }
    void TearDown() override
    {
        editor.reset();
        list.reset();
        resetSharedRecords();
        Base::TearDown();
    }

    // The list showing every order of the bed's patient.
    void showPatient(const QString& bed)
    {
        typeIntoBox(list->mskBedNo, bed);
        pressKey(list->mskBedNo, Qt::Key_Return);
        ASSERT_NE(QApplication::focusWidget(), list->mskBedNo);
        list->optTypePermanent->click();
        list->optTypeAll->click();
        ASSERT_GT(grid()->Rows(), 1);
    }

    // A new editor as the list opens it.
    frmOrder& open()
    {
        editor = std::make_unique<frmOrder>();
        editor->grdList = grid();
        editor->rowsTarget = list.get();
        editor->GetOrder = [this](frmOrder& e) { return list->GetOrder(e); };
        return *editor;
    }
    frmOrder& openNew()
    {
        frmOrder& e = open();
        e.SetAddMode();
        e.PatientID = list->patientId();
        e.VisitID = list->visitId();
        e.ChargeType = list->chargeType();
        e.isActive = true;
        return e;
    }
    // Browsing the list's row.
    frmOrder& openAt(int row)
    {
        select(row);
        frmOrder& e = open();
        e.SetDisplayMode();
        EXPECT_TRUE(e.GetOrder(e));
        return e;
    }
    void select(int row)
    {
        grid()->setRow(row);
        grid()->setRowSel(row);
    }
    int firstRow(const std::function<bool(int)>& match) const
    {
        for (int r = 1; r < grid()->Rows(); ++r)
            if (match(r))
                return r;
        return -1;
    }
    QString cell(int row, int col) const { return grid()->TextMatrix(row, col); }
    FlexGrid* grid() const { return list->grdOrderList; }

    // A nursing order typed in full, with one charge line.
    void typeNursingOrder(frmOrder& e)
    {
        pick(e.CmbClass, "护理");
        e.cmbType->setCurrentIndex(OrderLongTerm);
        EXPECT_TRUE(typeAndLeave(e.txtOrder, QStringLiteral("YJHL")));
        EXPECT_EQ(e.txtOrder->text(), u8("一级护理"));
        EXPECT_EQ(e.txtPerformBy->property("Tag").toString(), Demo::Dept1);
        e.cmbFrequency->setCurrentIndex(e.cmbFrequency->findText(QStringLiteral("qd")) >= 0
                                            ? e.cmbFrequency->findText(QStringLiteral("qd"))
                                            : 0);
        e.cmbBillAttr->setCurrentIndex(BillingNormal);
        FlexGrid* costs = e.grdOrderCosts;
        costs->setRows(2);
        const QString line[] = {u8("护理费"), u8("一级护理费"), "-", u8("日"), "1", "T0001", "E", "12.5"};
        for (int c = 0; c < 8; ++c)
            costs->setTextMatrix(1, c, line[c]);
    }

    // A drug typed in full, 1 g, billed as 不计价 so that it has no charge
    // line.
    static void typeUnbilledDrug(frmOrder& e)
    {
        e.ItemCode = Demo::DrugAntibacterial;
        e.txtOrder->setText(u8("头孢曲松钠"));
        e.txtDosage->setText("1");
        e.cmbDosageUnit->setText("g");
        e.txtPerformBy->setText(GetDeptName(Demo::WestPharmacy));
        e.txtPerformBy->setProperty("Tag", Demo::WestPharmacy);
        e.cmbBillAttr->setCurrentIndex(BillingNone);
    }

    UiRecorder ui;
    std::unique_ptr<frmOrdersList> list;
    std::unique_ptr<frmOrder> editor;
};

class OrderEditorTest : public EditorFixture<DemoStoreTest>
{
};

TEST_F(OrderEditorTest, LoadsItsListsAndWalksTheFieldsInTabOrder)
{
    frmOrder& e = open();
    EXPECT_EQ(e.windowTitle(), u8("医嘱内容"));
    EXPECT_TRUE(fixedSizeDialog(&e));
    EXPECT_EQ(e.cmbType->itemText(1), u8("临时"));
    EXPECT_EQ(e.cmbBillAttr->itemText(2), u8("不计价"));
    EXPECT_EQ(e.cmbDurationUnits->itemText(0), u8("分钟"));
    ASSERT_TRUE(gFreqTable.isSized());
    ASSERT_EQ(e.cmbFrequency->count(), gFreqTable.count());
    EXPECT_EQ(e.cmbFrequency->itemText(0), gFreqTable.at(1, 0).toString());
    ASSERT_EQ(e.cmbAdministration->count(), gAdminTable.count());
    EXPECT_GE(e.CmbClass->findText(u8("药品")), 0);
    EXPECT_EQ(e.grdOrderCosts->Cols(), CostColumnCount);
    EXPECT_EQ(e.grdOrderCosts->TextMatrix(0, CostPrice), u8("单价"));
    for (int c : {CostItemCode, CostClassCode, CostPriceEditable, CostBaseQuantity, CostRouteMark})
        EXPECT_TRUE(e.grdOrderCosts->ColHidden(c)) << c;

    // Enter leads from field to field as Tab does; a digit in a list box
    // picks its entry.
    showPatient(QStringLiteral("01"));
    e.SetAddMode();
    e.show();
    QApplication::setActiveWindow(&e);
    e.cmbType->setFocus();
    pressKey(e.cmbType, Qt::Key_2);
    EXPECT_EQ(e.cmbType->currentText(), u8("临时"));
    pressKey(e.cmbType, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e.CmbClass);
    e.txtEnterDoctor->setFocus();
    pressKey(e.txtEnterDoctor, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e.cbSave);
    // Ctrl+F goes to the charge lines; 退出 closes the window.
    e.txtOthers->setFocus();
    QTest::keyClick(e.txtOthers, Qt::Key_F, Qt::ControlModifier);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == e.grdOrderCosts || e.grdOrderCosts->isAncestorOf(focused));
    ui.queueAnswer(vbYes);
    e.cbExit_Click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.result(), QDialog::Rejected);
}

// More boxes and buttons than letters: the order's own fields and the
// buttons each have a letter of their own, the boxes that only record who
// did what and when a digit each; the patient header's read-only boxes share
// one letter, and pressing it again moves on to the next box.
TEST_F(OrderEditorTest, EveryLabelReachesItsBoxByItsLetter)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    // A whole order, so that no field refuses to let the focus go; which
    // fields are open depends on the order, and here each must be reached.
    typeNursingOrder(e);
    for (QLabel* label : e.findChildren<QLabel*>())
        if (label->buddy())
            label->buddy()->setEnabled(true);
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    const QList<QList<QWidget*>> shared = {
        {e.txtBedNo, e.txtName, e.txtSex, e.txtAge, e.txtDiagonis, e.txtDoctor},
    };
    EXPECT_TRUE(labelsReachTheirBoxes(&e, shared));
}

// A ward PC's screen can be lower than the editor's form (a 1024 x 768
// screen less its task bar, or larger text): the editor opens whole in the
// screen's free area, its buttons in reach, and the charge lines scroll in
// the room left, still showing a few lines.
TEST_F(OrderEditorTest, OpensWholeInAScreenLowerThanItsForm)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    const QRect free = e.screen()->availableGeometry();
    QFont larger = e.font();
    while (e.sizeHint().height() <= free.height()) {
        larger.setPointSizeF(larger.pointSizeF() + 0.5);
        e.setFont(larger);
    }
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // Its height is what the screen lacks (this screen is also narrower than
    // the editor at this size of text).
    const QRect frame = e.frameGeometry();
    EXPECT_TRUE(frame.top() >= free.top() && frame.bottom() <= free.bottom())
        << "free " << free.top() << "-" << free.bottom() << ", editor " << frame.top() << "-" << frame.bottom();
    const int saveBottom = e.cbSave->mapToGlobal(QPoint(0, e.cbSave->height() - 1)).y();
    EXPECT_LE(saveBottom, free.bottom());
    const int lines = e.grdOrderCosts->viewport()->height() / e.grdOrderCosts->verticalHeader()->defaultSectionSize();
    EXPECT_GE(lines, 3);
}

TEST_F(OrderEditorTest, ModesSwitchTheFrameTheGridAndTheButtons)
{
    showPatient(QStringLiteral("01"));
    const int row = firstRow([&](int r) { return cell(r, ColStatus) == "1" && cell(r, ColSubNo) == "1"; });
    ASSERT_GT(row, 0);
    frmOrder& e = openAt(row);
    struct Case {
        const char* mode;
        std::function<void()> enter;
        bool editing;
    } cases[] = {
        {"浏览", [&] { e.SetDisplayMode(); }, false},
        {"新增", [&] { e.SetAddMode(); }, true},
        {"浏览", [&] { e.CbCancel_Click(); }, false},
        {"修改", [&] { e.cbEdit_Click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        c.enter();
        EXPECT_EQ(e.showMode, u8(c.mode));
        EXPECT_EQ(e.frameOrder->isEnabled(), c.editing);
        EXPECT_EQ(e.grdOrderCosts->Editable() != 0, c.editing);
        for (QPushButton* b : {e.cbSave, e.CbCancel, e.cbAdd, e.cbDelete})
            EXPECT_EQ(b->isEnabled(), c.editing) << b->objectName().toStdString();
        for (QPushButton* b : {e.cbPrev, e.cbNext, e.cbInsert, e.cbEdit})
            EXPECT_EQ(b->isEnabled(), !c.editing) << b->objectName().toStdString();
    }
    // Adding starts from empty order fields, the operator ordering; a change
    // keeps the sub-order box closed.
    e.SetAddMode();
    EXPECT_TRUE(e.txtOrder->text().isEmpty());
    EXPECT_EQ(e.grdOrderCosts->Rows(), 1);
    EXPECT_EQ(e.txtEnterDoctor->text(), Demo::OperatorName);
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    EXPECT_EQ(e.mskStopTime->text(), QString());   // no stop time: an empty box
    EXPECT_TRUE(e.chkSubOrder->isEnabled());
    e.CbCancel_Click();
    EXPECT_EQ(e.txtOrder->text(), cell(row, ColText));
    e.cbEdit_Click();
    EXPECT_FALSE(e.chkSubOrder->isEnabled());
}

TEST_F(OrderEditorTest, EditIsRefusedForSubmittedOrders)
{
    showPatient(QStringLiteral("01"));
    const int row = firstRow([&](int r) { return cell(r, ColStatus) == "2"; });
    ASSERT_GT(row, 0);
    frmOrder& e = openAt(row);
    e.cbEdit_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), u8("只能修改新增的医嘱，操作失败!"));
    EXPECT_EQ(e.showMode, u8("浏览"));
}

TEST_F(OrderEditorTest, PreviousAndNextWalkTheListAndStopAtItsEnds)
{
    showPatient(QStringLiteral("01"));
    const int last = grid()->Rows() - 1;
    frmOrder& e = openAt(1);
    EXPECT_EQ(e.txtOrder->text(), cell(1, ColText));
    e.cbPrev_Click();
    EXPECT_EQ(grid()->RowSel(), 1);
    EXPECT_EQ(e.txtOrder->text(), cell(1, ColText));
    e.cbNext_Click();
    EXPECT_EQ(grid()->RowSel(), 2);
    EXPECT_EQ(e.txtOrder->text(), cell(2, ColText));
    EXPECT_TRUE(e.isActive);
    EXPECT_EQ(e.Orderno, qint32(Val(cell(2, ColOrderNo))));
    select(last);
    e.cbNext_Click();
    EXPECT_EQ(grid()->RowSel(), last);
    e.cbPrev_Click();
    EXPECT_EQ(grid()->RowSel(), last - 1);
    EXPECT_TRUE(cell(last - 1, ColText).startsWith(e.txtOrder->text()));
    EXPECT_EQ(e.showMode, u8("浏览"));
}

// Nothing of the order shown before survives into the next: dose, route and
// duration of a drug order are gone on a nursing order.
TEST_F(OrderEditorTest, LoadingAnOrderLeavesNothingOfThePreviousOne)
{
    showPatient(QStringLiteral("01"));
    const int drug = firstRow([&](int r) { return cell(r, ColClass) == u8("药品") && !cell(r, ColRoute).isEmpty(); });
    const int other = firstRow([&](int r) { return !cell(r, ColClass).isEmpty() && cell(r, ColClass) != u8("药品") &&
                                                   cell(r, ColRoute).isEmpty(); });
    ASSERT_GT(drug, 0);
    ASSERT_GT(other, 0);
    frmOrder& e = openAt(drug);
    EXPECT_FALSE(e.cmbAdministration->currentText().isEmpty());
    select(other);
    ASSERT_TRUE(e.GetOrder(e));
    EXPECT_TRUE(e.cmbAdministration->currentText().isEmpty());
    EXPECT_TRUE(e.txtDosage->text().isEmpty());
    EXPECT_EQ(e.CmbClass->currentText(), cell(other, ColClass));
}

TEST_F(OrderEditorTest, ChargeLinesAddedAndDeleted)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    FlexGrid* costs = e.grdOrderCosts;
    // The first line of an empty grid is Western drugs; later ones repeat
    // the class above; a line without an item takes no further line.
    e.cbAdd_Click();
    ASSERT_EQ(costs->Rows(), 2);
    EXPECT_EQ(costs->TextMatrix(1, CostClassName), u8("西药"));
    EXPECT_EQ(costs->TextMatrix(1, CostClassCode), "A");
    e.cbAdd_Click();
    EXPECT_EQ(costs->Rows(), 2);
    costs->setTextMatrix(1, CostItemName, u8("棉签"));
    costs->setTextMatrix(1, CostClassName, u8("材料"));
    costs->setTextMatrix(1, CostClassCode, "M");
    costs->setRow(1);
    e.cbAdd_Click();
    ASSERT_EQ(costs->Rows(), 3);
    EXPECT_EQ(costs->TextMatrix(2, CostClassCode), "M");

    struct Case {
        int billing;
        int row;
        int rowsAfter;
    } cases[] = {{BillingNormal, 1, 3}, {BillingNormal, 2, 2}, {BillingNone, 1, 1}};
    for (const Case& c : cases) {
        e.cmbBillAttr->setCurrentIndex(c.billing);
        costs->setRow(c.row);
        costs->setRowSel(c.row);
        e.cbDelete_Click();
        EXPECT_EQ(costs->Rows(), c.rowsAfter) << c.billing << " row " << c.row;
    }
}

TEST_F(OrderEditorTest, ClassAndTypeSteerTheOtherFields)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    pick(e.CmbClass, "检查");
    EXPECT_EQ(e.cmbType->currentIndex(), OrderTemporary);
    EXPECT_FALSE(e.cmbFrequency->isEnabled());
    EXPECT_FALSE(e.mskStopTime->isEnabled());
    EXPECT_FALSE(e.txtDosage->isEnabled());
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    pick(e.CmbClass, "膳食");
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNone);
    pick(e.CmbClass, "药品");
    EXPECT_TRUE(e.txtDosage->isEnabled());
    EXPECT_TRUE(e.cmbAdministration->isEnabled());
    // Long-term chosen for a class ordered only as temporary, and the type
    // box left: the class box goes back to its first entry.
    pick(e.CmbClass, "检查");
    e.cmbType->setCurrentIndex(OrderLongTerm);
    EXPECT_TRUE(e.cmbFrequency->isEnabled());
    bool cancel = false;
    e.cmbType_Validate(cancel);
    EXPECT_EQ(e.CmbClass->currentIndex(), 0);
    // 自带药 for a non-drug order falls back when the box is left.
    pick(e.CmbClass, "护理");
    e.cmbBillAttr->setCurrentIndex(BillingSelfBrought);
    e.cmbBillAttr_LostFocus();
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(OrderEditorTest, SubOrderOfTheSelectedOrder)
{
    showPatient(QStringLiteral("01"));
    const int submitted = firstRow([&](int r) { return cell(r, ColStatus) != "1"; });
    const int notDrug = firstRow([&](int r) {
        return cell(r, ColStatus) == "1" && !cell(r, ColClass).isEmpty() && cell(r, ColClass) != u8("药品");
    });
    const int drug = firstRow([&](int r) { return cell(r, ColStatus) == "1" && cell(r, ColClass) == u8("药品"); });
    ASSERT_GT(submitted, 0);
    ASSERT_GT(drug, 0);
    struct Refusal {
        int row;
        const char* message;
    } refusals[] = {{submitted, "只有新开的医嘱才能增加子医嘱"}, {notDrug, "只有药品类医嘱才能增加子医嘱"}};
    frmOrder& e = openNew();
    for (const Refusal& r : refusals) {
        if (r.row < 0)
            continue;
        ui.clear();
        select(r.row);
        e.chkSubOrder->setChecked(true);
        e.chkSubOrder_Click();
        EXPECT_EQ(ui.lastText(), u8(r.message));
        EXPECT_FALSE(e.chkSubOrder->isChecked());
        EXPECT_TRUE(e.CmbClass->isEnabled());
        EXPECT_EQ(e.Orderno, 0);
    }

    ui.clear();
    select(drug);
    e.chkSubOrder->setChecked(true);
    e.chkSubOrder_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.Orderno, qint32(Val(cell(drug, ColOrderNo))));
    EXPECT_EQ(e.CmbClass->currentText(), u8("药品"));
    EXPECT_EQ(e.cmbAdministration->currentText(), cell(drug, ColRoute));
    EXPECT_EQ(e.cmbFrequency->currentText(), cell(drug, ColFrequency));
    EXPECT_TRUE(e.txtOrder->text().isEmpty());
    EXPECT_EQ(e.grdOrderCosts->Rows(), 1);
    for (QWidget* w : std::initializer_list<QWidget*>{e.cmbType, e.CmbClass, e.mskStartTime, e.cmbAdministration,
                                                      e.txtDuration, e.txtOthers, e.txtEnterDoctor})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(e.txtDosage->isEnabled());
    EXPECT_TRUE(e.txtPerformSchedule->isEnabled());

    e.chkSubOrder->setChecked(false);
    e.chkSubOrder_Click();
    EXPECT_EQ(e.Orderno, 0);
    EXPECT_TRUE(e.CmbClass->isEnabled());
    EXPECT_EQ(e.CmbClass->currentText(), u8("药品"));
}

TEST_F(OrderEditorTest, SubOrderWhoseMainOrderIsGone)
{
    showPatient(QStringLiteral("01"));
    const int drug = firstRow([&](int r) { return cell(r, ColStatus) == "1" && cell(r, ColClass) == u8("药品"); });
    ASSERT_GT(drug, 0);
    frmOrder& e = openNew();
    pick(e.CmbClass, "护理");
    store->execute(QStringLiteral("delete from ordadm.dbo.orders where patient_id = ? and order_no = ?"),
                   {list->patientId(), cell(drug, ColOrderNo).toInt()});
    select(drug);
    e.chkSubOrder->setChecked(true);
    e.chkSubOrder_Click();
    EXPECT_EQ(ui.lastText(), u8("无此医嘱记录！"));
    // Ticked, nothing copied or locked: the nurse unticks it to go on.
    EXPECT_TRUE(e.chkSubOrder->isChecked());
    EXPECT_EQ(e.CmbClass->currentText(), u8("护理"));
    EXPECT_TRUE(e.CmbClass->isEnabled());
}

// A change of a sub-order keeps what it shares with its main order locked;
// a temporary order has no frequency to change.
TEST_F(OrderEditorTest, EditModeOfSubAndTemporaryOrders)
{
    showPatient(QStringLiteral("01"));
    const int sub = firstRow([&](int r) { return cell(r, ColSubNo).toInt() > 1; });
    const int temporary = firstRow([&](int r) {
        return cell(r, ColStatus) == "1" && cell(r, ColType) == "1" && cell(r, ColSubNo) == "1";
    });
    ASSERT_GT(sub, 0);
    ASSERT_GT(temporary, 0);
    frmOrder& e = openAt(sub);
    EXPECT_TRUE(e.chkSubOrder->isChecked());
    e.SetEditMode();  // as the list's change button opens it
    for (QWidget* w : std::initializer_list<QWidget*>{e.cmbType, e.CmbClass, e.mskStartTime, e.cmbAdministration,
                                                      e.cmbFrequency, e.txtEnterDoctor})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(e.txtDosage->isEnabled());

    select(temporary);
    frmOrder& t = openAt(temporary);
    t.cbEdit_Click();
    ASSERT_EQ(t.showMode, u8("修改"));
    EXPECT_FALSE(t.cmbFrequency->isEnabled());
    EXPECT_EQ(t.cmbFrequency->currentIndex(), -1);
    EXPECT_FALSE(t.mskStopTime->isEnabled());
    EXPECT_TRUE(t.txtPerformSchedule->isEnabled());
    EXPECT_EQ(t.freqCounter, 1);
}

// The hint line names the entries of the list box that has the focus; the
// item box cannot be entered before a class is chosen.
TEST_F(OrderEditorTest, HintLineAndTheItemBoxWithoutAClass)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    e.show();
    QApplication::setActiveWindow(&e);
    e.cmbType->setFocus();
    EXPECT_EQ(e.labHint1->text(), GetShortcutText(e.cmbType));
    EXPECT_FALSE(e.labHint1->text().isEmpty());
    e.CmbClass->setCurrentIndex(-1);
    e.txtOrder->setFocus();
    EXPECT_EQ(ui.lastText(), u8("请先选择医嘱类别"));
    EXPECT_EQ(QApplication::focusWidget(), e.CmbClass);
    ui.clear();
    pick(e.CmbClass, "护理");
    e.txtOrder->setFocus();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(e.labHint1->text(), u8("请直接输入价表项目的名称或拼音字头码"));
}

// A right-to-left override typed or pasted into 医嘱内容 would turn the dose
// the nurse types after it around on every screen and sheet: the box refuses
// it, and keeps what she typed around it.
TEST_F(OrderEditorTest, AFormatControlTypedOrPastedIntoTheOrderTextIsRefused)
{
    guardTextBoxes();
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    pick(e.CmbClass, "护理");
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    e.txtOrder->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), e.txtOrder);
    ui.clear();
    const auto typeKeys = [](const QString& text) {
        for (const QChar c : text)
            pressKey(QApplication::focusWidget(), 0, QString(c));
    };
    typeKeys(u8("青霉素注射液 \u202Egm 005"));
    EXPECT_EQ(e.txtOrder->text(), u8("青霉素注射液 gm 005"));
    QApplication::clipboard()->setText(u8(" \u2067qd\u2069"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.txtOrder->text(), u8("青霉素注射液 gm 005"));
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join("\n").toStdString();
}

// The ordering doctor from the staff dictionary and the performing
// department from the department dictionary, by what the nurse types; an
// unchanged box looks nothing up.
TEST_F(OrderEditorTest, DoctorAndDepartmentLookedUpByInputCode)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    struct Case {
        QLineEdit* box;
        const char* typed;
        bool accepted;
        const char* text;
        const char* code;
        const char* said;  // what a lookup that found nothing tells the nurse
    } cases[] = {
        // A nurse is no doctor. A refused box keeps the focus until a
        // doctor is found.
        {e.txtEnterDoctor, "ZM", false, "", "", "没有找到医生“ZM”，请重新输入"},
        {e.txtEnterDoctor, "XYZ", false, "", "", "没有找到医生“XYZ”，请重新输入"},
        {e.txtEnterDoctor, "ZJG", true, "张建国", "0301", nullptr},  // the picker's code of a doctor is his department
        {e.txtPerformBy, "FSK", true, "放射科", "1202", nullptr},
        // An unknown department keeps the text typed and loses the code.
        {e.txtPerformBy, "QQQQ", false, "QQQQ", "", "没有找到科室“QQQQ”，请重新输入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui.clear();
        EXPECT_EQ(typeAndLeave(c.box, u8(c.typed)), c.accepted);
        EXPECT_EQ(c.box->text(), u8(c.text));
        EXPECT_EQ(c.box->property("Tag").toString(), u8(c.code));
        EXPECT_EQ(ui.texts(), c.said ? QStringList{u8(c.said)} : QStringList{});
    }
    // Left unchanged, or changed only by blanks: no lookup, the code stays.
    e.txtPerformBy->setText(u8("放射科"));
    e.txtPerformBy->setProperty("Tag", Demo::RadiologyDept);
    ui.clear();
    EXPECT_TRUE(typeAndLeave(e.txtPerformBy, u8(" 放射科 ")));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.txtPerformBy->property("Tag").toString(), Demo::RadiologyDept);
}

// ---- the item and its charge lines ----------------------------------------

// ---- closing ------------------------------------------------------------------

// Typed work is not thrown away unasked: each way out of an editor whose
// order differs from the one it began with asks first; No keeps the editor
// open with what was typed, Yes closes it.
TEST_F(OrderEditorTest, ClosingAChangedOrderAsksFirst)
{
    showPatient(QStringLiteral("01"));
    for (const EditorCloseWay& way : editorCloseWays) {
        SCOPED_TRACE(way.name);
        frmOrder& e = openNew();
        e.show();
        QApplication::setActiveWindow(&e);
        typeNursingOrder(e);
        ui.clear();
        ui.queueAnswer(vbNo);
        way.close(e);
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(oneDiscardQuestion(ui));
        EXPECT_EQ(e.txtOrder->text(), u8("一级护理"));
        EXPECT_EQ(e.grdOrderCosts->Rows(), 2);
        EXPECT_EQ(e.showMode, u8("新增"));

        ui.queueAnswer(vbYes);
        way.close(e);
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(e.result(), QDialog::Rejected);
        EXPECT_EQ(ui.shown.size(), 2u);
    }
}

// An editor that holds what it began with closes at once, whichever way.
TEST_F(OrderEditorTest, ClosingAnUnchangedOrderAsksNothing)
{
    showPatient(QStringLiteral("01"));
    const int row = firstRow([&](int r) { return cell(r, ColStatus) == "1" && cell(r, ColSubNo) == "1"; });
    ASSERT_GT(row, 0);
    const std::vector<EditorEntry<frmOrder>> states = {
        {"a new order, nothing typed", [&]() -> frmOrder& { return openNew(); }},
        {"browsing", [&]() -> frmOrder& { return openAt(row); }},
        {"a change begun, nothing changed",
         [&]() -> frmOrder& {
             frmOrder& e = openAt(row);
             e.cbEdit_Click();
             return e;
         }},
        // What is stored is no longer at risk.
        {"a new order just saved",
         [&]() -> frmOrder& {
             frmOrder& e = openNew();
             typeNursingOrder(e);
             e.cbSave_Click();
             return e;
         }},
    };
    leaveEachWay<frmOrder>(states, ui, [&](frmOrder& e, const EditorCloseWay& way) {
        way.close(e);
        EXPECT_FALSE(e.isVisible());
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    });
}

class OrderEditorItems : public OrderEditorTest
{
protected:
    void SetUp() override
    {
        OrderEditorTest::SetUp();
        gSysParam.WestCode = Demo::WestPharmacy;
        gSysParam.WestName = GetDeptName(Demo::WestPharmacy);
        showPatient(QStringLiteral("01"));
    }
    // Types into the item box and leaves it; true when the focus may go.
    bool typeItem(frmOrder& e, const char* typed) { return typeAndLeave(e.txtOrder, u8(typed)); }
    bool typeDose(frmOrder& e, const char* dose) { return typeAndLeave(e.txtDosage, u8(dose)); }
    static QStringList column(const frmOrder& e, int col)
    {
        QStringList texts;
        for (int r = 1; r < e.grdOrderCosts->Rows(); ++r)
            texts << e.grdOrderCosts->TextMatrix(r, col);
        return texts;
    }
    // The drug the nurse picks from the stock list the lookup offers.
    void pickDrug(const char* code, const char* itemSpec, const char* unit, const char* name, double dosePerUnit,
                  const char* doseUnit)
    {
        PhamStockChoice c;
        c.phamCode = u8(code);
        c.phamSpec = u8(itemSpec);
        c.phamUnit = u8(unit);
        c.phamName = u8(name);
        c.packSpec1 = dosePerUnit;
        c.packUnit1 = u8(doseUnit);
        c.packRetail = Currency::fromInteger(1);
        c.location = u8("乙");
        pickers.queuePhamStock(c);
    }
    // A new long-term drug order of the drug picked for the typed code.
    frmOrder& newDrugOrder(const char* typed, const char* code, const char* itemSpec, const char* unit, const char* name,
                           double dosePerUnit, const char* doseUnit)
    {
        frmOrder& e = openNew();
        pick(e.CmbClass, "药品");
        e.cmbType->setCurrentIndex(OrderLongTerm);
        pickDrug(code, itemSpec, unit, name, dosePerUnit, doseUnit);
        EXPECT_TRUE(typeItem(e, typed));
        return e;
    }
    // At the keyboard, from the first box of a new order to its item box: a
    // long-term drug order.
    void keysToALongTermDrugsItem(frmOrder& e)
    {
        const auto key = [](int k) { pressKey(QApplication::focusWidget(), k); };
        ASSERT_EQ(QApplication::focusWidget(), e.chkSubOrder);
        key(Qt::Key_Return);
        key(Qt::Key_1);  // 长期
        key(Qt::Key_Return);
        key(Qt::Key_1 + e.CmbClass->findText(u8("药品")));
        key(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), e.txtOrder);
    }
    // A new order's editor shown and active, as the list's 新增 leaves it.
    frmOrder& showNew()
    {
        frmOrder& e = openNew();
        e.show();
        QApplication::setActiveWindow(&e);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        return e;
    }
    // At the keyboard, as the nurse gets the stock pick list: the code typed
    // into the item box and left with Enter; the list takes the row of the
    // pack given, or Esc without one.
    void pickFromStockList(frmOrder& e, const char* typed, const char* pack)
    {
        ShownModally<frmPhamStock> list([&](frmPhamStock* p) {
            if (!pack) {
                pressKey(p->vsPham, Qt::Key_Escape);
                return;
            }
            int row = 1;
            while (row < p->vsPham->Rows() && !p->vsPham->TextMatrix(row, 1).startsWith(u8(pack)))
                ++row;
            ASSERT_LT(row, p->vsPham->Rows()) << pack;
            for (int r = 1; r < row; ++r)
                pressKey(p->vsPham, Qt::Key_Down);
            pressKey(p->vsPham, Qt::Key_Return, QStringLiteral("\r"));
        });
        typeToFocus(u8(typed));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(list.shown);
        // The window manager gives the editor back its activation once the
        // list has gone; the offscreen platform does not always.
        QApplication::setActiveWindow(&e);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
    }
    Currency stockPrice(const char* drug)
    {
        return CCur(scalar("select retail_price from phamstorenew.dbo.pham_stock_table where storage = ?"
                           " and pham_code = ? order by batch_time, batch_no",
                           {Demo::WestPharmacy, u8(drug)}));
    }

    PickerRecorder pickers;
};

TEST_F(OrderEditorItems, ClinicItemsTheirDepartmentAndLinkedLines)
{
    struct Case {
        const char* cls;
        const char* typed;
        bool accepted;
        const char* text;
        const char* itemCode;
        QString dept;
        bool deptOpen;
        int billing;
        QStringList lineCodes;
    } cases[] = {
        {"检查", "XBZWP", true, "胸部正位片", "D0001", Demo::RadiologyDept, false, BillingNormal, {"D0001"}},
        {"护理", "YJHL", true, "一级护理", "H0002", Demo::Dept1, true, BillingNormal, {"H0002"}},
        // An infusion brings its giving set.
        {"处置", "JMSY", true, "静脉输液", "E0001", Demo::Dept1, true, BillingNormal, {"E0001", "E0007"}},
        {"其它", "随便写的医嘱", true, "随便写的医嘱", "smxwzyz", Demo::Dept1, true, BillingNone, {}},
        {"检查", "没有这一项", false, "", "", QString(), true, BillingNormal, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frmOrder& e = openNew();
        pick(e.CmbClass, c.cls);
        EXPECT_EQ(typeItem(e, c.typed), c.accepted);
        EXPECT_EQ(e.txtOrder->text(), u8(c.text));
        EXPECT_EQ(e.ItemCode, u8(c.itemCode));
        if (!c.accepted)
            continue;
        EXPECT_EQ(e.txtPerformBy->property("Tag").toString(), c.dept);
        EXPECT_EQ(e.txtPerformBy->text(), GetDeptName(c.dept));
        EXPECT_EQ(e.txtPerformBy->isEnabled(), c.deptOpen);
        EXPECT_EQ(e.cmbBillAttr->currentIndex(), c.billing);
        EXPECT_EQ(column(e, CostItemCode), c.lineCodes);
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A free text that names no item leaves the order 不计价 (a drug not chosen
// leaves the billing alone); the item then chosen is billed as when chosen
// first, with its charge lines, and a drug order is stored billed.
TEST_F(OrderEditorItems, ItemChosenAfterAMistypedNameIsBilledAsIfChosenFirst)
{
    struct Case {
        const char* cls;
        const char* mistyped;
        const char* typed;
        bool drug;
        int billingAfterMiss;
        QStringList lineCodes;
    } cases[] = {
        // No drug chosen is said, and bills nothing differently.
        {"药品", "QQQXZ", "TBQSN", true, BillingNormal, {Demo::DrugAntibacterial}},
        // A free-text class takes the miss as a text order.
        {"处置", "静脉输液错", "JMSY", false, BillingNone, {"E0001", "E0007"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        frmOrder& e = openNew();
        pick(e.CmbClass, c.cls);
        e.cmbType->setCurrentIndex(OrderTemporary);
        ui.clear();
        EXPECT_TRUE(typeItem(e, c.mistyped));
        ASSERT_EQ(e.cmbBillAttr->currentIndex(), c.billingAfterMiss);
        EXPECT_EQ(ui.lastText(), c.drug ? noDrugChosenMessage(QString()) : QString());
        if (c.drug)
            pickDrug("Y0002", "1g", "支", "头孢曲松钠", 1, "g");
        ASSERT_TRUE(typeItem(e, c.typed));
        EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
        EXPECT_EQ(column(e, CostItemCode), c.lineCodes);
        if (!c.drug)
            continue;
        ASSERT_TRUE(typeDose(e, "1"));
        pick(e.cmbAdministration, "口服");
        ui.clear();
        e.cbSave_Click();
        ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        Recordset stored = store->execute(QStringLiteral("select billing_attr from ordadm.dbo.orders"
                                                         " where patient_id = ? and order_no = ? and order_sub_no = ?"),
                                          {list->patientId(), e.Orderno, e.OrderSubNo});
        ASSERT_FALSE(stored.Eof());
        EXPECT_EQ(stored["billing_attr"].toInt(), 1);  // 正常计价
        EXPECT_EQ(scalar("select count(*) from ordadm.dbo.order_costs where patient_id = ? and order_no = ?",
                         {list->patientId(), e.Orderno})
                      .toInt(),
                  c.lineCodes.size());
    }
}

// A nurse's own 不计价 is hers: only the one a miss set goes with the miss.
TEST_F(OrderEditorItems, BillingChosenByHandAfterAMissStays)
{
    frmOrder& e = openNew();
    pick(e.CmbClass, "处置");
    EXPECT_TRUE(typeItem(e, "静脉输液错"));
    ASSERT_EQ(e.cmbBillAttr->currentIndex(), BillingNone);
    e.cmbBillAttr->setCurrentIndex(BillingNormal);
    e.cmbBillAttr->setCurrentIndex(BillingNone);
    ASSERT_TRUE(typeItem(e, "JMSY"));
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNone);
    EXPECT_EQ(e.grdOrderCosts->Rows(), 1);
}

// A dose typed with keys is dispensed as the number the nurse sees: one
// written with thousands commas is no number here ("请输入数字", the focus
// stays), never dispensed as 1.
TEST_F(OrderEditorItems, ADoseIsDispensedAsTheNumberShown)
{
    frmOrder& e = newDrugOrder("TBQSN", "Y0002", "1g", "支", "头孢曲松钠", 1, "g");
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    const struct {
        const char* typed;
        const char* box;       // nullptr: taken
        const char* quantity;  // the drug line's once taken
    } cases[] = {
        {"1,000", "请输入数字", nullptr},
        {"2", nullptr, "2"},
        {"1,0", "请输入数字", nullptr},
        {"3", nullptr, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui.clear();
        const QStringList before = column(e, CostQuantity);
        QTest::mouseClick(e.txtDosage, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), e.txtDosage);
        QTest::keyClick(e.txtDosage, Qt::Key_A, Qt::ControlModifier);
        typeToFocus(QString::fromUtf8(c.typed));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(ui.texts(), c.box ? QStringList{u8(c.box)} : QStringList());
        EXPECT_EQ(QApplication::focusWidget() == e.txtDosage, c.box != nullptr);
        EXPECT_EQ(column(e, CostQuantity), c.quantity ? QStringList{u8(c.quantity)} : before);
    }
}

TEST_F(OrderEditorItems, DrugDoseFrequencyAndRouteSetTheLines)
{
    frmOrder& e = newDrugOrder("TBQSN", "Y0002", "1g", "支", "头孢曲松钠", 1, "g");
    EXPECT_EQ(e.txtOrder->text(), u8("头孢曲松钠"));
    EXPECT_EQ(e.ItemCode, Demo::DrugAntibacterial);
    EXPECT_EQ(e.txtPerformBy->property("Tag").toString(), Demo::WestPharmacy);
    EXPECT_FALSE(e.txtPerformBy->isEnabled());
    EXPECT_EQ(e.cmbDosageUnit->text(), "g");
    EXPECT_EQ(e.LabMediCareClass->text(), u8("(乙)"));
    ASSERT_EQ(column(e, CostItemCode), QStringList{Demo::DrugAntibacterial});
    EXPECT_EQ(column(e, CostClassCode), QStringList{"A"});

    // 2 g at 1 g a unit: two units from the pharmacy, priced per unit.
    ASSERT_TRUE(typeDose(e, "2"));
    EXPECT_EQ(column(e, CostQuantity), QStringList{"2"});
    EXPECT_EQ(Currency::fromString(column(e, CostPrice).front()), stockPrice("Y0002"));
    // Twice a day: the day's quantity.
    pick(e.cmbFrequency, "bid");
    EXPECT_EQ(e.freqCounter, 2);
    EXPECT_EQ(column(e, CostQuantity), QStringList{"4"});
    // The route brings its own lines, and asks for the frequency again.
    pick(e.cmbAdministration, "静脉滴注");
    EXPECT_EQ(column(e, CostItemCode), (QStringList{Demo::DrugAntibacterial, "E0001", "E0007"}));
    EXPECT_EQ(column(e, CostRouteMark), (QStringList{"", "ADMINITEM", "ADMINITEM"}));
    EXPECT_EQ(e.cmbFrequency->currentIndex(), -1);
    pick(e.cmbFrequency, "bid");
    EXPECT_EQ(e.txtPerformSchedule->text(), "08-20");
    EXPECT_EQ(column(e, CostQuantity), (QStringList{"4", "2", "2"}));
    // As the grid shows them: whole quantities without a trailing point,
    // prices with at least two decimals.
    for (int r = 1; r < e.grdOrderCosts->Rows(); ++r) {
        EXPECT_EQ(e.grdOrderCosts->displayText(r, CostQuantity), e.grdOrderCosts->TextMatrix(r, CostQuantity)) << r;
        EXPECT_GE(e.grdOrderCosts->displayText(r, CostPrice).section(u'.', 1).size(), 2) << r;
    }
    // Another route replaces only the route's lines.
    pick(e.cmbAdministration, "口服");
    EXPECT_EQ(column(e, CostItemCode), QStringList{Demo::DrugAntibacterial});
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // More than the pharmacy holds: refused, the dose emptied.
    EXPECT_FALSE(typeDose(e, "300"));
    EXPECT_EQ(ui.lastText(), u8("此药品无库存!"));
    EXPECT_TRUE(e.txtDosage->text().isEmpty());
    ui.clear();

    // Stored as shown.
    ASSERT_TRUE(typeDose(e, "2"));
    e.cbSave_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    Recordset lines = store->execute(QStringLiteral("select item_code, amount, price from ordadm.dbo.order_costs"
                                                    " where patient_id = ? and order_no = ? and order_sub_no = ?"
                                                    " order by item_no"),
                                     {list->patientId(), e.Orderno, e.OrderSubNo});
    ASSERT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines["item_code"].toString(), Demo::DrugAntibacterial);
    EXPECT_DOUBLE_EQ(lines.Fields("amount").Dbl(), 4);
    EXPECT_EQ(lines.Fields("price").Cur(), stockPrice("Y0002"));
}

// One price for the drug line whichever way its quantity came: a 济困
// patient's drug at the purchase price, also when the nurse types the
// quantity into the line.
TEST_F(OrderEditorItems, DrugLinePriceByChargeTypeOnEveryPath)
{
    struct Case {
        const char* bed;
        const char* priceColumn;
    } cases[] = {{"01", "retail_price"}, {"09", "purchase_price"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bed);
        editor.reset();  // the last patient's editor closed before the next is loaded
        showPatient(QString::fromLatin1(c.bed));
        const Currency price = CCur(scalar(QStringLiteral("select %1 from phamstorenew.dbo.pham_stock_table"
                                                          " where storage = ? and pham_code = 'Y0002'")
                                               .arg(QLatin1String(c.priceColumn)),
                                           {Demo::WestPharmacy}));
        frmOrder& e = newDrugOrder("TBQSN", "Y0002", "1g", "支", "头孢曲松钠", 1, "g");
        ASSERT_TRUE(typeDose(e, "2"));
        EXPECT_EQ(Currency::fromString(column(e, CostPrice).front()), price);
        // Typed into the drug line: the pharmacy's amount, the same price.
        FlexGrid* g = e.grdOrderCosts;
        ASSERT_EQ(g->TextMatrix(1, CostQuantity), "2");
        typeIntoCell(g, 1, CostQuantity, QStringLiteral("5"));
        EXPECT_FALSE(g->isEditing());
        EXPECT_EQ(g->TextMatrix(1, CostQuantity), "5");
        EXPECT_EQ(Currency::fromString(column(e, CostPrice).front()), price);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    }
}

// At the keyboard, with the stock pick list as the nurse gets it: a picked
// pack's drug line shows the pack's retail price, as the list offered it,
// until the dose is dispensed; the dose brings the pharmacy's price of one
// smallest unit, the price stored. A save before the dose is refused, so the
// pack's price is never charged for one unit.
TEST_F(OrderEditorItems, APickedPacksPriceGivesWayToThePriceChargedOnceTheDoseIsDispensed)
{
    installQtPickers();
    const auto key = [](int k) { pressKey(QApplication::focusWidget(), k); };
    const auto focusIs = [](QWidget* w) { return QApplication::focusWidget() == w; };
    // A button's Alt letter presses it a moment later, as a click.
    const auto altKey = [](int letter, QPushButton* button) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter), Qt::AltModifier);
        EXPECT_TRUE(clicked.count() > 0 || clicked.wait(5000));
    };
    const struct {
        const char* bed;
        const char* pack;
        const char* dose;
        const char* packPrice;    // 单价 once the pack is picked
        const char* chargedPrice; // 单价 once the dose is dispensed, and stored
    } cases[] = {
        {"01", "80万U", "80", "8.6000", "0.8600"},
        {"01", "160万U", "160", "15.2000", "1.5200"},
        // A 济困 patient is charged the purchase price of a unit.
        {"09", "80万U", "80", "8.6000", "0.7478"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bed) + " " + c.pack);
        editor.reset();  // the last patient's editor closed before the next is loaded
        showPatient(QString::fromLatin1(c.bed));
        frmOrder& e = showNew();
        ASSERT_NO_FATAL_FAILURE(keysToALongTermDrugsItem(e));
        pickFromStockList(e, "qms", c.pack);
        ASSERT_EQ(column(e, CostItemSpec), QStringList{u8(c.pack)});
        EXPECT_EQ(e.grdOrderCosts->displayText(1, CostPrice).toStdString(), c.packPrice);

        ui.clear();
        altKey(Qt::Key_S, e.cbSave);
        EXPECT_EQ(ui.texts().join(u'|').toStdString(), "请输入正确的药品剂量");
        ASSERT_TRUE(focusIs(e.txtDosage));
        ui.clear();
        typeToFocus(u8(c.dose));
        key(Qt::Key_Return);
        EXPECT_EQ(e.grdOrderCosts->displayText(1, CostPrice).toStdString(), c.chargedPrice);

        ASSERT_TRUE(focusIs(e.cmbAdministration));
        key(Qt::Key_1 + e.cmbAdministration->findText(u8("肌肉注射")));
        key(Qt::Key_Return);
        key(Qt::Key_1 + e.cmbFrequency->findText("bid"));
        EXPECT_EQ(e.grdOrderCosts->displayText(1, CostPrice).toStdString(), c.chargedPrice);
        altKey(Qt::Key_S, e.cbSave);
        ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        ASSERT_EQ(e.showMode, u8("浏览"));
        Recordset stored = store->execute(QStringLiteral("select price from ordadm.dbo.order_costs"
                                                         " where patient_id = ? and order_no = ? and order_sub_no = ?"
                                                         " and item_code = 'Y0001'"),
                                          {list->patientId(), e.Orderno, e.OrderSubNo});
        ASSERT_EQ(stored.RecordCount(), 1);
        const Currency price = stored.Fields("price").Cur();
        EXPECT_EQ(price, Currency::fromString(QString::fromLatin1(c.chargedPrice))) << price.toString().toStdString();
    }
}

TEST_F(OrderEditorItems, SelfBroughtDrugDropsItsLineAndGetsItBack)
{
    frmOrder& e = newDrugOrder("TBQSN", "Y0002", "1g", "支", "头孢曲松钠", 1, "g");
    pick(e.cmbAdministration, "静脉滴注");
    e.chkZdy->setChecked(true);
    e.chkZdy_Click();
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingSelfBrought);
    EXPECT_EQ(column(e, CostItemCode), (QStringList{"E0001", "E0007"}));
    e.chkZdy->setChecked(false);
    e.chkZdy_Click();
    // The drug's links charge it again, and the route's lines stay with it.
    EXPECT_EQ(column(e, CostItemCode), (QStringList{Demo::DrugAntibacterial, "E0001", "E0007"}));
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A workstation without its pharmacy: the lookup and the save both say so and
// where to set it; the order is neither left unbilled nor sent to the
// department box the nurse cannot type in.
TEST_F(OrderEditorItems, DrugWithoutAPharmacySetSaysWhereToSetIt)
{
    gSysParam.WestCode.clear();
    gSysParam.WestName.clear();
    frmOrder& e = openNew();
    pick(e.CmbClass, "药品");
    e.cmbType->setCurrentIndex(OrderTemporary);
    const int billing = e.cmbBillAttr->currentIndex();
    pickDrug("Y0002", "1g", "支", "头孢曲松钠", 1, "g");
    EXPECT_TRUE(typeItem(e, "TBQSN"));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), westPharmacyUnsetMessage());
    EXPECT_TRUE(ui.lastText().contains(u8("医生站查询 → 系统设置"))) << ui.lastText().toStdString();
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), billing);
    EXPECT_TRUE(e.ItemCode.isEmpty());
    EXPECT_EQ(e.grdOrderCosts->Rows(), 1);

    ui.clear();
    EXPECT_TRUE(typeAndLeave(e.txtEnterDoctor, QStringLiteral("ZJG")));
    ASSERT_EQ(e.txtEnterDoctor->text(), u8("张建国"));
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    pick(e.cmbAdministration, "口服");
    // With nowhere to dispense from, a typed dose is refused; the save's
    // own word is asked of an order that holds one all the same.
    EXPECT_FALSE(typeAndLeave(e.txtDosage, QStringLiteral("1")));
    EXPECT_EQ(ui.texts(), QStringList{noPerformDeptMessage()});
    EXPECT_TRUE(e.txtDosage->text().isEmpty());
    e.txtDosage->setText("1");
    ui.clear();
    const QVariant count = scalar("select count(*) from ordadm.dbo.orders");
    e.cbSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), westPharmacyUnsetMessage());
    EXPECT_EQ(scalar("select count(*) from ordadm.dbo.orders"), count);
}

// At the keyboard, with the stock pick list as the nurse gets it: a route
// shown on a normally charged order keeps its lines through every change of
// the drug, its pack or the billing; a pick list left with Esc says that no
// drug was chosen and leaves the order as it was; the save names a text that
// was never chosen.
TEST_F(OrderEditorItems, RouteLinesFollowTheDrugItsPackAndTheBilling)
{
    installQtPickers();
    auto key = [](int k) { pressKey(QApplication::focusWidget(), k); };
    auto focusIs = [](QWidget* w) { return QApplication::focusWidget() == w; };
    // A button's Alt letter presses it a moment later, as a click.
    auto altKey = [](int letter, QPushButton* button) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter), Qt::AltModifier);
        EXPECT_TRUE(clicked.count() > 0 || clicked.wait(5000));
    };
    auto pick = [&](const char* typed, const char* pack) { pickFromStockList(*editor, typed, pack); };
    auto lines = [&](const frmOrder& e) {
        QStringList shown;
        for (int r = 1; r < e.grdOrderCosts->Rows(); ++r)
            shown << e.grdOrderCosts->TextMatrix(r, CostItemCode) + QLatin1Char(' ')
                         + e.grdOrderCosts->TextMatrix(r, CostItemSpec) + QStringLiteral(" x")
                         + e.grdOrderCosts->TextMatrix(r, CostQuantity);
        return shown;
    };
    const QStringList pack160 = {u8("Y0001 160万U x2"), u8("E0002 / x2")};

    frmOrder& e = showNew();
    ASSERT_NO_FATAL_FAILURE(keysToALongTermDrugsItem(e));
    pick("qms", "80万U");
    key(Qt::Key_Return);  // past 自带药 and 医保自费用药 to the dose
    key(Qt::Key_Return);
    ASSERT_TRUE(focusIs(e.txtDosage));
    typeToFocus("80");
    key(Qt::Key_Return);
    ASSERT_TRUE(focusIs(e.cmbAdministration));
    key(Qt::Key_1 + e.cmbAdministration->findText(u8("肌肉注射")));
    key(Qt::Key_Return);
    key(Qt::Key_1 + e.cmbFrequency->findText("bid"));
    EXPECT_EQ(lines(e), (QStringList{u8("Y0001 80万U x2"), u8("E0002 / x2")}));

    // Another pack of the drug: the route's lines stay, at the frequency.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    pick("qms", "160万U");
    EXPECT_EQ(e.cmbAdministration->currentText(), u8("肌肉注射"));
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    EXPECT_EQ(lines(e), (QStringList{u8("Y0001 160万U x"), u8("E0002 / x2")}));
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    typeToFocus("160");
    key(Qt::Key_Return);
    EXPECT_EQ(lines(e), pack160);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // Esc in the pick list: said, and the order keeps its drug, dose,
    // billing and lines.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    pick("qms", nullptr);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), noDrugChosenMessage(u8("青霉素")));
    EXPECT_EQ(e.txtOrder->text(), u8("青霉素"));
    EXPECT_EQ(e.txtDosage->text(), "160");
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    EXPECT_EQ(lines(e), pack160);
    ui.clear();

    // 不计价 drops the lines; 正常计价 again brings the drug's and the
    // route's back.
    e.cbSave->setFocus();
    QTest::keyClick(e.cbSave, Qt::Key_J, Qt::AltModifier);
    ASSERT_TRUE(focusIs(e.cmbBillAttr));
    key(Qt::Key_3);
    key(Qt::Key_Tab);
    EXPECT_TRUE(lines(e).isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::AltModifier);
    key(Qt::Key_1);
    key(Qt::Key_Tab);
    EXPECT_EQ(lines(e), pack160);

    altKey(Qt::Key_S, e.cbSave);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(e.showMode, u8("浏览"));
    Recordset stored = store->execute(QStringLiteral("select item_code, item_spec, amount from ordadm.dbo.order_costs"
                                                     " where patient_id = ? and order_no = ? and order_sub_no = ?"
                                                     " order by item_no"),
                                      {list->patientId(), e.Orderno, e.OrderSubNo});
    QStringList storedLines;
    for (; !stored.Eof(); stored.MoveNext())
        storedLines << stored["item_code"].toString() + QLatin1Char(' ') + stored["item_spec"].toString()
                           + QStringLiteral(" x") + CStr(stored.Fields("amount").Dbl());
    EXPECT_EQ(storedLines, pack160);
    EXPECT_EQ(scalar("select billing_attr from ordadm.dbo.orders where patient_id = ? and order_no = ?"
                     " and order_sub_no = ?",
                     {list->patientId(), e.Orderno, e.OrderSubNo})
                  .toInt(),
              BillingNormal + 1);

    // A new order whose pick list is left at once: nothing is chosen, and
    // the save says so of the text in the box; leaving the box again asks
    // the pick list again.
    altKey(Qt::Key_A, e.cbInsert);
    ASSERT_NO_FATAL_FAILURE(keysToALongTermDrugsItem(e));
    pick("qms", nullptr);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), noDrugChosenMessage(QString()));
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    ui.clear();
    altKey(Qt::Key_S, e.cbSave);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), u8("医嘱内容“qms”没有选定药品，请重新输入并在列表中选择。"));
    EXPECT_TRUE(focusIs(e.txtOrder));
    ui.clear();
    ShownModally<frmPhamStock> again([](frmPhamStock* p) { pressKey(p->vsPham, Qt::Key_Return, QStringLiteral("\r")); });
    key(Qt::Key_Return);
    EXPECT_TRUE(again.shown);
    EXPECT_EQ(e.ItemCode, "Y0001");
}

// A loaded drug order billed normally again after 不计价 asks its 规格
// once more: left with Esc, that is said and the order stays 不计价 as the
// nurse had it, never billed without its drug's own line.
TEST_F(OrderEditorItems, EscInTheSizeListWhenTheLinesAreBuiltAgainLeavesTheOrderAsItWas)
{
    installQtPickers();
    const auto key = [](int k) { pressKey(QApplication::focusWidget(), k); };
    const auto altKey = [](int letter) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter), Qt::AltModifier); };
    store->execute(QStringLiteral("update ordadm.dbo.orders set order_status = 1 where patient_id = ?"
                                  " and order_code = 'Y0003'"),
                   {list->patientId()});
    showPatient(QStringLiteral("01"));
    const int row = firstRow([&](int r) { return cell(r, ColText) == u8("0.9%氯化钠注射液 250ml"); });
    ASSERT_GT(row, 0);
    frmOrder& e = openAt(row);
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QTest::mouseClick(e.cbEdit, Qt::LeftButton);
    ASSERT_EQ(e.showMode, u8("修改"));
    ASSERT_EQ(column(e, CostItemCode).first(), "Y0003");

    altKey(Qt::Key_J);
    ASSERT_EQ(QApplication::focusWidget(), e.cmbBillAttr);
    key(Qt::Key_3);
    key(Qt::Key_Tab);
    ASSERT_EQ(e.grdOrderCosts->Rows(), 1);
    altKey(Qt::Key_J);
    key(Qt::Key_1);
    {
        SpecPickList sizes;
        key(Qt::Key_Tab);
        EXPECT_TRUE(sizes.shown());
    }
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), noDrugChosenMessage(u8("0.9%氯化钠注射液 250ml")));
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNone);
    EXPECT_EQ(column(e, CostItemCode), QStringList());
    ui.clear();

    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(scalar("select billing_attr from ordadm.dbo.orders where patient_id = ? and order_no = ?"
                     " and order_sub_no = ?",
                     {list->patientId(), e.Orderno, e.OrderSubNo})
                  .toInt(),
              BillingNone + 1);
    EXPECT_EQ(scalar("select count(*) from ordadm.dbo.order_costs where patient_id = ? and order_no = ?"
                     " and order_sub_no = ?",
                     {list->patientId(), e.Orderno, e.OrderSubNo})
                  .toInt(),
              0);
}

TEST_F(OrderEditorItems, UndividedDrugOnALongTermOrderIsNotCharged)
{
    frmOrder& e = newDrugOrder("YDS", "Y0010", "10ml:400U", "支", "胰岛素注射液", 400, "U");
    ASSERT_EQ(e.grdOrderCosts->Rows(), 2);
    ASSERT_TRUE(typeDose(e, "400"));
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNone);
    EXPECT_EQ(e.grdOrderCosts->Rows(), 1);
}

// ---- the charge grid ----------------------------------------------------------

class OrderEditorGrid : public OrderEditorTest
{
protected:
    // Types into a cell as the nurse does and presses Enter: true when the
    // cell took the text (the editor closed), false when it was refused or
    // never opened.
    bool edit(frmOrder& e, int row, int col, const QString& text)
    {
        FlexGrid* g = e.grdOrderCosts;
        clickCell(g, row, col);
        if (QApplication::focusWidget() != g)
            return false;
        pressKey(g, Qt::Key_F2);
        if (!g->isEditing())
            return false;
        auto* editor = qobject_cast<QLineEdit*>(g->editorWidget());
        if (!editor || QApplication::focusWidget() != editor)
            return false;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeToFocus(text);
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        return !g->isEditing();
    }
    // A nursing order with one line of its own and one added below it.
    frmOrder& orderWithTwoLines()
    {
        showPatient(QStringLiteral("01"));
        frmOrder& e = openNew();
        typeNursingOrder(e);
        e.show();
        QApplication::setActiveWindow(&e);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        FlexGrid* g = e.grdOrderCosts;
        g->setRow(1);
        e.cbAdd_Click();
        EXPECT_EQ(g->Rows(), 3);
        g->setTextMatrix(2, CostPrice, "3.5");
        g->setTextMatrix(2, CostRouteMark, "ADMINITEM");
        return e;
    }
};

TEST_F(OrderEditorGrid, WhichCellsOpenAndWhatTheyTake)
{
    frmOrder& e = orderWithTwoLines();
    FlexGrid* g = e.grdOrderCosts;
    // Row 1 is the order's own line: its quantity only.
    EXPECT_FALSE(edit(e, 1, CostItemName, "x"));
    EXPECT_FALSE(edit(e, 1, CostPrice, "9"));
    EXPECT_TRUE(edit(e, 1, CostQuantity, "2"));
    EXPECT_EQ(g->TextMatrix(1, CostBaseQuantity), "2");

    const ChargeClasses classes = loadChargeClasses();
    ASSERT_GE(classes.size(), 2u);
    ASSERT_LT(classes.size(), 10u);
    // The first class that is not a drug class, by its digit.
    std::size_t other = 0;
    while (other < classes.size() && isDrugChargeClass(classes[other].ClassCode))
        ++other;
    ASSERT_LT(other, classes.size());
    const QString otherDigit = QString::number(other + 1);
    const QString drugDigit = other == 0 ? QString::number(2) : QStringLiteral("1");
    const QString drugCode = classes[other == 0 ? 1 : 0].ClassCode;
    struct Case {
        QString typed;
        bool taken;
        QString code;  // of row 2 afterwards
    } cases[] = {
        {drugDigit, true, drugCode},
        {"0", false, drugCode},
        {"10", false, drugCode},
        {"A", false, drugCode},  // letters only with ten classes or more
        // A digit past the table's last class names none.
        {QString::number(std::min<std::size_t>(classes.size() + 1, 9)), classes.size() >= 9,
         classes.size() >= 9 ? classes[8].ClassCode : drugCode},
        {otherDigit, true, classes[other].ClassCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        g->setTextMatrix(2, CostItemName, u8("某项"));
        const bool taken = edit(e, 2, CostClassName, c.typed);
        EXPECT_EQ(taken, c.taken);
        if (g->isEditing())
            pressKey(g->editorWidget(), Qt::Key_Escape);
        EXPECT_EQ(g->TextMatrix(2, CostClassCode), c.code);
        if (taken) {
            EXPECT_TRUE(g->TextMatrix(2, CostItemName).isEmpty());
            // The price, its mark and the route mark stay with the line.
            EXPECT_EQ(g->TextMatrix(2, CostPrice), "3.5");
            EXPECT_EQ(g->TextMatrix(2, CostRouteMark), "ADMINITEM");
        }
    }
    // A drug line below row 1 opens its class only.
    g->setTextMatrix(2, CostClassCode, "A");
    EXPECT_FALSE(edit(e, 2, CostQuantity, "1"));
    g->setTextMatrix(2, CostClassCode, classes[other].ClassCode);

    // Quantities: a positive number only.
    for (const char* refused : {"0", "-1", "abc"}) {
        EXPECT_FALSE(edit(e, 2, CostQuantity, refused)) << refused;
        ASSERT_TRUE(g->isEditing()) << refused;
        pressKey(g->editorWidget(), Qt::Key_Escape);
    }
    EXPECT_TRUE(edit(e, 2, CostQuantity, "1.5"));
    EXPECT_EQ(g->TextMatrix(2, CostBaseQuantity), "1.5");
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A refused quantity must not stay in the cell while the line keeps its
// stored one: the cell goes back to what will be saved, and the hint line
// says why.
TEST_F(OrderEditorGrid, RefusedQuantityShowsWhatWillBeStoredWithTheReason)
{
    frmOrder& e = orderWithTwoLines();
    FlexGrid* g = e.grdOrderCosts;
    g->setTextMatrix(2, CostClassCode, "E");
    ASSERT_TRUE(edit(e, 2, CostQuantity, "2"));
    for (const char* refused : {"0", "-3", "abc"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(edit(e, 2, CostQuantity, refused));
        ASSERT_TRUE(g->isEditing());
        EXPECT_EQ(g->EditText(), "2");
        EXPECT_EQ(e.labHint1->text(), u8("数量必须是大于0的数字，本行仍按原数量2计"));
        // Leaving the cell stores what it shows.
        pressKey(g->editorWidget(), Qt::Key_Return);
        EXPECT_FALSE(g->isEditing());
        EXPECT_EQ(g->TextMatrix(2, CostQuantity), "2");
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A line entered with keys as the keyboard sends them, to the widget with
// the focus: the class digit and keypad Enter close the class cell and go
// on to the item, whose typed code and Enter fill the line.
TEST_F(OrderEditorGrid, ALineIsEnteredWithTheKeyboardAlone)
{
    frmOrder& e = orderWithTwoLines();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    FlexGrid* g = e.grdOrderCosts;
    const ChargeClasses classes = loadChargeClasses();
    std::size_t nursing = 0;
    while (nursing < classes.size() && classes[nursing].ClassCode != QLatin1String("H"))
        ++nursing;
    ASSERT_LT(nursing, 9u);
    g->setFocus();
    g->Select(2, CostClassName);
    const auto focused = [] { return QApplication::focusWidget(); };
    QTest::keyClick(focused(), char('1' + nursing));
    QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(g->isEditing());
    EXPECT_EQ(g->TextMatrix(2, CostClassCode), "H");
    EXPECT_EQ(g->Col(), CostItemName);
    typeToFocus(QStringLiteral("TJHL"));
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_FALSE(g->isEditing());
    EXPECT_EQ(g->TextMatrix(2, CostItemName), u8("特级护理"));
    EXPECT_EQ(focused(), g);
}

TEST_F(OrderEditorGrid, ItemTypedIntoALineAndEscOnAnEmptyLine)
{
    frmOrder& e = orderWithTwoLines();
    FlexGrid* g = e.grdOrderCosts;
    g->setTextMatrix(2, CostClassName, u8("护理费"));
    g->setTextMatrix(2, CostClassCode, "H");
    ASSERT_TRUE(edit(e, 2, CostItemName, "TJHL"));
    EXPECT_EQ(g->TextMatrix(2, CostItemName), u8("特级护理"));
    EXPECT_EQ(g->TextMatrix(2, CostItemCode), "H0001");
    EXPECT_EQ(Currency::fromString(g->TextMatrix(2, CostPrice)), Currency::fromString("60"));

    // Esc drops a line without a quantity, never row 1.
    e.cbAdd_Click();
    ASSERT_EQ(g->Rows(), 4);
    g->setFocus();
    g->setRow(3);
    pressKey(g, Qt::Key_Escape);
    EXPECT_EQ(g->Rows(), 3);
    g->setRow(1);
    g->setTextMatrix(1, CostQuantity, QString());
    pressKey(g, Qt::Key_Escape);
    EXPECT_EQ(g->Rows(), 3);
}

// A quantity typed over a line of a bid or tid order is what the nurse sees
// and what the save stores, not that quantity for each execution of the day.
TEST_F(OrderEditorGrid, ATypedQuantityIsTheQuantityStored)
{
    for (const char* frequency : {"bid", "tid"}) {
        SCOPED_TRACE(frequency);
        showPatient(QStringLiteral("01"));
        frmOrder& e = openNew();
        typeNursingOrder(e);
        pick(e.cmbFrequency, frequency);
        typeFirstLineQuantityAndSave(e, ui, QStringLiteral("5"));
        EXPECT_EQ(scalar("select amount from ordadm.dbo.order_costs where patient_id = ? and order_no = ?",
                         {list->patientId(), e.Orderno})
                      .toString(),
                  QStringLiteral("5"));
        e.hide();
    }
}

// A list price of four places is charged as listed: the line carries it to
// the stored charge line whole, never rounded on the way.
TEST_F(OrderEditorGrid, AListPriceOfFourPlacesIsStoredAsListed)
{
    store->execute(QStringLiteral("update hiscomm.price_list set price = 1234.5678 where item_code = 'H0001'"));
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    typeNursingOrder(e);
    enterChargeLineAndSave(e, ui, QStringLiteral("H"), QStringLiteral("TJHL"));
    Recordset stored = store->execute(QStringLiteral("select price from ordadm.dbo.order_costs"
                                                     " where patient_id = ? and order_no = ? and item_code = 'H0001'"),
                                      {list->patientId(), e.Orderno});
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.Fields("price").Cur().toString().toStdString(), "1234.5678");
    e.hide();
}

// A quantity typed with keys is taken as the number the nurse sees or
// refused in the hint line, saying why, without a box: one too large for a
// bill line, or written with thousands commas, never reaches the save as
// another number.
TEST_F(OrderEditorGrid, ATypedQuantityIsTakenAsShownOrRefusedSayingWhy)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    typeNursingOrder(e);
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    const TypedQuantityCase cases[] = {
        {"1234567890123", "数量太大"},
        {"9.5e11", "数量太大"},
        {"1,000", "数量不能用逗号分位"},
        {"abc", "数量必须是大于0的数字"},
        {"1000", nullptr},
    };
    expectTypedQuantities(e.grdOrderCosts, 1, CostQuantity, e.labHint1, ui, cases);
    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(scalar("select amount from ordadm.dbo.order_costs where patient_id = ? and order_no = ?",
                     {list->patientId(), e.Orderno})
                  .toDouble(),
              1000);
}

// A price typed by hand is the number the nurse sees: one written with
// thousands commas, which the save would send as 1, is refused in the hint
// line and the line keeps its price.
TEST_F(OrderEditorGrid, ATypedPriceWithThousandsCommasIsRefused)
{
    frmOrder& e = orderWithTwoLines();
    FlexGrid* g = e.grdOrderCosts;
    g->setTextMatrix(2, CostClassCode, "E");
    g->setTextMatrix(2, CostPriceEditable, "1");
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    typeIntoCell(g, 2, CostPrice, QStringLiteral("1,000"));
    ASSERT_TRUE(g->isEditing());
    EXPECT_EQ(e.labHint1->text(), u8("单价不能用逗号分位"));
    pressKey(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(g->TextMatrix(2, CostPrice), "3.5");
    typeIntoCell(g, 2, CostPrice, QStringLiteral("1000"));
    EXPECT_FALSE(g->isEditing());
    EXPECT_EQ(g->TextMatrix(2, CostPrice), "1000");
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A price typed over a line the price list leaves to the nurse (特殊材料, no
// list price) is taken as the number she typed, kept to four places and
// shown so, or refused in the hint line saying why, as every charge grid
// takes a price: none past what the accounts hold, below 0 or other than she
// sees reaches the save. The save stores the price the line shows.
TEST_F(OrderEditorGrid, ATypedPriceIsTakenAsShownOrRefusedSayingWhy)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    typeNursingOrder(e);
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(enterChargeLineItem(e, QStringLiteral("E"), QStringLiteral("TSCL"), &row));
    FlexGrid* g = e.grdOrderCosts;
    ASSERT_EQ(g->TextMatrix(row, CostItemCode), "E0008");
    ASSERT_TRUE(g->TextMatrix(row, CostPriceEditable) == "1");
    typeIntoCell(g, row, CostQuantity, QStringLiteral("1"));

    expectTypedPrices(g, row, CostPrice, e.labHint1, ui);
    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(CCur(scalar("select price from ordadm.dbo.order_costs where patient_id = ? and order_no = ?"
                          " and item_code = 'E0008'",
                          {list->patientId(), e.Orderno}))
                  .toString()
                  .toStdString(),
              kLastTypedPrice);
    e.hide();
}

// ---- saving -----------------------------------------------------------------

class OrderEditorSave : public OrderEditorTest
{
protected:
    Recordset storedOrder(qint32 no, qint32 sub)
    {
        return store->execute(QStringLiteral("select order_class, order_text, order_code, repeat_indicator,"
                                             " billing_attr, ordered_by, performed_by, order_status, XZYY"
                                             " from ordadm.dbo.orders where patient_id = ? and visit_id = ?"
                                             " and order_no = ? and order_sub_no = ?"),
                              {list->patientId(), int(list->visitId()), no, sub});
    }
    Recordset storedLines(qint32 no, qint32 sub)
    {
        return store->execute(QStringLiteral("select item_class, item_code, amount, price from ordadm.dbo.order_costs"
                                             " where patient_id = ? and visit_id = ? and order_no = ?"
                                             " and order_sub_no = ? order by item_no"),
                              {list->patientId(), int(list->visitId()), no, sub});
    }
    // A new nursing order saved, then opened again from its row for a change.
    frmOrder& changeSavedOrder(int& row)
    {
        showPatient(QStringLiteral("01"));
        frmOrder& first = openNew();
        typeNursingOrder(first);
        first.cbSave_Click();
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        row = grid()->RowSel();
        frmOrder& e = openAt(row);
        e.cbEdit_Click();
        EXPECT_EQ(e.showMode, u8("修改"));
        return e;
    }
};

TEST_F(OrderEditorSave, NewOrderIsStoredAndAppendedToTheList)
{
    showPatient(QStringLiteral("01"));
    const int rowsBefore = grid()->Rows();
    frmOrder& e = openNew();
    typeNursingOrder(e);
    e.cbSave_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.showMode, u8("浏览"));
    ASSERT_GT(e.Orderno, 0);
    EXPECT_EQ(e.OrderSubNo, 1);

    Recordset order = storedOrder(e.Orderno, e.OrderSubNo);
    ASSERT_FALSE(order.Eof());
    EXPECT_EQ(order["order_class"].toString(), u8("护理"));
    EXPECT_EQ(order["order_text"].toString(), u8("一级护理"));
    EXPECT_EQ(order["ordered_by"].toString(), Demo::Dept1);
    EXPECT_EQ(order["performed_by"].toString(), Demo::Dept1);
    EXPECT_EQ(order["billing_attr"].toInt(), 1);
    Recordset lines = storedLines(e.Orderno, e.OrderSubNo);
    ASSERT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines["item_code"].toString(), "T0001");
    EXPECT_EQ(lines.Fields("price").Cur(), Currency::fromString("12.5"));

    ASSERT_EQ(grid()->Rows(), rowsBefore + 1);
    const int row = rowsBefore;
    EXPECT_EQ(grid()->RowSel(), row);
    EXPECT_EQ(cell(row, ColMarker), Marker);
    EXPECT_EQ(cell(row, ColClass), u8("护理"));
    EXPECT_EQ(cell(row, ColText), u8("一级护理"));
    EXPECT_EQ(cell(row, ColOrderNo), QString::number(e.Orderno));
    EXPECT_EQ(cell(row, ColSubNo), "1");
    EXPECT_EQ(cell(row, ColStatus), "1");
    EXPECT_EQ(cell(row, ColOrderedBy), Demo::Dept1);

    EXPECT_NE(order["XZYY"].toInt(), 1);

    // A second press in browse mode stores nothing more.
    const QVariant count = scalar("select count(*) from ordadm.dbo.orders");
    e.cbSave_Click();
    EXPECT_EQ(scalar("select count(*) from ordadm.dbo.orders"), count);
}

// Once the server has stored the order, a failing step after it is reported
// and the editor still keeps the numbers and goes to browsing, so the nurse
// cannot store the same order twice.
TEST_F(OrderEditorSave, StoredOrderKeepsItsNumbersWhenTheListCannotTakeItsRow)
{
    struct FailingRows : OrderRowsTarget {
        int showAddedOrder(const SavedOrderKey&) override { throw AppError(5, "frmOrdersList", "append"); }
        int showChangedOrder(const SavedOrderKey&) override { throw AppError(5, "frmOrdersList", "replace"); }
    } failing;
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    e.rowsTarget = &failing;
    typeNursingOrder(e);
    const qint64 before = scalar("select count(*) from ordadm.dbo.orders").toLongLong();
    e.cbSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.lastText().contains("append")) << ui.lastText().toStdString();
    EXPECT_EQ(scalar("select count(*) from ordadm.dbo.orders").toLongLong(), before + 1);
    EXPECT_GT(e.Orderno, 0);
    EXPECT_EQ(e.showMode, u8("浏览"));
    e.cbSave_Click();
    EXPECT_EQ(scalar("select count(*) from ordadm.dbo.orders").toLongLong(), before + 1);
}

TEST_F(OrderEditorSave, SelfPaidDrugMarkGoesWithTheNewOrder)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    typeNursingOrder(e);
    e.chkXZF->setChecked(true);
    e.cbSave_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(storedOrder(e.Orderno, e.OrderSubNo)["XZYY"].toInt(), 1);
}

// A change the server refuses (the order was deleted meanwhile) is reported;
// the editor stays in its mode with what the nurse typed, and the list keeps
// its row.
TEST_F(OrderEditorSave, RefusedChangeLeavesTheEditorAndTheListAsTheyWere)
{
    int row = 0;
    frmOrder& e = changeSavedOrder(row);
    // The server refuses a patient no longer in hospital.
    store->execute(QStringLiteral("delete from inpadm.dbo.pats_in_hospital where patient_id = ?"),
                   {list->patientId()});
    ASSERT_TRUE(typeAndLeave(e.txtOrder, QStringLiteral("TJHL")));
    ASSERT_EQ(e.txtOrder->text(), u8("特级护理"));
    e.cbSave_Click();
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(e.showMode, u8("修改"));
    EXPECT_EQ(e.txtOrder->text(), u8("特级护理"));
    EXPECT_EQ(cell(row, ColText), u8("一级护理"));
}

// Two workstations change the same new order: the later save finds the
// order no longer as this editor loaded it, stores nothing, and the editor
// and the list show what the store holds.
TEST_F(OrderEditorSave, ChangeOverAnOrderChangedElsewhereIsRefusedAndTheStoredOneShown)
{
    struct Case {
        const char* what;
        const char* elsewhere;  // what the other workstation did
        bool removed;
    };
    const Case cases[] = {
        {"changed", "update ordadm.dbo.orders set order_text = '二级护理' where patient_id = ? and order_no = ?",
         false},
        {"removed", "delete from ordadm.dbo.orders where patient_id = ? and order_no = ?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int row = 0;
        frmOrder& e = changeSavedOrder(row);
        const qint32 no = e.Orderno;
        const int rows = grid()->Rows();
        store->execute(QString::fromUtf8(c.elsewhere), {list->patientId(), no});
        ASSERT_TRUE(typeAndLeave(e.txtOrder, QStringLiteral("TJHL")));
        ASSERT_EQ(e.txtOrder->text(), u8("特级护理"));
        e.cbSave_Click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.lastText(), orderChangedElsewhereMessage(c.removed));
        EXPECT_EQ(e.showMode, u8("浏览"));
        if (c.removed) {
            EXPECT_TRUE(storedOrder(no, 1).Eof());
            EXPECT_EQ(grid()->Rows(), rows - 1);
            EXPECT_TRUE(e.txtOrder->text().isEmpty());
        } else {
            EXPECT_EQ(storedOrder(no, 1)["order_text"].toString(), u8("二级护理"));
            EXPECT_EQ(cell(row, ColText), u8("二级护理"));
            EXPECT_EQ(e.txtOrder->text(), u8("二级护理"));
            // Loaded again, the stored order may be changed as it now stands.
            ui.shown.clear();
            e.cbEdit_Click();
            ASSERT_TRUE(typeAndLeave(e.txtOrder, QStringLiteral("TJHL")));
            ASSERT_EQ(e.txtOrder->text(), u8("特级护理"));
            e.cbSave_Click();
            EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
            EXPECT_EQ(storedOrder(no, 1)["order_text"].toString(), u8("特级护理"));
        }
        ui.shown.clear();
        editor.reset();
    }
}

TEST_F(OrderEditorSave, ChecksStopTheSaveWithTheirMessage)
{
    showPatient(QStringLiteral("01"));
    frmOrder& e = openNew();
    typeNursingOrder(e);
    typeIntoBox(e.txtPerformBy, QString());
    const QVariant count = scalar("select count(*) from ordadm.dbo.orders");
    e.cbSave_Click();
    EXPECT_EQ(ui.lastText(), u8("请输入执行科室"));
    EXPECT_EQ(e.showMode, u8("新增"));
    EXPECT_EQ(scalar("select count(*) from ordadm.dbo.orders"), count);
}

// Every order of the demo hospital, loaded into the editor as a nurse opens
// it and saved without a change. The demo is what a new user tries first, so
// none of its orders may stop at a check for a cell she cannot edit. A new
// order (status 1) saves without a word and the store keeps it as it was;
// a submitted, stopped or cancelled one is refused, rightly, by the rule
// that only new orders are changed, and its fields pass the save's checks
// all the same.
TEST_F(OrderEditorSave, EveryDemoOrderSavesAsItWasLoaded)
{
    // What the save writes by its own rule, whatever was loaded: a change
    // is entered anew (its entry time) from this workstation's department,
    // and a temporary order runs once, so the editor clears its frequency.
    struct Rewritten {
        const char* column;
        bool temporaryOnly;
    };
    static constexpr Rewritten rewritten[] = {
        {"enter_date_time", false}, {"ordered_by", false},       {"frequency", true},
        {"freq_interval_units", true}, {"duration_units", true},
    };
    const auto storedRows = [this](const QString& table, const QString& patient, const QString& no,
                                   const QString& sub) {
        QStringList rows;
        Recordset rs = store->execute(QStringLiteral("select * from ordadm.dbo.%1 where patient_id = ? and visit_id = 1"
                                                     " and order_no = ? and order_sub_no = ?")
                                          .arg(table),
                                      {patient, no.toInt(), sub.toInt()});
        for (; !rs.Eof(); rs.MoveNext()) {
            const bool temporary = rs.columnNames().contains(QStringLiteral("repeat_indicator"), Qt::CaseInsensitive)
                                   && rs.Fields("repeat_indicator").Text() == QLatin1String("1");
            QStringList fields;
            for (const QString& column : rs.columnNames()) {
                const bool kept = std::none_of(std::begin(rewritten), std::end(rewritten), [&](const Rewritten& r) {
                    return column.compare(QLatin1String(r.column), Qt::CaseInsensitive) == 0
                           && (temporary || !r.temporaryOnly);
                });
                if (kept)
                    fields << column + u'=' + rs.Fields(column).Text();
            }
            rows << fields.join(u'|');
        }
        return rows.join(u'\n').toStdString();
    };
    const qint64 demoOrders = scalar("select count(*) from ordadm.dbo.orders").toLongLong();
    qint64 loaded = 0;
    qint64 saved = 0;
    QStringList beds;
    for (Recordset rs = store->execute(QStringLiteral("select bed_no from inpadm.dbo.pats_in_hospital order by bed_no"));
         !rs.Eof(); rs.MoveNext())
        beds << rs.Fields(0).Text();
    for (const QString& bed : beds) {
        showPatient(bed);
        const QString patient = list->patientId();
        for (int row = 1; row < grid()->Rows(); ++row) {
            const QString no = cell(row, ColOrderNo);
            const QString sub = cell(row, ColSubNo);
            SCOPED_TRACE((patient + u' ' + no + u'/' + sub + u' ' + cell(row, ColText)).toStdString());
            ++loaded;
            frmOrder& e = openAt(row);
            ui.clear();
            CheckedOrder checked;
            const auto failure = checkOrder(e.draft(), OrderCheckRules::of(OrderEditor::Order), checked);
            EXPECT_FALSE(failure) << (failure ? failure->message.toStdString() : std::string());

            const std::string before = storedRows("orders", patient, no, sub);
            const std::string linesBefore = storedRows("order_costs", patient, no, sub);
            e.cbEdit_Click();
            if (cell(row, ColStatus) != QLatin1String("1")) {
                EXPECT_EQ(ui.lastText(), u8("只能修改新增的医嘱，操作失败!"));
                EXPECT_EQ(e.showMode, u8("浏览"));
            } else {
                ASSERT_EQ(e.showMode, u8("修改"));
                e.cbSave_Click();
                EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
                EXPECT_EQ(e.showMode, u8("浏览"));
                EXPECT_EQ(storedRows("orders", patient, no, sub), before);
                EXPECT_EQ(storedRows("order_costs", patient, no, sub), linesBefore);
                ++saved;
            }
            editor.reset();
        }
    }
    EXPECT_EQ(loaded, demoOrders);
    EXPECT_GT(saved, 0);
}

TEST_F(OrderEditorSave, SubOrderGoesUnderItsMainOrder)
{
    showPatient(QStringLiteral("01"));
    const int mainRow = firstRow([&](int r) {
        return cell(r, ColStatus) == "1" && cell(r, ColClass) == u8("药品") && cell(r, ColSubNo) == "1";
    });
    ASSERT_GT(mainRow, 0);
    const qint32 mainNo = qint32(Val(cell(mainRow, ColOrderNo)));
    int lastOfGroup = mainRow;
    while (lastOfGroup + 1 < grid()->Rows() && cell(lastOfGroup + 1, ColOrderNo) == cell(mainRow, ColOrderNo))
        ++lastOfGroup;
    const qint32 nextSub = scalar("select max(order_sub_no) + 1 from ordadm.dbo.orders where patient_id = ?"
                                  " and visit_id = 1 and order_no = ?",
                                  {list->patientId(), mainNo})
                               .toInt();

    select(mainRow);
    frmOrder& e = openNew();
    e.chkSubOrder->setChecked(true);
    e.chkSubOrder_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.Orderno, mainNo);
    typeUnbilledDrug(e);
    e.cbSave_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.Orderno, mainNo);
    EXPECT_EQ(e.OrderSubNo, nextSub);
    Recordset stored = storedOrder(mainNo, nextSub);
    ASSERT_FALSE(stored.Eof());
    EXPECT_EQ(stored["order_code"].toString(), Demo::DrugAntibacterial);
    EXPECT_EQ(stored["billing_attr"].toInt(), 3);
    EXPECT_TRUE(storedLines(mainNo, nextSub).Eof());

    const int row = lastOfGroup + 1;
    EXPECT_EQ(grid()->RowSel(), row);
    EXPECT_EQ(cell(row, ColText), u8("头孢曲松钠"));
    EXPECT_EQ(cell(row, ColDose), "1g");
    EXPECT_TRUE(cell(row, ColClass).isEmpty());
    EXPECT_TRUE(cell(row, ColMarker).isEmpty());
    EXPECT_EQ(cell(row, ColOrderNo), QString::number(mainNo));
    EXPECT_EQ(cell(row, ColSubNo), QString::number(nextSub));
}

TEST_F(OrderEditorSave, ChangeRewritesItsOwnRow)
{
    int row = 0;
    frmOrder& e = changeSavedOrder(row);
    const qint32 no = e.Orderno;
    ASSERT_TRUE(typeAndLeave(e.txtOrder, QStringLiteral("TJHL")));
    ASSERT_EQ(e.txtOrder->text(), u8("特级护理"));
    e.cbSave_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(e.Orderno, no);
    EXPECT_EQ(storedOrder(no, 1)["order_text"].toString(), u8("特级护理"));
    EXPECT_EQ(cell(row, ColText), u8("特级护理"));
    EXPECT_EQ(cell(row, ColOrderNo), QString::number(no));
    EXPECT_EQ(cell(row, ColMarker), Marker);
    EXPECT_EQ(grid()->Rows() - 1, row);
}

// After every kind of save the list shows the order exactly as a fresh load
// of the list shows it, and in the place the load puts it: a sub-order keeps
// its sub-order look (no class, no marker) and its place after its main
// order's group, whether it is new or changed.
TEST_F(OrderEditorSave, EveryKindOfSaveLeavesTheRowAFreshLoadShows)
{
    auto rowTexts = [&](int r) {
        QStringList texts;
        for (int c = 0; c < ColumnCount; ++c)
            texts << cell(r, c);
        return texts;
    };
    auto markerColor = [&](int r) { return grid()->Cell(flexcpForeColor, r, ColMarker).value<QColor>(); };
    auto rowOf = [&](qint32 no, qint32 sub) {
        return firstRow([&](int r) {
            return cell(r, ColOrderNo) == QString::number(no) && cell(r, ColSubNo) == QString::number(sub);
        });
    };
    // The saved order's row, then the same order after the list is loaded
    // again under the same filters.
    auto expectAsLoaded = [&](frmOrder& e, int expectedRow) {
        ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        const int row = rowOf(e.Orderno, e.OrderSubNo);
        EXPECT_EQ(row, expectedRow);
        const QStringList saved = rowTexts(row);
        const QColor savedColor = markerColor(row);
        const int rows = grid()->Rows();
        list->optTypePermanent->click();
        list->optTypeAll->click();
        ASSERT_EQ(grid()->Rows(), rows);
        const int loaded = rowOf(e.Orderno, e.OrderSubNo);
        EXPECT_EQ(loaded, row);
        EXPECT_EQ(rowTexts(loaded), saved);
        EXPECT_EQ(markerColor(loaded), savedColor);
    };

    showPatient(QStringLiteral("01"));
    int mainRow = 0;
    {
        SCOPED_TRACE("new main order: at the end");
        frmOrder& e = openNew();
        typeNursingOrder(e);
        mainRow = grid()->Rows();
        e.cbSave_Click();
        expectAsLoaded(e, mainRow);
    }
    {
        SCOPED_TRACE("changed main order: in its place");
        frmOrder& e = openAt(mainRow);
        e.cbEdit_Click();
        ASSERT_TRUE(typeAndLeave(e.txtOrder, QStringLiteral("TJHL")));
        ASSERT_EQ(e.txtOrder->text(), u8("特级护理"));
        e.cbSave_Click();
        expectAsLoaded(e, mainRow);
        EXPECT_EQ(cell(mainRow, ColText), u8("特级护理"));
    }

    // A sub-order of a new drug order that is followed by other orders, so a
    // sub-order put anywhere but after its group shows.
    const int drugRow = firstRow([&](int r) {
        return cell(r, ColStatus) == "1" && cell(r, ColClass) == u8("药品") && cell(r, ColSubNo) == "1";
    });
    ASSERT_GT(drugRow, 0);
    int afterGroup = drugRow + 1;
    while (afterGroup < grid()->Rows() && cell(afterGroup, ColOrderNo) == cell(drugRow, ColOrderNo))
        ++afterGroup;
    ASSERT_LT(afterGroup, grid()->Rows());
    {
        SCOPED_TRACE("new sub-order: after its main order's group");
        select(drugRow);
        frmOrder& e = openNew();
        e.chkSubOrder->setChecked(true);
        e.chkSubOrder_Click();
        typeUnbilledDrug(e);
        e.cbSave_Click();
        expectAsLoaded(e, afterGroup);
        EXPECT_TRUE(cell(afterGroup, ColMarker).isEmpty());
    }
    {
        SCOPED_TRACE("changed sub-order: its sub-order row in its place");
        frmOrder& e = openAt(afterGroup);
        ASSERT_TRUE(e.chkSubOrder->isChecked());
        e.cbEdit_Click();
        ASSERT_EQ(e.showMode, u8("修改"));
        ASSERT_TRUE(typeAndLeave(e.txtDosage, QStringLiteral("2")));
        e.cbSave_Click();
        expectAsLoaded(e, afterGroup);
        EXPECT_EQ(cell(afterGroup, ColDose), "2g");
        EXPECT_TRUE(cell(afterGroup, ColMarker).isEmpty());
        EXPECT_TRUE(cell(afterGroup, ColClass).isEmpty());
    }
}

// ---- opened from the order list ------------------------------------------

class OpenedFromTheList : public OrderEditorSave
{
protected:
    // What an opening showed, read while the editor was up.
    struct Seen
    {
        QString mode;
        bool frameOpen = false;
        bool insertOn = false;
        bool editOn = false;
        QString orderText;
        qint32 orderNo = 0;
        // A browse or change editor may still enter a new order ("[&A]新增"),
        // whose drug lines are priced by the patient's charge type.
        QString chargeType;
        bool onTheList = false;
    };
    Seen seen(frmOrder* e) const
    {
        return {e->showMode,          e->frameOrder->isEnabled(), e->cbInsert->isEnabled(),
                e->cbEdit->isEnabled(), e->txtOrder->text(),        e->Orderno,
                e->ChargeType,        e->grdList == grid() && e->rowsTarget == list.get()};
    }
    // A new nursing order stored through an editor of its own; its row.
    int storedNewOrder()
    {
        frmOrder& first = openNew();
        typeNursingOrder(first);
        first.cbSave_Click();
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        editor.reset();
        return grid()->RowSel();
    }
    qint64 storedOrders() { return scalar("select count(*) from ordadm.dbo.orders").toLongLong(); }
};

TEST_F(OpenedFromTheList, NewOrderIsSavedIntoTheListsGridAndTheMoneyShownAgain)
{
    showPatient(QStringLiteral("01"));
    const int rowsBefore = grid()->Rows();
    const QString loaded = list->patientId();
    // The id box edited after the patient was loaded: the order still goes
    // to the loaded patient.
    typeIntoBox(list->txtPatientId, QStringLiteral("P9999"));
    list->vsPatMoney->setTextMatrix(1, 12, QStringLiteral("stale"));
    Seen at;
    QString shownStart;
    ShownModally<frmOrder> shown([&](frmOrder* e) {
        at = seen(e);
        EXPECT_EQ(e->txtName->text(), list->txtName->text());
        EXPECT_EQ(e->txtBedNo->text(), QStringLiteral("01"));
        EXPECT_EQ(e->txtAge->text(), list->txtAge->text());
        EXPECT_EQ(e->txtSex->text(), list->txtSex->text());
        EXPECT_EQ(e->txtDiagonis->text(), list->txtDiagonis->text());
        EXPECT_EQ(e->txtDoctor->text(), list->txtDoctor->text());
        EXPECT_EQ(e->txtEnterDoctor->text(), Demo::OperatorName);
        EXPECT_EQ(e->txtOrderDept->text(), GetDeptName(Demo::Dept1));
        shownStart = e->mskStartTime->text();
        EXPECT_EQ(e->PatientID, loaded);
        EXPECT_EQ(e->VisitID, list->visitId());
        EXPECT_EQ(e->ChargeType, list->chargeType());
        EXPECT_TRUE(e->isActive);
        typeNursingOrder(*e);
        e->cbSave_Click();
        at.orderNo = e->Orderno;
    });
    // The editor starts the order now: the minute it opened in, or the next
    // one when the minute turned while it was open.
    const QString minuteBefore = timeBoxText(QDateTime::currentDateTime());
    list->cbNew->click();
    const QString minuteAfter = timeBoxText(QDateTime::currentDateTime());
    EXPECT_TRUE(shownStart == minuteBefore || shownStart == minuteAfter) << shownStart.toStdString();
    ASSERT_TRUE(shown.shown);
    EXPECT_TRUE(shown.wasModal);
    EXPECT_EQ(at.mode, u8("新增"));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_GT(at.orderNo, 0);
    EXPECT_EQ(storedOrder(at.orderNo, 1)["order_text"].toString(), u8("一级护理"));
    ASSERT_EQ(grid()->Rows(), rowsBefore + 1);
    EXPECT_EQ(cell(rowsBefore, ColText), u8("一级护理"));
    EXPECT_EQ(cell(rowsBefore, ColOrderNo), QString::number(at.orderNo));
    EXPECT_NE(list->vsPatMoney->TextMatrix(1, 12), QStringLiteral("stale"));
}

TEST_F(OpenedFromTheList, ClosedWithoutSavingStoresNothingAndStillShowsTheMoney)
{
    showPatient(QStringLiteral("01"));
    const int rowsBefore = grid()->Rows();
    const qint64 before = storedOrders();
    list->vsPatMoney->setTextMatrix(1, 12, QStringLiteral("stale"));
    ShownModally<frmOrder> shown([&](frmOrder* e) {
        typeNursingOrder(*e);
        ui.queueAnswer(vbYes);
        e->cbExit->click();
    });
    list->cbNew->click();
    ASSERT_TRUE(shown.shown);
    EXPECT_EQ(ui.texts(), QStringList{u8("医嘱尚未保存，确实要放弃所做的修改吗？")});
    EXPECT_EQ(storedOrders(), before);
    EXPECT_EQ(grid()->Rows(), rowsBefore);
    EXPECT_NE(list->vsPatMoney->TextMatrix(1, 12), QStringLiteral("stale"));
}

TEST_F(OpenedFromTheList, ModifiedNewOrderRewritesItsRow)
{
    showPatient(QStringLiteral("01"));
    const int row = storedNewOrder();
    const int rows = grid()->Rows();
    const qint32 no = qint32(Val(cell(row, ColOrderNo)));
    select(row);
    Seen at;
    ShownModally<frmOrder> shown([&](frmOrder* e) {
        at = seen(e);
        ASSERT_TRUE(typeAndLeave(e->txtOrder, QStringLiteral("TJHL")));
        ASSERT_EQ(e->txtOrder->text(), u8("特级护理"));
        e->cbSave_Click();
    });
    list->cbModify->click();
    ASSERT_TRUE(shown.shown);
    EXPECT_TRUE(shown.wasModal);
    EXPECT_EQ(at.mode, u8("修改"));
    EXPECT_TRUE(at.frameOpen);
    EXPECT_EQ(at.chargeType, list->chargeType());
    EXPECT_TRUE(at.onTheList);
    EXPECT_EQ(at.orderText, u8("一级护理"));
    EXPECT_EQ(at.orderNo, no);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(storedOrder(no, 1)["order_text"].toString(), u8("特级护理"));
    EXPECT_EQ(cell(row, ColText), u8("特级护理"));
    EXPECT_EQ(grid()->Rows(), rows);
}

TEST_F(OpenedFromTheList, ModifyIsRefusedWithoutOpeningTheEditor)
{
    struct Case
    {
        const char* name;
        // Prepares the store or the launch and returns the row to select.
        std::function<int()> prepare;
        const char* title;  // empty: the message title of the program
        const char* text;   // empty: nothing is said
        bool rowRemoved;
    };
    const Case cases[] = {
        {"no row selected", [] { return 0; }, "", "", false},
        {"another department's order",
         [this] {
             const int r = storedNewOrder();
             gLaunch.DeptCode = Demo::Dept2;
             return r;
         },
         "医嘱修改", "只能修改本科室所下医嘱！", false},
        {"an order deleted since the list was filled",
         [this] {
             const int r = storedNewOrder();
             for (const char* table : {"orders", "order_costs"})
                 store->execute(QStringLiteral("delete from ordadm.%1 where patient_id = ? and order_no = ?")
                                    .arg(QLatin1String(table)),
                                {list->patientId(), cell(r, ColOrderNo).toInt()});
             return r;
         },
         "", "该条医嘱不存在或已被他人删除", true},
        {"an executing order",
         [this] { return firstRow([this](int r) { return cell(r, ColStatus) == "2"; }); }, "",
         "只有新开的医嘱才能修改", false},
        {"an order verified elsewhere since the list was filled",
         [this] {
             const int r = storedNewOrder();
             store->execute(QStringLiteral("update ordadm.orders set order_status = 2 where patient_id = ?"
                                           " and order_no = ?"),
                           {list->patientId(), cell(r, ColOrderNo).toInt()});
             return r;
         },
         "", "只有新开的医嘱才能修改", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLaunch.DeptCode = Demo::Dept1;
        showPatient(QStringLiteral("01"));
        ui.clear();
        const int r = c.prepare();
        ASSERT_GE(r, 0);
        select(r);
        const int rows = grid()->Rows();
        const QString text = r > 0 ? cell(r, ColText) : QString();
        ui.clear();
        ShownModally<frmOrder> shown;
        list->cbModify->click();
        EXPECT_FALSE(shown.shown);
        if (*c.text) {
            EXPECT_TRUE(oneCriticalBox(ui, *c.title ? u8(c.title) : gMsgTitle, u8(c.text)));
        } else {
            EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        }
        EXPECT_EQ(grid()->Rows(), c.rowRemoved ? rows - 1 : rows);
        if (c.rowRemoved && r < grid()->Rows()) {
            EXPECT_NE(cell(r, ColText), text);
        }
    }
}

TEST_F(OpenedFromTheList, DoubleClickBrowsesTheOrder)
{
    struct Case
    {
        const char* bed;
        bool discharged;
    };
    for (const Case c : {Case{"01", false}, Case{"07", true}}) {
        SCOPED_TRACE(c.bed);
        showPatient(QString::fromLatin1(c.bed));
        EXPECT_EQ(gDischargeFlag == u8("已下"), c.discharged);
        const int row = 1;
        select(row);
        ui.clear();
        Seen at;
        ShownModally<frmOrder> shown([&](frmOrder* e) { at = seen(e); });
        emit grid()->DblClick();
        ASSERT_TRUE(shown.shown);
        EXPECT_TRUE(shown.wasModal);
        EXPECT_EQ(at.mode, u8("浏览"));
        EXPECT_FALSE(at.frameOpen);
        EXPECT_EQ(at.chargeType, list->chargeType());
        EXPECT_FALSE(at.chargeType.isEmpty());
        EXPECT_TRUE(at.onTheList);
        EXPECT_EQ(at.insertOn, !c.discharged);
        EXPECT_EQ(at.editOn, !c.discharged);
        EXPECT_TRUE(cell(row, ColText).startsWith(at.orderText)) << at.orderText.toStdString();
        EXPECT_EQ(at.orderNo, qint32(Val(cell(row, ColOrderNo))));
    }
}

TEST_F(OpenedFromTheList, DoubleClickOnNoOrderShowsNothing)
{
    showPatient(QStringLiteral("01"));
    const int gone = storedNewOrder();
    store->execute(QStringLiteral("delete from ordadm.orders where patient_id = ? and order_no = ?"),
                   {list->patientId(), cell(gone, ColOrderNo).toInt()});
    const int rows = grid()->Rows();
    for (const int row : {0, gone}) {
        SCOPED_TRACE(row);
        select(row);
        ui.clear();
        ShownModally<frmOrder> shown;
        emit grid()->DblClick();
        EXPECT_FALSE(shown.shown);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        EXPECT_EQ(grid()->Rows(), rows);
    }
}

}  // namespace

namespace {

// An insured patient's order through the real save: the insurance audit's
// refusal stops it, its acceptance lets it be stored.
class OrderEditorInsurance : public EditorFixture<InsuranceTest>
{
protected:
    void SetUp() override
    {
        EditorFixture<InsuranceTest>::SetUp();
        gInsuranceAudit = true;
    }
    qint64 orderCount()
    {
        Recordset rs = store->execute(QStringLiteral("select count(*) from ordadm.dbo.orders where patient_id = ?"),
                                      {Demo::PatientInsured});
        return rs.Fields(0).Value().toLongLong();
    }
};

TEST_F(OrderEditorInsurance, RefusalStopsTheSaveAcceptanceLetsItThrough)
{
    showPatient(QStringLiteral("02"));
    ASSERT_EQ(list->patientId(), Demo::PatientInsured);
    const qint64 before = orderCount();
    const int rowsBefore = grid()->Rows();
    frmOrder& e = openNew();
    typeNursingOrder(e);

    answer(-1, u8("不符合限定支付范围"));
    e.cbSave_Click();
    EXPECT_EQ(callCount(), 1);
    EXPECT_EQ(ui.lastText(), u8("不符合限定支付范围"));
    EXPECT_EQ(orderCount(), before);
    EXPECT_EQ(e.showMode, u8("新增"));
    EXPECT_EQ(grid()->Rows(), rowsBefore);

    ui.clear();
    answer(0, QString());
    e.cbSave_Click();
    EXPECT_EQ(callCount(), 2);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(orderCount(), before + 1);
    EXPECT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(grid()->Rows(), rowsBefore + 1);
    EXPECT_TRUE(request(2).contains("2001"));
}

}  // namespace
