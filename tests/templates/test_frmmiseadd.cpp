#include "TemplatesSupport.h"

#include "core/QtPickers.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/OrderRules.h"
#include "order_rules/OrderSave.h"
#include "platform/VbValue.h"
#include "support/EditorEntries.h"
#include "support/EditorLeaving.h"
#include "support/EditorSaving.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/MessageBoxes.h"
#include "support/SpecPickList.h"
#include "support/Utf8.h"
#include "templates/windows/frmMiseAdd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace TemplateList;

namespace {

class TemplateEditorTest : public TemplateListTest
{
protected:
    void SetUp() override
    {
        TemplateListTest::SetUp();
        choose(1);
    }
    void TearDown() override
    {
        editor.reset();
        TemplateListTest::TearDown();
    }

    frmMiseAdd& open()
    {
        editor = std::make_unique<frmMiseAdd>();
        editor->grdList = list->grdOrderList;
        editor->listWindow = list.get();
        return *editor;
    }
    // Browsing the list's row, as a double click opens it.
    frmMiseAdd& openAt(int row)
    {
        select(row);
        frmMiseAdd& e = open();
        e.SetDisplayMode();
        EXPECT_TRUE(list->GetOrder(e));
        return e;
    }
    // A new order, as 增加(&A) opens it.
    frmMiseAdd& openNew()
    {
        frmMiseAdd& e = open();
        e.SetAddMode();
        e.txtName->setText(list->txtName->text());
        e.txtName->setProperty("Tag", list->templateNo());
        e.TxtInput->setText(list->TxtInput->text());
        e.txtDept->setText(list->txtDept->text());
        e.mskStartTime->setText("2024-03-05 10:00");
        e.isActive = true;
        return e;
    }
    void typeItem(const char* text) { ASSERT_TRUE(typeAndLeave(editor->txtOrder, u8(text))); }
    // A new long-term drug order of the drug typed.
    frmMiseAdd& newDrugOrder(const char* typed)
    {
        frmMiseAdd& e = openNew();
        pick(e.CmbClass, "药品");
        pick(e.cmbType, "长期");
        typeItem(typed);
        return e;
    }
    void typeDepartment(const char* text)
    {
        ASSERT_TRUE(typeAndLeave(editor->txtPerformBy, u8(text)));
        ASSERT_FALSE(editor->txtPerformBy->property("Tag").toString().isEmpty());
    }
    QVariant stored(const char* column, int orderNo, int subNo = 1)
    {
        return scalar(QStringLiteral("select ") + QLatin1String(column)
                          + QStringLiteral(" from ordadm.miseOrders where MisOrdTempNo = '1' and order_no = ?"
                                           " and order_sub_no = ?"),
                      {orderNo, subNo});
    }
    // The charge lines shown and stored: code, 规格, quantity and price.
    QStringList shortLines() const
    {
        QStringList rows;
        for (int r = 1; r < editor->grdOrderCosts->Rows(); ++r)
            rows << shortLine(editor->grdOrderCosts->TextMatrix(r, CostItemCode),
                              editor->grdOrderCosts->TextMatrix(r, CostItemSpec),
                              editor->grdOrderCosts->TextMatrix(r, CostQuantity),
                              editor->grdOrderCosts->TextMatrix(r, CostPrice));
        return rows;
    }
    QStringList storedLines(int orderNo)
    {
        QStringList rows;
        Recordset rs = store->execute(QStringLiteral("select item_code, item_spec, amount, price from"
                                                     " ordadm.mise_order_costs where MisOrdTempNo = '1'"
                                                     " and order_no = ? and order_sub_no = 1 order by item_no"),
                                      {orderNo});
        for (; !rs.Eof(); rs.MoveNext())
            rows << shortLine(rs.Fields("item_code").Text(), rs.Fields("item_spec").Text(),
                              CStr(rs.Fields("amount").Dbl()), CStr(rs.Fields("price").Dbl()));
        return rows;
    }
    static QString shortLine(const QString& code, const QString& pack, const QString& quantity,
                             const QString& price)
    {
        return code + QLatin1Char(' ') + pack + QStringLiteral(" x") + quantity + QStringLiteral(" @") + price;
    }
    // Keys to the focused control, as the nurse types them.
    static void key(int k) { pressKey(QApplication::focusWidget(), k); }
    static void altKey(int letter) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter), Qt::AltModifier); }
    static bool focusIs(const QWidget* w) { return QApplication::focusWidget() == w; }
    // The list entry's shortcut key pressed in the focused list.
    static void chooseByKey(QComboBox* box, const char* text)
    {
        const int i = box->findText(u8(text));
        ASSERT_GE(i, 0) << text;
        ASSERT_TRUE(focusIs(box)) << text;
        key(i < 9 ? Qt::Key_1 + i : Qt::Key_A + (i - 9));
        ASSERT_EQ(box->currentIndex(), i) << text;
    }

    // At the keyboard, with the 规格 list as the nurse gets it: a new
    // long-term order of 青霉素 80万U, dose 80, 肌肉注射, bid.
    frmMiseAdd& typePenicillinOrder()
    {
        installQtPickers();
        frmMiseAdd& e = openNew();
        e.show();
        QApplication::setActiveWindow(&e);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        altKey(Qt::Key_L);
        chooseByKey(e.cmbType, "长期");
        altKey(Qt::Key_G);
        chooseByKey(e.CmbClass, "药品");
        altKey(Qt::Key_O);
        EXPECT_TRUE(focusIs(e.txtOrder));
        {
            SpecPickList list(u8("80万U"));
            typeToFocus("qms");
            key(Qt::Key_Return);
            EXPECT_TRUE(list.shown());
        }
        key(Qt::Key_Return);  // past 计价属性; the pharmacy's box is locked
        EXPECT_TRUE(focusIs(e.txtDosage));
        typeToFocus("80");
        key(Qt::Key_Return);
        chooseByKey(e.cmbAdministration, "肌肉注射");
        key(Qt::Key_Return);
        chooseByKey(e.cmbFrequency, "bid");
        EXPECT_EQ(shortLines(), penicillinLines());
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        return e;
    }
    static QStringList penicillinLines() { return {u8("Y0001 80万U x2 @0.86"), u8("E0002 / x2 @2")}; }

    std::unique_ptr<frmMiseAdd> editor;
};

TEST_F(TemplateEditorTest, LoadsTheSelectedOrderWithItsChargeLines)
{
    frmMiseAdd& e = openAt(2);
    EXPECT_EQ(e.showMode, u8("浏览"));
    EXPECT_FALSE(e.chkSubOrder->isChecked());
    EXPECT_EQ(e.CmbClass->currentText(), u8("药品"));
    EXPECT_EQ(e.cmbType->currentText(), u8("长期"));
    EXPECT_EQ(e.txtOrder->text(), u8("0.9%氯化钠注射液 250ml"));
    EXPECT_EQ(e.ItemCode, "Y0003");
    EXPECT_EQ(e.txtDosage->text(), "250");
    EXPECT_EQ(e.cmbDosageUnit->text(), "ml");
    EXPECT_EQ(e.cmbAdministration->currentText(), u8("静脉滴注"));
    EXPECT_EQ(e.cmbFrequency->currentText(), "bid");
    EXPECT_EQ(e.freqCounter, 2);
    EXPECT_EQ(e.freqIntervalUnit, u8("日"));
    EXPECT_EQ(e.cmbBillAttr->currentText(), u8("正常计价"));
    EXPECT_EQ(e.txtName->text(), u8("肺炎常规"));
    EXPECT_EQ(e.Orderno, 2);
    EXPECT_EQ(e.OrderSubNo, 1);
    // Each line keeps one execution's quantity beside the day's: saving the
    // order unchanged stores what it was loaded with.
    EXPECT_EQ(chargeLines(*editor), QStringList({u8("西药|0.9%氯化钠注射液|250ml|瓶|2|Y0003|A|2.8||1"),
                                    u8("治疗|静脉输液|/|次|2|E0001|E|6||1"),
                                    u8("治疗|一次性输液器|/|套|2|E0007|E|3.5||1")}));
    EXPECT_TRUE(e.isActive);

    frmMiseAdd& sub = openAt(3);
    EXPECT_TRUE(sub.chkSubOrder->isChecked());
    EXPECT_EQ(sub.txtOrder->text(), u8("青霉素 160万U"));
    EXPECT_EQ(sub.OrderSubNo, 2);
}

TEST_F(TemplateEditorTest, ModesSwitchTheFrameTheGridAndTheButtons)
{
    frmMiseAdd& e = openAt(1);
    struct Mode {
        const char* name;
        std::function<void()> enter;
        bool editing;
    } modes[] = {
        {"修改", [&] { e.cbEdit_Click(); }, true},
        {"浏览", [&] { e.CbCancel_Click(); }, false},
        {"新增", [&] { e.cbInsert_Click(); }, true},
        {"浏览", [&] { e.SetDisplayMode(); }, false},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        m.enter();
        EXPECT_EQ(e.showMode, u8(m.name));
        EXPECT_EQ(e.frameOrder->isEnabled(), m.editing);
        EXPECT_EQ(e.grdOrderCosts->Editable() != 0, m.editing);
        for (QPushButton* b : {e.cbSave, e.CbCancel, e.cbAdd, e.cbDelete})
            EXPECT_EQ(b->isEnabled(), m.editing) << b->objectName().toStdString();
        for (QPushButton* b : {e.cbPrev, e.cbNext, e.cbInsert, e.cbEdit})
            EXPECT_EQ(b->isEnabled(), !m.editing) << b->objectName().toStdString();
        EXPECT_TRUE(e.cbExit->isEnabled());
    }
    // Cancelling shows the list's order again.
    EXPECT_EQ(e.txtOrder->text(), "");
    e.CbCancel_Click();
    EXPECT_EQ(e.txtOrder->text(), u8("二级护理"));
}

TEST_F(TemplateEditorTest, EditModeLocksASubOrdersSharedFieldsAndATemporaryOrdersFrequency)
{
    frmMiseAdd& sub = openAt(3);
    sub.cbEdit_Click();
    for (QWidget* w : std::initializer_list<QWidget*>{sub.cmbType, sub.CmbClass, sub.mskStartTime,
                                                      sub.cmbAdministration, sub.txtDuration, sub.cmbFrequency,
                                                      sub.txtPerformSchedule, sub.txtOthers, sub.chkSubOrder})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(sub.txtDosage->isEnabled());

    frmMiseAdd& temporary = openAt(4);
    temporary.cbEdit_Click();
    EXPECT_FALSE(temporary.cmbFrequency->isEnabled());
    EXPECT_EQ(temporary.cmbFrequency->currentIndex(), -1);
    EXPECT_EQ(temporary.freqCounter, 1);
    EXPECT_EQ(temporary.freqInterval, 1);
    EXPECT_EQ(temporary.freqIntervalUnit, "");
}

TEST_F(TemplateEditorTest, PreviousAndNextWalkTheListAndStopAtItsEnds)
{
    frmMiseAdd& e = openAt(1);
    e.cbPrev_Click();
    EXPECT_EQ(list->grdOrderList->RowSel(), 1);
    EXPECT_EQ(e.txtOrder->text(), u8("二级护理"));
    e.cbNext_Click();
    EXPECT_EQ(e.txtOrder->text(), u8("0.9%氯化钠注射液 250ml"));
    for (int i = 0; i < 5; ++i)
        e.cbNext_Click();
    EXPECT_EQ(list->grdOrderList->RowSel(), 5);
    EXPECT_EQ(e.txtOrder->text(), u8("胸部正位片"));
    // Nothing of the drug order stays on the examination.
    EXPECT_EQ(e.txtDosage->text(), "");
    EXPECT_EQ(chargeLines(*editor).size(), 1);
    e.cbPrev_Click();
    EXPECT_EQ(e.txtOrder->text(), u8("血常规"));
    EXPECT_TRUE(e.isActive);
}

// A server that cannot be created: each box reads as the template windows
// word it, under the window's caption or the program title.
TEST_F(TemplateEditorTest, ServersThatCannotBeCreatedAreToldInTheWindowsOwnWords)
{
    const auto typeItemUnchecked = [this] {
        frmMiseAdd& e = openNew();
        pick(e.CmbClass, "护理");
        typeIntoBox(e.txtOrder, QStringLiteral("TJHL"));
        pressKey(e.txtOrder, Qt::Key_Tab);
    };
    const struct {
        const char* progId;
        bool atSave;  // the server goes only for the save itself
        std::function<void()> act;
        const char* title;
        const char* text;
    } cases[] = {
        {"DunmorrowVC.MiseOrdMasterVC", false, [this] { list->LoadOrderMaster(); }, "Nuvarel",
         "不能创建对象DunmorrowVC.MiseOrdMasterVC"},
        {"Pommerin.LocalClinicNameInput", false, typeItemUnchecked, "模板新增",
         "不能创建对象 Pommerin.LocalClinicNameInput"},
        {"Tarvello.ClinicItem", false, typeItemUnchecked, "模板新增", "不能创建对象 Tarvello.clinicitem"},
        {"Quillan.OrdersRule", true,
         [this] {
             frmMiseAdd& e = openNew();
             pick(e.CmbClass, "护理");
             pick(e.cmbType, "长期");
             typeItem("TJHL");
             typeDepartment("NKY");
             pick(e.cmbFrequency, "bid");
             ui.clear();
             ServerTestHooks::setNotCreatable(QStringLiteral("Quillan.OrdersRule"), true);
             e.cbSave_Click();
         },
         "医瞩模板编辑 cbSave_Click", "不能创建对象 Quillan.OrdersRule"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progId);
        ServerTestHooks::reset();
        ui.clear();
        if (!c.atSave)
            ServerTestHooks::setNotCreatable(QString::fromLatin1(c.progId), true);
        c.act();
        EXPECT_TRUE(oneCriticalBox(ui, u8(c.title), u8(c.text))) << ui.texts().join(u'|').toStdString();
        editor.reset();
    }
}

TEST_F(TemplateEditorTest, NewOrderIsStoredWithItsLinesAndAppendedToTheList)
{
    frmMiseAdd& e = openNew();
    EXPECT_EQ(e.showMode, u8("新增"));
    EXPECT_EQ(e.cmbBillAttr->currentText(), u8("正常计价"));
    pick(e.CmbClass, "护理");
    pick(e.cmbType, "长期");
    typeItem("TJHL");
    EXPECT_EQ(e.txtOrder->text(), u8("特级护理"));
    EXPECT_EQ(e.ItemCode, "H0001");
    ASSERT_EQ(chargeLines(*editor).size(), 1);
    // A template has no patient whose department would perform the care:
    // the nurse names one.
    EXPECT_EQ(e.txtPerformBy->text(), "");
    EXPECT_TRUE(e.txtPerformBy->isEnabled());
    typeDepartment("NKY");
    pick(e.cmbFrequency, "bid");
    EXPECT_EQ(e.grdOrderCosts->TextMatrix(1, 4), "2");
    typeIntoBox(e.txtOthers, u8("每两小时巡视"));
    e.cbSave_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(e.Orderno, 5);
    EXPECT_EQ(e.OrderSubNo, 1);
    EXPECT_EQ(stored("order_text", 5).toString(), u8("特级护理"));
    EXPECT_EQ(stored("freq_detail", 5).toString(), u8("每两小时巡视"));
    EXPECT_EQ(stored("doctor", 5).toString(), "mp");
    EXPECT_EQ(scalar("select amount from ordadm.mise_order_costs where MisOrdTempNo = '1' and order_no = 5").toDouble(), 2);
    const QStringList rows = orderRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.last(), u8("0|护理|特级护理|||bid|5|1"));
    EXPECT_EQ(list->grdOrderList->RowSel(), 6);
    // The list reads the same row back.
    list->optTypeAll_Click();
    EXPECT_EQ(orderRows().last(), u8("0|护理|特级护理|||bid|5|1"));
}

TEST_F(TemplateEditorTest, ChecksStopTheSaveWithTheirMessageAndStoreNothing)
{
    struct Case {
        const char* name;
        std::function<void(frmMiseAdd&)> fill;
        const char* message;
    } cases[] = {
        {"nothing typed: the performing department first", [](frmMiseAdd&) {}, "请输入执行科室"},
        {"no frequency",
         [this](frmMiseAdd& e) {
             pick(e.CmbClass, "护理");
             pick(e.cmbType, "长期");
             typeItem("TJHL");
             typeDepartment("NKY");
         },
         "执行频率不能为空"},
        {"self-brought non-drug",
         [this](frmMiseAdd& e) {
             pick(e.CmbClass, "护理");
             pick(e.cmbType, "长期");
             typeItem("TJHL");
             typeDepartment("NKY");
             pick(e.cmbFrequency, "qd");
             e.cmbBillAttr->setCurrentIndex(BillingSelfBrought);
         },
         "非药品的计价属性不能为自带药！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMiseAdd& e = openNew();
        c.fill(e);
        ui.clear();
        e.cbSave_Click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, u8(c.message));
        EXPECT_EQ(e.showMode, u8("新增"));
        EXPECT_EQ(count("miseOrders", "1"), 5);
        EXPECT_EQ(orderRows().size(), 5);
    }
}

TEST_F(TemplateEditorTest, ChangedOrderReplacesItsStoredRowAndItsListRow)
{
    frmMiseAdd& e = openAt(1);
    e.cbEdit_Click();
    EXPECT_EQ(e.showMode, u8("修改"));
    pick(e.cmbFrequency, "tid");
    typeIntoBox(e.txtOthers, u8("晨间护理"));
    e.cbSave_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(stored("frequency", 1).toString(), "tid");
    EXPECT_EQ(stored("freq_detail", 1).toString(), u8("晨间护理"));
    EXPECT_EQ(count("miseOrders", "1"), 5);
    EXPECT_EQ(orderRows()[0], u8("0|护理|二级护理|||tid|1|1"));
    // The stored quantity is the day's at the new frequency.
    EXPECT_EQ(scalar("select amount from ordadm.mise_order_costs where MisOrdTempNo = '1' and order_no = 1").toDouble(), 3);
}

// A quantity typed over the line of a bid template order is the one the
// template stores, as the grid shows it.
TEST_F(TemplateEditorTest, ATypedQuantityIsTheQuantityStored)
{
    frmMiseAdd& e = openAt(1);
    e.cbEdit_Click();
    pick(e.cmbFrequency, "bid");
    typeFirstLineQuantityAndSave(e, ui, QStringLiteral("5"));
    EXPECT_EQ(scalar("select amount from ordadm.mise_order_costs where MisOrdTempNo = '1' and order_no = 1").toDouble(), 5);
    e.hide();
}

// A list price of four places is stored in the template as listed, never
// rounded on the way.
TEST_F(TemplateEditorTest, AListPriceOfFourPlacesIsStoredAsListed)
{
    store->execute(QStringLiteral("update hiscomm.price_list set price = 1234.5678 where item_code = 'H0001'"));
    frmMiseAdd& e = openAt(1);
    e.cbEdit_Click();
    enterChargeLineAndSave(e, ui, QStringLiteral("H"), QStringLiteral("TJHL"));
    Recordset stored = store->execute(QStringLiteral("select price from ordadm.mise_order_costs"
                                                     " where MisOrdTempNo = '1' and order_no = 1 and item_code = 'H0001'"));
    ASSERT_EQ(stored.RecordCount(), 1) << storedLines(1).join(u' ').toStdString();
    EXPECT_EQ(stored.Fields("price").Cur().toString().toStdString(), "1234.5678");
    e.hide();
}

// A change over one made elsewhere is refused with a message that says the
// order was read again: the editor then shows it as stored, and a change
// made from there is saved.
TEST_F(TemplateEditorTest, ChangeOverAnOrderChangedElsewhereIsRefusedAndTheStoredOneShown)
{
    frmMiseAdd& e = openAt(1);
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    auto change = [&](const QString& note) {
        QTest::mouseClick(e.cbEdit, Qt::LeftButton);
        ASSERT_EQ(e.showMode, u8("修改"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), e.txtOthers);
        typeToFocus(note);
        QTest::mouseClick(e.cbSave, Qt::LeftButton);
    };
    store->execute("update ordadm.miseOrders set freq_detail = 'x', frequency = 'tid'"
                   " where MisOrdTempNo = '1' and order_no = 1");
    change("am");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, orderChangedElsewhereMessage(false));
    EXPECT_EQ(stored("freq_detail", 1).toString(), "x");
    EXPECT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(e.txtOthers->text(), "x");
    EXPECT_EQ(e.cmbFrequency->currentText(), "tid");
    EXPECT_EQ(orderRows()[0], u8("0|护理|二级护理|||tid|1|1"));

    ui.clear();
    change("pm");
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(stored("freq_detail", 1).toString(), "pm");
    EXPECT_EQ(e.showMode, u8("浏览"));
}

TEST_F(TemplateEditorTest, SubOrderTakesItsMainOrdersFieldsAndGoesAfterItsSubOrders)
{
    // Not a drug order: refused.
    select(1);
    frmMiseAdd& refused = openNew();
    refused.chkSubOrder->setChecked(true);
    refused.chkSubOrder_Click();
    EXPECT_TRUE(oneCriticalBox(ui, u8("错误"), u8("只有药品类医嘱才能增加子医嘱")));
    EXPECT_FALSE(refused.chkSubOrder->isChecked());

    ui.clear();
    select(2);
    frmMiseAdd& e = openNew();
    e.chkSubOrder->setChecked(true);
    e.chkSubOrder_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.CmbClass->currentText(), u8("药品"));
    EXPECT_EQ(e.cmbFrequency->currentText(), "bid");
    EXPECT_EQ(e.cmbAdministration->currentText(), u8("静脉滴注"));
    EXPECT_EQ(e.Orderno, 2);
    // The route's lines belong to the main order.
    EXPECT_EQ(chargeLines(*editor).size(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{e.cmbType, e.CmbClass, e.cmbAdministration, e.txtOthers})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Copying the long-term type opens the frequency again, as the type's
    // own rule does.
    EXPECT_TRUE(e.cmbFrequency->isEnabled());
    EXPECT_TRUE(e.txtDosage->isEnabled());

    // Unticked: the fields open again and the order is a main order.
    e.chkSubOrder->setChecked(false);
    e.chkSubOrder_Click();
    EXPECT_TRUE(e.CmbClass->isEnabled());
    EXPECT_EQ(e.Orderno, 0);
}

TEST_F(TemplateEditorTest, SavedSubOrderRowGoesBeforeTheNextMainOrder)
{
    EXPECT_EQ(newRowPosition(true, 2, 6, [this](int r) { return list->grdOrderList->TextMatrix(r, ColClass); }), 4);
    EXPECT_EQ(newRowPosition(true, 3, 6, [this](int r) { return list->grdOrderList->TextMatrix(r, ColClass); }), 4);
    EXPECT_EQ(newRowPosition(true, 5, 6, [this](int r) { return list->grdOrderList->TextMatrix(r, ColClass); }), 6);
    EXPECT_EQ(newRowPosition(false, 2, 6, [this](int r) { return list->grdOrderList->TextMatrix(r, ColClass); }), 6);
}

TEST_F(TemplateEditorTest, ChargeLinesAddedAndDeleted)
{
    frmMiseAdd& e = openAt(2);
    e.cbEdit_Click();
    // Row 1 of a normally billed order stays.
    e.grdOrderCosts->setRowSel(1);
    e.cbDelete_Click();
    EXPECT_EQ(chargeLines(*editor).size(), 3);
    e.grdOrderCosts->setRow(3);
    e.cbAdd_Click();
    ASSERT_EQ(chargeLines(*editor).size(), 4);
    EXPECT_EQ(e.grdOrderCosts->TextMatrix(4, 0), u8("治疗"));
    EXPECT_EQ(e.grdOrderCosts->TextMatrix(4, 6), "E");
    // A line without its item takes no other.
    e.cbAdd_Click();
    EXPECT_EQ(chargeLines(*editor).size(), 4);
    e.grdOrderCosts->setRowSel(4);
    e.cbDelete_Click();
    EXPECT_EQ(chargeLines(*editor).size(), 3);
}

}  // namespace

namespace {

// A drug is a clinic item of the template: its line comes from the drug
// dictionary through the item's links, its department from the item, and
// the dose and frequency set the units the pharmacy gives at its price.
TEST_F(TemplateEditorTest, DrugOrderTakesItsLineDepartmentAndDispensedUnits)
{
    frmMiseAdd& e = newDrugOrder("TBQSN");
    EXPECT_EQ(e.ItemCode, "Y0002");
    EXPECT_EQ(e.txtPerformBy->property("Tag").toString(), Demo::WestPharmacy);
    EXPECT_FALSE(e.txtPerformBy->isEnabled());
    ASSERT_EQ(chargeLines(*editor).size(), 1);
    EXPECT_TRUE(chargeLines(*editor)[0].startsWith(u8("西药|头孢曲松钠|1g|支||Y0002|A|"))) << chargeLines(*editor)[0].toStdString();
    EXPECT_EQ(e.cmbBillAttr->currentText(), u8("正常计价"));

    EXPECT_TRUE(typeAndLeave(e.txtDosage, QStringLiteral("2")));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    pick(e.cmbAdministration, "静脉滴注");
    ASSERT_EQ(chargeLines(*editor).size(), 3);  // the route's infusion and giving set
    pick(e.cmbFrequency, "bid");
    // Two units a dose, twice a day; the route's lines twice a day.
    EXPECT_EQ(e.grdOrderCosts->TextMatrix(1, 4), "4");
    EXPECT_EQ(e.grdOrderCosts->TextMatrix(2, 4), "2");
    e.cbSave_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(stored("order_code", 5).toString(), "Y0002");
    EXPECT_EQ(stored("dosage", 5).toDouble(), 2);
    EXPECT_EQ(scalar("select count(*) from ordadm.mise_order_costs where MisOrdTempNo = '1' and order_no = 5").toInt(), 3);
    EXPECT_EQ(orderRows().last(), u8("0|药品|头孢曲松钠|2g|静脉滴注|bid|5|1"));
}

// Another item keeps the route's lines of a normally charged order, at the
// frequency chosen.
TEST_F(TemplateEditorTest, AnotherItemKeepsTheRoutesLines)
{
    frmMiseAdd& e = newDrugOrder("TBQSN");
    pick(e.cmbAdministration, "静脉滴注");
    pick(e.cmbFrequency, "bid");
    ASSERT_EQ(chargeLines(*editor).size(), 3);
    e.txtOrder_GotFocus();
    typeItem("AMXL");
    EXPECT_EQ(e.ItemCode, "Y0005");
    ASSERT_EQ(chargeLines(*editor).size(), 3);
    EXPECT_TRUE(chargeLines(*editor)[0].contains("|Y0005|")) << chargeLines(*editor)[0].toStdString();
    for (int r = 2; r <= 3; ++r) {
        EXPECT_EQ(e.grdOrderCosts->TextMatrix(r, CostRouteMark), "ADMINITEM") << r;
        EXPECT_EQ(e.grdOrderCosts->TextMatrix(r, CostQuantity), "2") << r;
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// At the keyboard, with the 规格 list as the nurse gets it: the drug typed
// again and the list left with Esc says that no drug was chosen and keeps
// the order's drug, dose, billing and lines, which the save stores.
TEST_F(TemplateEditorTest, EscInTheSizeListKeepsTheOrdersDrugAndItsCharges)
{
    frmMiseAdd& e = typePenicillinOrder();
    altKey(Qt::Key_O);
    {
        SpecPickList list;
        typeToFocus("qms");
        key(Qt::Key_Return);
        EXPECT_TRUE(list.shown());
    }
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), noDrugChosenMessage(u8("青霉素")));
    EXPECT_EQ(e.txtOrder->text(), u8("青霉素"));
    EXPECT_EQ(e.txtDosage->text(), "80");
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    EXPECT_EQ(shortLines(), penicillinLines());
    ui.clear();

    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(stored("billing_attr", e.Orderno).toInt(), BillingNormal + 1);
    EXPECT_EQ(stored("dosage", e.Orderno).toDouble(), 80);
    EXPECT_EQ(storedLines(e.Orderno), penicillinLines());
}

// The lines built again (正常计价 after 不计价, 自带药 unticked) ask the
// 规格 again: left with Esc, that is said and the order stays as it was
// before the nurse's change, billing and lines, as the save stores it.
TEST_F(TemplateEditorTest, EscInTheSizeListWhenTheLinesAreBuiltAgainLeavesTheOrderAsItWas)
{
    struct Case {
        const char* what;
        std::function<void(frmMiseAdd&)> drop;  // the lines go
        std::function<void(frmMiseAdd&)> back;  // and are built again
        int billing;
        bool selfBrought;
    } cases[] = {
        {"不计价, then 正常计价",
         [](frmMiseAdd&) {
             altKey(Qt::Key_J);
             key(Qt::Key_3);
             key(Qt::Key_Tab);
         },
         [](frmMiseAdd&) {
             altKey(Qt::Key_J);
             key(Qt::Key_1);
             key(Qt::Key_Tab);
         },
         BillingNone, false},
        {"自带药 ticked, then unticked", [](frmMiseAdd& e) { QTest::mouseClick(e.chkZdy, Qt::LeftButton); },
         [](frmMiseAdd& e) { QTest::mouseClick(e.chkZdy, Qt::LeftButton); }, BillingSelfBrought, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmMiseAdd& e = typePenicillinOrder();
        c.drop(e);
        ASSERT_EQ(e.cmbBillAttr->currentIndex(), c.billing);
        const QStringList dropped = shortLines();
        {
            SpecPickList list;
            c.back(e);
            EXPECT_TRUE(list.shown());
        }
        EXPECT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.lastText(), noDrugChosenMessage(u8("青霉素")));
        EXPECT_EQ(e.cmbBillAttr->currentIndex(), c.billing);
        EXPECT_EQ(e.chkZdy->isChecked(), c.selfBrought);
        EXPECT_EQ(e.ItemCode, "Y0001");
        EXPECT_EQ(shortLines(), dropped);
        ui.clear();

        QTest::mouseClick(e.cbSave, Qt::LeftButton);
        ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        ASSERT_EQ(e.showMode, u8("浏览"));
        EXPECT_EQ(stored("billing_attr", e.Orderno).toInt(), c.billing + 1);
        EXPECT_EQ(storedLines(e.Orderno), dropped);
        editor.reset();
    }
}

}  // namespace

// ---- leaving ------------------------------------------------------------------

// Typed work is not thrown away unasked: a new order or a change that
// differs from what the editor began with asks first, whichever way the
// nurse leaves; No keeps the editor open with what was typed, Yes closes it
// and stores nothing.
TEST_F(TemplateEditorTest, LeavingAChangedEntryAsksFirst)
{
    const std::vector<EditorEntry<frmMiseAdd>> entries = {
        {"新增",
         [&]() -> frmMiseAdd& {
             frmMiseAdd& e = openNew();
             e.show();
             pick(e.CmbClass, "护理");
             typeItem("TJHL");
             return e;
         }},
        {"修改",
         [&]() -> frmMiseAdd& {
             frmMiseAdd& e = openAt(1);
             e.show();
             e.cbEdit_Click();
             typeIntoBox(e.txtOthers, u8("晨间护理"));
             return e;
         }},
    };
    leaveEachWay<frmMiseAdd>(entries, ui, [&](frmMiseAdd& e, const EditorCloseWay& way) {
        const QString mode = e.showMode;
        const QString typed = e.txtOrder->text() + e.txtOthers->text();
        ui.queueAnswer(vbNo);
        way.close(e);
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(oneDiscardQuestion(ui));
        EXPECT_EQ(e.showMode, mode);
        EXPECT_EQ(e.txtOrder->text() + e.txtOthers->text(), typed);

        ui.queueAnswer(vbYes);
        way.close(e);
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(e.result(), QDialog::Rejected);
        EXPECT_EQ(ui.shown.size(), 2u);
        EXPECT_EQ(count("miseOrders", "1"), 5);
        EXPECT_EQ(stored("freq_detail", 1).toString(), "");
    });
}

// An entry that holds what it began with, a saved one and a browsed order
// close at once, whichever way.
TEST_F(TemplateEditorTest, LeavingAnUnchangedEntryAsksNothing)
{
    const std::vector<EditorEntry<frmMiseAdd>> entries = {
        {"新增, nothing typed",
         [&]() -> frmMiseAdd& {
             frmMiseAdd& e = openNew();
             e.show();
             return e;
         }},
        // A temporary order, whose frequency the change mode empties: that is
        // the mode's doing, not the nurse's.
        {"修改, nothing changed",
         [&]() -> frmMiseAdd& {
             frmMiseAdd& e = openAt(4);
             e.show();
             e.cbEdit_Click();
             return e;
         }},
        {"修改, changed and saved",
         [&]() -> frmMiseAdd& {
             frmMiseAdd& e = openAt(1);
             e.show();
             e.cbEdit_Click();
             typeIntoBox(e.txtOthers, u8("晨间护理"));
             e.cbSave_Click();
             EXPECT_EQ(e.showMode, u8("浏览"));
             return e;
         }},
        {"浏览", [&]() -> frmMiseAdd& { return openAt(2); }},
    };
    leaveEachWay<frmMiseAdd>(entries, ui, [&](frmMiseAdd& e, const EditorCloseWay& way) {
        way.close(e);
        EXPECT_FALSE(e.isVisible());
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    });
}
