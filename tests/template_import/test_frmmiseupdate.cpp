#include "TemplateImportSupport.h"

#include "core/ComboShortcuts.h"
#include "core/Dictionaries.h"
#include "core/ItemLookups.h"
#include "core/QtPickers.h"
#include "core/SharedRecords.h"
#include "core/interfaces/OrdersWindows.h"
#include "db/DemoHospital.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/OrderRules.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/PickerServices.h"
#include "support/EditorEntries.h"
#include "support/EditorLeaving.h"
#include "support/WardWorkstation.h"
#include "support/GridShown.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/ProgramFonts.h"
#include "support/SpecPickList.h"
#include "support/Utf8.h"
#include "template_import/ImportOrderEditor.h"
#include "template_import/windows/frmMiseUpdate.h"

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
#include <optional>
#include <memory>

namespace {

const QString TemplateNo = QStringLiteral("1");
const QString Patient = QStringLiteral("P0001");

// The import window as the editor sees it: the template's orders in its
// list (class, order and sub number), the patient and the import's choices,
// and what it was asked to do.
class ImportWindowDouble : public ImportOrderOpener
{
public:
    FlexGrid list;
    ImportOrderHeader header;
    int reloads = 0;

    bool GetOrder(frmMiseUpdate& editor) override { return editor.loadTemplateOrder(header); }
    void reloadAfterImport() override { ++reloads; }
};

// The order list: the orders handed to it, and whether it shows them.
class OrderListDouble : public OrderRowsTarget
{
public:
    std::vector<SavedOrderKey> added;
    bool shows = true;

    int showAddedOrder(const SavedOrderKey& order) override
    {
        added.push_back(order);
        return shows ? int(added.size()) : -1;
    }
    int showChangedOrder(const SavedOrderKey&) override { return -1; }
};

class ImportEditorTest : public WardWorkstationTest
{
protected:
    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        LoadFreqAndAdministration();
        gPatDeptCode = Demo::Dept1;

        window.list.setCols(11);
        window.list.setRows(1);
        Recordset rs = run(QStringLiteral("select order_no, order_sub_no, order_class from ordadm.miseOrders"
                                          " where MisOrdTempNo = '1' order by order_no, order_sub_no"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const int r = window.list.Rows();
            window.list.setRows(r + 1);
            const bool main = rs.Fields("order_sub_no").Value().toInt() == 1;
            window.list.setTextMatrix(r, frmMiseUpdate::ListColClass, main ? rs.Fields("order_class").Text() : QString());
            window.list.setTextMatrix(r, frmMiseUpdate::ListColOrderNo, rs.Fields("order_no").Text());
            window.list.setTextMatrix(r, frmMiseUpdate::ListColSubNo, rs.Fields("order_sub_no").Text());
        }
        LoadedPatient p;
        p.patientId = Patient;
        p.visitId = 1;
        p.bedNo = QStringLiteral("01");
        p.name = u8("张三");
        p.sex = u8("男");
        p.ageText = u8("45岁");
        p.diagnosis = u8("肺炎");
        p.doctorInCharge = u8("王医生");
        p.deptCode = Demo::Dept1;
        window.header = {TemplateNo, p, QStringLiteral("2024-03-05 08:30"), u8("李医生")};
        ui.clear();
    }
    void TearDown() override
    {
        editor.reset();
        WardWorkstationTest::TearDown();
    }

    Recordset run(const QString& sql) { return store->execute(sql, {}); }

    // The list row of a template order.
    int rowOf(int orderNo, int subNo) const
    {
        for (int r = 1; r < window.list.Rows(); ++r)
            if (window.list.TextMatrix(r, frmMiseUpdate::ListColOrderNo).toInt() == orderNo
                && window.list.TextMatrix(r, frmMiseUpdate::ListColSubNo).toInt() == subNo)
                return r;
        ADD_FAILURE() << "no template order " << orderNo << "/" << subNo;
        return 0;
    }
    void select(int row)
    {
        window.list.setRow(row);
        window.list.setRowSel(row);
    }
    // Browsing a template order, as the import window's double click opens it.
    frmMiseUpdate& openAt(int orderNo, int subNo)
    {
        editor = std::make_unique<frmMiseUpdate>();
        editor->grdList = &window.list;
        editor->opener = &window;
        editor->rowsTarget = &orders;
        select(rowOf(orderNo, subNo));
        editor->SetDisplayMode();
        EXPECT_TRUE(window.GetOrder(*editor));
        return *editor;
    }
    int patientOrders()
    {
        return scalar(QStringLiteral("select count(*) from ordadm.orders where patient_id = ? and visit_id = 1"),
                      {Patient})
            .toInt();
    }
    QVariant stored(const char* column, int orderNo, int subNo)
    {
        return scalar(QStringLiteral("select ") + QLatin1String(column)
                          + QStringLiteral(" from ordadm.orders where patient_id = ? and visit_id = 1"
                                           " and order_no = ? and order_sub_no = ?"),
                      {Patient, orderNo, subNo});
    }
    // 修改 on the order shown, the editor shown and active for the keys.
    void editShown()
    {
        editor->cbEdit_Click();
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }
    // 修改 then 保存, as the nurse imports the order shown.
    void importShown()
    {
        editor->cbEdit_Click();
        ASSERT_EQ(editor->showMode, u8("修改"));
        editor->cbSave_Click();
    }

    UiRecorder ui;
    PickerRecorder pickers;
    ImportWindowDouble window;
    OrderListDouble orders;
    std::unique_ptr<frmMiseUpdate> editor;
};

TEST_F(ImportEditorTest, LoadsTheTemplateOrderForThePatientWithTheImportsChoices)
{
    frmMiseUpdate& e = openAt(2, 1);
    EXPECT_EQ(e.windowTitle(), u8("医嘱录入"));
    EXPECT_EQ(e.showMode, u8("浏览"));
    EXPECT_FALSE(e.frameOrder->isEnabled());
    EXPECT_EQ(e.txtBedNo->text(), "01");
    EXPECT_EQ(e.txtName->text(), u8("张三"));
    EXPECT_EQ(e.txtDiagonis->text(), u8("肺炎"));
    EXPECT_EQ(e.txtDoctor->text(), u8("王医生"));
    EXPECT_EQ(e.PatientID, Patient);
    EXPECT_EQ(e.VisitID, 1);
    // The start time and the ordering doctor are the import's, not the
    // template's.
    EXPECT_EQ(e.mskStartTime->text(), "2024-03-05 08:30");
    EXPECT_EQ(e.txtEnterDoctor->text(), u8("李医生"));
    EXPECT_EQ(e.mskStopTime->text(), QString());
    EXPECT_EQ(e.CmbClass->currentText(), u8("药品"));
    EXPECT_EQ(e.cmbType->currentText(), u8("长期"));
    EXPECT_EQ(e.txtOrder->text(), u8("0.9%氯化钠注射液 250ml"));
    EXPECT_EQ(e.ItemCode, "Y0003");
    EXPECT_EQ(e.txtDosage->text(), "250");
    EXPECT_EQ(e.cmbAdministration->currentText(), u8("静脉滴注"));
    EXPECT_EQ(e.cmbFrequency->currentText(), "bid");
    EXPECT_EQ(e.cmbBillAttr->currentText(), u8("正常计价"));
    EXPECT_EQ(chargeLines(*editor), QStringList({u8("西药|0.9%氯化钠注射液|250ml|瓶|2|Y0003|A|2.8||1"),
                                    u8("治疗|静脉输液|/|次|2|E0001|E|6||1"),
                                    u8("治疗|一次性输液器|/|套|2|E0007|E|3.5||1")}));
    EXPECT_EQ(gPhamItem.phamName, u8("0.9%氯化钠注射液 250ml"));
    EXPECT_EQ(gPhamItem.phamSpec, "250ml");
    EXPECT_EQ(e.loadedKey(), (TemplateOrderKey{TemplateNo, 2, 1}));
    EXPECT_TRUE(e.isActive);

    // The sub-order row: its box ticked, its fields left open.
    frmMiseUpdate& sub = openAt(2, 2);
    EXPECT_TRUE(sub.chkSubOrder->isChecked());
    EXPECT_EQ(sub.OrderSubNo, 2);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ImportEditorTest, MovingToAnotherOrderLeavesNothingOfThePreviousOne)
{
    // Every later row against what a fresh editor shows for it.
    for (int row = 2; row < window.list.Rows(); ++row) {
        select(row - 1);
        auto fresh = std::make_unique<frmMiseUpdate>();
        fresh->grdList = &window.list;
        select(row);
        ASSERT_TRUE(window.GetOrder(*fresh));
        const OrderDraft expected = fresh->draft();

        auto moved = std::make_unique<frmMiseUpdate>();
        moved->grdList = &window.list;
        moved->opener = &window;
        select(row - 1);
        ASSERT_TRUE(window.GetOrder(*moved));
        moved->SetDisplayMode();
        moved->cbNext_Click();
        EXPECT_EQ(window.list.RowSel(), row);
        EXPECT_TRUE(moved->draft() == expected) << "row " << row;
    }
    // On the last row 后移 stays; on the first 前移 does.
    frmMiseUpdate& e = openAt(window.list.TextMatrix(window.list.Rows() - 1, 9).toInt(),
                              window.list.TextMatrix(window.list.Rows() - 1, 10).toInt());
    e.cbNext_Click();
    EXPECT_EQ(window.list.RowSel(), window.list.Rows() - 1);
    select(1);
    e.cbPrev_Click();
    EXPECT_EQ(window.list.RowSel(), 1);
}

TEST_F(ImportEditorTest, ImportsTheOrderIntoThePatientAndRecordsIt)
{
    const int before = patientOrders();
    frmMiseUpdate& e = openAt(2, 1);
    e.cbEdit_Click();
    // The import list's selection moving meanwhile (its reload) does not
    // change which template order is imported.
    select(1);
    e.cbSave_Click();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(patientOrders(), before + 1);
    const int newNo = e.Orderno;
    EXPECT_GT(newNo, 0);
    EXPECT_EQ(e.OrderSubNo, 1);
    EXPECT_EQ(stored("order_text", newNo, 1).toString(), u8("0.9%氯化钠注射液 250ml"));
    EXPECT_EQ(stored("doctor", newNo, 1).toString(), u8("李医生"));
    EXPECT_EQ(stored("order_status", newNo, 1).toInt(), 1);
    // The record holds it; the order list read it; the import list reloaded.
    ASSERT_TRUE(gHasImportedOrders);
    ASSERT_EQ(gImportedOrders.size(), 1u);
    EXPECT_EQ(gImportedOrders[0].TemplateNo.toString(), TemplateNo);
    EXPECT_EQ(gImportedOrders[0].TemplateOrderNo.toInt(), 2);
    EXPECT_EQ(gImportedOrders[0].TemplateSubNo.toInt(), 1);
    EXPECT_EQ(gImportedOrders[0].NewOrderNo.toInt(), newNo);
    EXPECT_EQ(gImportedOrders[0].NewSubNo.toInt(), 1);
    ASSERT_EQ(orders.added.size(), 1u);
    EXPECT_EQ(orders.added[0].patientId, Patient);
    EXPECT_EQ(orders.added[0].orderNo, newNo);
    EXPECT_EQ(window.reloads, 1);
    EXPECT_EQ(e.showMode, u8("浏览"));

    // Saving again, or opening it again from another window, enters nothing.
    importShown();
    EXPECT_EQ(ui.lastText(), alreadyImportedMessage());
    EXPECT_EQ(patientOrders(), before + 1);
    ui.clear();
    frmMiseUpdate second;
    second.grdList = &window.list;
    select(rowOf(2, 1));
    EXPECT_FALSE(window.GetOrder(second));
    EXPECT_EQ(ui.lastText(), alreadyImportedMessage());
    EXPECT_TRUE(second.txtOrder->text().isEmpty());
    EXPECT_EQ(patientOrders(), before + 1);
}

TEST_F(ImportEditorTest, SubOrderGoesUnderTheImportedMainOrderOnly)
{
    const int before = patientOrders();
    frmMiseUpdate& sub = openAt(2, 2);
    importShown();
    EXPECT_EQ(ui.lastText(), mainOrderNotImportedMessage());
    EXPECT_EQ(patientOrders(), before);
    EXPECT_FALSE(gHasImportedOrders);
    EXPECT_EQ(sub.showMode, u8("修改"));

    openAt(2, 1);
    importShown();
    const int mainNo = editor->Orderno;
    ui.clear();
    openAt(2, 2);
    importShown();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(editor->Orderno, mainNo);
    EXPECT_EQ(editor->OrderSubNo, 2);
    EXPECT_EQ(stored("order_text", mainNo, 2).toString(), u8("青霉素 160万U"));
    EXPECT_EQ(patientOrders(), before + 2);
    ASSERT_EQ(gImportedOrders.size(), 2u);
    EXPECT_EQ(gImportedOrders[1].TemplateSubNo.toInt(), 2);
    EXPECT_EQ(gImportedOrders[1].NewOrderNo.toInt(), mainNo);
    ASSERT_EQ(orders.added.size(), 2u);
    EXPECT_EQ(orders.added[1].subNo, 2);
}

TEST_F(ImportEditorTest, TickingSubOrderCopiesTheImportedMainOrder)
{
    // Not imported yet: the box stays ticked, nothing changes.
    frmMiseUpdate& sub = openAt(2, 2);
    sub.cbEdit_Click();
    sub.chkSubOrder->setEnabled(true);
    sub.chkSubOrder->setChecked(false);
    sub.chkSubOrder->setChecked(true);
    sub.chkSubOrder_Click();
    EXPECT_EQ(ui.lastText(), u8("无此医嘱记录！"));
    EXPECT_EQ(sub.txtOrder->text(), u8("青霉素 160万U"));

    openAt(2, 1);
    importShown();
    const int mainNo = editor->Orderno;
    ui.clear();
    frmMiseUpdate& e = openAt(2, 2);
    e.cbEdit_Click();
    e.chkSubOrder->setChecked(false);
    e.chkSubOrder->setChecked(true);
    e.chkSubOrder_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(e.Orderno, mainNo);
    EXPECT_EQ(e.cmbAdministration->currentText(), u8("静脉滴注"));
    EXPECT_EQ(e.cmbFrequency->currentText(), "bid");
    EXPECT_EQ(e.mskStartTime->text(), "2024-03-05 08:30");
    EXPECT_TRUE(e.txtOrder->text().isEmpty());
    EXPECT_EQ(e.grdOrderCosts->Rows(), 1);
    EXPECT_FALSE(e.cmbType->isEnabled());
    EXPECT_FALSE(e.txtEnterDoctor->isEnabled());
    EXPECT_TRUE(e.txtDosage->isEnabled());
}

// An order the store holds as imported for the visit (the import window
// closed since) is saved again only when the nurse says so; No is the
// default.
TEST_F(ImportEditorTest, AnOrderImportedBeforeIsSavedAgainOnlyOnYes)
{
    const int before = patientOrders();
    openAt(2, 1);
    importShown();
    ASSERT_EQ(patientOrders(), before + 1);
    for (const std::optional<int> answer : {std::optional<int>(), std::optional<int>(vbNo), std::optional<int>(vbYes)}) {
        resetImportedOrders();  // the window closed and opened again
        openAt(2, 1);
        ui.clear();
        if (answer)
            ui.queueAnswer(*answer);
        importShown();
        ASSERT_GE(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("以下医嘱已为该病人本次住院导入过：\r\n0.9%氯化钠注射液 250ml："))) << ui.shown[0].text.toStdString();
        EXPECT_EQ(ui.shown[0].defaultButton, vbDefaultButton2);
        EXPECT_EQ(patientOrders(), before + (answer == vbYes ? 2 : 1));
    }
}

// A drug order the template gives no dose above 0 is refused here as the
// import run refuses it.
// A drug order saved as loaded, its dose untouched, is charged what the
// order editor would charge for it: the pharmacy's price now (2.80), not
// the price the template stored (3.00).
TEST_F(ImportEditorTest, TheDrugIsChargedThePharmacysPriceNotTheTemplates)
{
    store->execute(QStringLiteral("update ordadm.mise_order_costs set price = 3 where MisOrdTempNo = '1'"
                                  " and order_no = 2 and order_sub_no = 1 and item_code = 'Y0003'"));
    openAt(2, 1);
    ui.clear();
    importShown();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    const QVariant price =
        scalar(QStringLiteral("select price from ordadm.order_costs where patient_id = ? and visit_id = 1"
                              " and order_no = ? and order_sub_no = 1 and item_code = 'Y0003'"),
               {Patient, editor->Orderno});
    EXPECT_DOUBLE_EQ(CDbl(price), 2.8);
}

// The order's other lines are charged as the order editor charges them:
// the price list's price now times the patient's fee rate (公费 pays 85%),
// not the template's stored price; a line the list leaves to hand pricing
// keeps the price it was given.
TEST_F(ImportEditorTest, OtherLinesAreChargedTodaysListPriceAtThePatientsRate)
{
    const struct { const char* code; double stored; double listed; double charged; } cases[] = {
        {"E0001", 9, 7, 5.95},
        {"E0007", 4, 0, 4},
    };
    for (const auto& c : cases) {
        store->execute(QStringLiteral("update ordadm.mise_order_costs set price = ? where MisOrdTempNo = '1'"
                                      " and order_no = 2 and order_sub_no = 1 and item_code = ?"),
                       {c.stored, QString::fromUtf8(c.code)});
        store->execute(QStringLiteral("update hiscomm.price_list set price = ? where item_code = ?"),
                       {c.listed, QString::fromUtf8(c.code)});
    }
    window.header.patient.chargeType = u8("公费");
    openAt(2, 1);
    ui.clear();
    importShown();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    for (const auto& c : cases) {
        const QVariant price =
            scalar(QStringLiteral("select price from ordadm.order_costs where patient_id = ? and visit_id = 1"
                                  " and order_no = ? and order_sub_no = 1 and item_code = ?"),
                   {Patient, editor->Orderno, QString::fromUtf8(c.code)});
        EXPECT_DOUBLE_EQ(CDbl(price), c.charged) << c.code;
    }
}

// A price is shown with the four places the price list keeps prices to,
// whatever places the price has, and whole in its column.
TEST_F(ImportEditorTest, APriceIsShownWithThePriceListsPlaces)
{
    const ProgramFonts fonts;
    const struct {
        double listed;
        const char* shown;
    } cases[] = {{2.975, "2.9750"}, {6, "6.0000"}, {12.3456, "12.3456"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        store->execute(QStringLiteral("update hiscomm.price_list set price = ? where item_code = 'E0001'"), {c.listed});
        window.header.patient.chargeType = u8("自费");
        openAt(2, 1);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        FlexGrid* g = editor->grdOrderCosts;
        int row = 0;
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, CostItemCode) == QLatin1String("E0001"))
                row = r;
        ASSERT_GT(row, 0);
        EXPECT_EQ(g->model()->index(row, CostPrice).data(Qt::DisplayRole).toString(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(cellsFitTheirColumns(*g, row));
        editor->hide();
    }
}

// The editor shows each line at the price its save charges, not at the
// price the template stored on the day it was made (3.00 and 5.00): the
// drug at the pharmacy's price now (2.80, the purchase price for 济困), the
// infusion at the list's price now at the patient's rate (6.00, 5.10 for
// 公费); and saved unchanged, the order is charged what was shown.
TEST_F(ImportEditorTest, TheLinesShowThePricesTheSaveCharges)
{
    store->execute(QStringLiteral("update ordadm.mise_order_costs set price = 3 where MisOrdTempNo = '1'"
                                  " and order_no = 2 and order_sub_no = 1 and item_code = 'Y0003'"));
    store->execute(QStringLiteral("update ordadm.mise_order_costs set price = 5 where MisOrdTempNo = '1'"
                                  " and order_no = 2 and order_sub_no = 1 and item_code = 'E0001'"));
    const struct {
        const char* chargeType;
        const char* drug;
        const char* infusion;
    } cases[] = {{"自费", "2.8", "6"}, {"公费", "2.8", "5.1"}, {"济困", "2.4348", "6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chargeType);
        resetImportedOrders();
        window.header.patient.chargeType = u8(c.chargeType);
        openAt(2, 1);
        const auto shownPrice = [&](const char* code) {
            for (int r = 1; r < editor->grdOrderCosts->Rows(); ++r)
                if (editor->grdOrderCosts->TextMatrix(r, CostItemCode) == QLatin1String(code))
                    return editor->grdOrderCosts->TextMatrix(r, CostPrice);
            return QStringLiteral("none");
        };
        EXPECT_EQ(shownPrice("Y0003"), QString::fromLatin1(c.drug));
        EXPECT_EQ(shownPrice("E0001"), QString::fromLatin1(c.infusion));
        const QStringList shown = chargeLines(*editor);

        ui.queueAnswer(vbYes);  // entered again for the visit
        importShown();
        EXPECT_EQ(chargeLines(*editor), shown);
        for (int r = 1; r < editor->grdOrderCosts->Rows(); ++r) {
            const QString code = editor->grdOrderCosts->TextMatrix(r, CostItemCode);
            const QVariant charged = scalar(
                QStringLiteral("select price from ordadm.order_costs where patient_id = ? and visit_id = 1"
                               " and order_no = ? and order_sub_no = 1 and item_code = ?"),
                {Patient, editor->Orderno, code});
            EXPECT_DOUBLE_EQ(CDbl(charged), Val(editor->grdOrderCosts->TextMatrix(r, CostPrice))) << code.toStdString();
        }
    }
}

// A line the template stores without a quantity or a price is never saved
// as a line of quantity 0 or at a price the nurse did not see: without a
// quantity the save says so; without a price 修改 refuses it as 导入 does,
// the list's price or not, and shows it unpriced for the nurse to price.
TEST_F(ImportEditorTest, ALineStoredWithoutQuantityOrPriceIsNotChargedAtZero)
{
    const auto setLine = [&](const char* code, const char* column, const QVariant& value) {
        store->execute(QStringLiteral("update ordadm.mise_order_costs set %1 = ? where MisOrdTempNo = '1'"
                                      " and order_no = 2 and order_sub_no = 1 and item_code = ?")
                           .arg(QLatin1String(column)),
                       {value, QString::fromLatin1(code)});
    };
    const auto charged = [&](const char* code) {
        return scalar(QStringLiteral("select price from ordadm.order_costs where patient_id = ? and visit_id = 1"
                                     " and order_no = ? and order_sub_no = 1 and item_code = ?"),
                      {Patient, editor->Orderno, QString::fromLatin1(code)});
    };
    const int before = patientOrders();

    setLine("E0001", "amount", QVariant());
    openAt(2, 1);
    EXPECT_EQ(editor->grdOrderCosts->TextMatrix(2, CostQuantity), QString());
    ui.clear();
    importShown();
    EXPECT_EQ(ui.lastText(), u8("第2行计价项目数量为空"));
    EXPECT_EQ(patientOrders(), before);
    setLine("E0001", "amount", 2);

    // Without a price, listed (E0001 at 6.00) or priced by hand (E0007).
    setLine("E0001", "price", QVariant());
    store->execute(QStringLiteral("update hiscomm.price_list set price = 0 where item_code = 'E0007'"));
    setLine("E0007", "price", QVariant());
    TemplateImport::RunContext run;
    run.templateNo = TemplateNo;
    run.patientId = Patient;
    run.visitId = 1;
    run.patientDept = Demo::Dept1;
    run.chargeType = window.header.patient.chargeType;
    run.enterDoctor = window.header.enterDoctor;
    run.startTimeText = window.header.startTimeText;
    TemplateList::TemplateLine saline;
    saline.orderNo = 2;
    saline.subNo = 1;
    saline.ticked = true;
    const TemplateImport::RunResult imported = TemplateImport::runImport(run, {&saline, 1}, {}, {});
    EXPECT_EQ(imported.messages,
              TemplateImport::rowMessage(1, u8("0.9%氯化钠注射液 250ml"), u8("计价项目的单价没有值。")));
    EXPECT_EQ(patientOrders(), before);

    openAt(2, 1);
    EXPECT_EQ(chargeLines(*editor)[1], u8("治疗|静脉输液|/|次|2|E0001|E||1|1"));
    EXPECT_EQ(chargeLines(*editor)[2], u8("治疗|一次性输液器|/|套|2|E0007|E||1|1"));
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    ui.clear();
    importShown();
    EXPECT_EQ(ui.lastText(), u8("第2行计价项目的单价没有值。"));
    EXPECT_EQ(patientOrders(), before);
    // The nurse types each price where the message left her.
    for (const auto& [row, price] : {std::pair{2, "5.5"}, std::pair{3, "4.5"}}) {
        ASSERT_EQ(editor->grdOrderCosts->Row(), row);
        ASSERT_EQ(editor->grdOrderCosts->Col(), int(CostPrice));
        ASSERT_EQ(QApplication::focusWidget(), editor->grdOrderCosts);
        typeToFocus(QString::fromLatin1(price));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        ui.clear();
        QTest::mouseClick(editor->cbSave, Qt::LeftButton);
    }
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(patientOrders(), before + 1);
    EXPECT_DOUBLE_EQ(CDbl(charged("E0001")), 5.5);
    EXPECT_DOUBLE_EQ(CDbl(charged("E0007")), 4.5);
    EXPECT_EQ(editor->grdOrderCosts->TextMatrix(2, CostPrice), QStringLiteral("5.5"));
}

// A line the nurse adds in 修改 shows the price the save charges the patient
// (the list's price at the patient's rate), and that price is stored.
TEST_F(ImportEditorTest, ALineAddedShowsThePriceItIsChargedAt)
{
    // A list price of four places, charged whole at the patient's rate.
    store->execute(QStringLiteral("update hiscomm.price_list set price = 1234.5678 where item_code = 'E0006'"));
    const struct {
        const char* chargeType;
        const char* charged;
    } cases[] = {{"自费", "1234.5678"}, {"公费", "1049.3826"}};
    for (const auto& [chargeType, expected] : cases) {
        SCOPED_TRACE(chargeType);
        resetImportedOrders();
        window.header.patient.chargeType = u8(chargeType);
        openAt(2, 1);
        editShown();
        FlexGrid* g = editor->grdOrderCosts;
        clickCell(g, 3, CostItemName);
        ASSERT_TRUE(editor->cbAdd->isEnabled());
        QTest::mouseClick(editor->cbAdd, Qt::LeftButton);
        ASSERT_EQ(g->Rows(), 5);
        clickCell(g, 4, CostItemName);
        typeToFocus(QStringLiteral("DN"));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(g->TextMatrix(4, CostItemCode), QStringLiteral("E0006"));
        ASSERT_EQ(g->Col(), int(CostQuantity));
        typeToFocus(QStringLiteral("1"));
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        const QString shown = g->TextMatrix(4, CostPrice);
        ui.queueAnswer(vbYes);  // entered again for the visit
        ui.clear();
        QTest::mouseClick(editor->cbSave, Qt::LeftButton);
        ASSERT_EQ(editor->showMode, u8("浏览")) << ui.lastText().toStdString();
        const QVariant charged =
            scalar(QStringLiteral("select price from ordadm.order_costs where patient_id = ? and visit_id = 1"
                                  " and order_no = ? and order_sub_no = 1 and item_code = 'E0006'"),
                   {Patient, editor->Orderno});
        EXPECT_DOUBLE_EQ(CDbl(charged), Val(shown)) << shown.toStdString();
        EXPECT_EQ(charged.value<Currency>().toString().toStdString(), expected);
        EXPECT_EQ(g->TextMatrix(4, CostPrice), shown);
        editor->hide();
    }
}

// A quantity the nurse types over a line of the bid saline order (5 infusions
// where the template gives 2) is what the save stores and the grid still
// shows afterwards, not 5 for each of the day's two executions.
TEST_F(ImportEditorTest, AQuantityTypedIntoALineIsTheQuantityStored)
{
    openAt(2, 1);
    editShown();
    FlexGrid* g = editor->grdOrderCosts;
    ASSERT_EQ(g->TextMatrix(2, CostItemCode), QStringLiteral("E0001"));
    typeIntoCell(g, 2, CostQuantity, QStringLiteral("5"));
    ASSERT_EQ(g->TextMatrix(2, CostQuantity), QStringLiteral("5"));
    QStringList shown = chargeLines(*editor);
    ui.clear();
    QTest::mouseClick(editor->cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(editor->showMode, u8("浏览"));

    const auto storedAmount = [&](const char* code) {
        return scalar(QStringLiteral("select amount from ordadm.order_costs where patient_id = ? and visit_id = 1"
                                     " and order_no = ? and order_sub_no = 1 and item_code = ?"),
                      {Patient, editor->Orderno, QString::fromLatin1(code)})
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(storedAmount("E0001"), 5);
    EXPECT_DOUBLE_EQ(storedAmount("E0007"), 2);
    EXPECT_EQ(g->TextMatrix(2, CostQuantity), QStringLiteral("5"));
    // Nothing else of what was shown changed at the save.
    QStringList after = chargeLines(*editor);
    for (QStringList* l : {&after, &shown})
        for (QString& row : *l)
            row = row.section(QLatin1Char('|'), 0, 8);
    EXPECT_EQ(after, shown);
    editor->hide();
}

// Saved as loaded, a drug order is stored column by column as the template
// gives it, with the import's start time and doctor: its dose (250) apart
// from its dose per unit (500).
TEST_F(ImportEditorTest, ASavedDrugOrderIsStoredColumnByColumnAsTheTemplateGivesIt)
{
    for (const auto& [column, value] : salineOwnValues())
        store->execute(QStringLiteral("update ordadm.miseOrders set %1 = ? where MisOrdTempNo = '1'"
                                      " and order_no = 2 and order_sub_no = 1")
                           .arg(QLatin1String(column)),
                       {value});
    openAt(2, 1);
    ui.clear();
    importShown();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(storedColumns(*store,
                            QStringLiteral("select * from ordadm.orders where patient_id = ? and visit_id = 1"
                                           " and order_no = ? and order_sub_no = 1"),
                            {Patient, editor->Orderno}),
              salineStored(editor->Orderno, QStringLiteral("2024-03-05 08:30"), u8("李医生"),
                           scalar(QStringLiteral("select performed_by from ordadm.miseOrders"
                                                 " where MisOrdTempNo = '1' and order_no = 2")).toString()));
}

TEST_F(ImportEditorTest, ADrugOrderWithoutADoseAboveZeroIsRefused)
{
    const int before = patientOrders();
    for (const QVariant& dose : {QVariant(), QVariant(0), QVariant(-250)}) {
        SCOPED_TRACE(dose.toString().toStdString());
        store->execute(QStringLiteral("update ordadm.miseOrders set dosage = ? where MisOrdTempNo = '1'"
                                      " and order_no = 2 and order_sub_no = 1"),
                       {dose});
        openAt(2, 1);
        ui.clear();
        importShown();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.lastText(), u8("请输入正确的药品剂量"));
        EXPECT_EQ(patientOrders(), before);
    }
}

TEST_F(ImportEditorTest, ARefusedSaveEntersAndRecordsNothing)
{
    struct Case {
        const char* name;
        std::function<void(frmMiseUpdate&)> change;
        const char* message;  // empty: any message
    };
    const std::vector<Case> cases = {
        {"no ordering doctor", [](frmMiseUpdate& e) { typeIntoBox(e.txtEnterDoctor, QString()); }, "请输入下医嘱医生"},
        {"a charge line without quantity",
         [](frmMiseUpdate& e) { e.grdOrderCosts->setTextMatrix(2, CostQuantity, QString()); },
         "第2行计价项目数量为空"},
        {"the order server missing",
         [](frmMiseUpdate&) { ServerTestHooks::setNotCreatable(QStringLiteral("Quillan.OrdersRule"), true); }, ""},
        {"a patient the server does not know", [](frmMiseUpdate& e) { e.PatientID = QStringLiteral("P9999"); }, ""},
    };
    const int before = patientOrders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerTestHooks::reset();
        frmMiseUpdate& e = openAt(2, 1);
        e.cbEdit_Click();
        c.change(e);
        ui.clear();
        e.cbSave_Click();
        ASSERT_EQ(ui.shown.size(), 1u);
        if (*c.message) {
            EXPECT_EQ(ui.lastText(), u8(c.message));
        }
        EXPECT_EQ(patientOrders(), before);
        EXPECT_FALSE(gHasImportedOrders);
        EXPECT_TRUE(orders.added.empty());
        EXPECT_EQ(e.showMode, u8("修改"));
    }
}

TEST_F(ImportEditorTest, AnOrderStoredButNotShownIsStillRecorded)
{
    orders.shows = false;
    frmMiseUpdate& e = openAt(2, 1);
    importShown();
    EXPECT_EQ(ui.lastText(), savedNotShownMessage());
    EXPECT_TRUE(isImported({TemplateNo, 2, 1}));
    EXPECT_EQ(e.showMode, u8("浏览"));
}

TEST_F(ImportEditorTest, SaveOutsideEditModeSaysWhyNothingWasSaved)
{
    const int before = patientOrders();
    frmMiseUpdate& e = openAt(2, 1);
    e.cbInsert_Click();
    EXPECT_EQ(e.showMode, u8("新增"));
    // The import's ordering doctor stays; the order fields are emptied.
    EXPECT_EQ(e.txtEnterDoctor->text(), u8("李医生"));
    EXPECT_TRUE(e.txtOrder->text().isEmpty());
    EXPECT_EQ(e.cmbBillAttr->currentText(), u8("正常计价"));
    // An own drug, temporary, passes every check.
    pick(e.CmbClass, "药品");
    pick(e.cmbType, "临时");
    e.chkZdy->setChecked(true);
    e.chkZdy_Click();
    EXPECT_TRUE(typeAndLeave(e.txtOrder, u8("自备药")));
    EXPECT_TRUE(typeAndLeave(e.txtDosage, QStringLiteral("1")));
    e.cmbAdministration->setCurrentIndex(0);
    ui.clear();
    e.cbSave_Click();
    EXPECT_EQ(ui.lastText(), importOnlyInEditModeMessage());
    EXPECT_EQ(patientOrders(), before);
    EXPECT_FALSE(gHasImportedOrders);
    EXPECT_EQ(e.showMode, u8("新增"));
}

// 新增 in the import editor only empties the order fields: left at once,
// whichever way, it closes without asking whether to throw work away.
TEST_F(ImportEditorTest, LeavingANewEntryWithNothingTypedAsksNothing)
{
    const std::vector<EditorEntry<frmMiseUpdate>> entries = {
        {"新增, nothing typed",
         [&]() -> frmMiseUpdate& {
             frmMiseUpdate& e = openAt(2, 1);
             e.show();
             QTest::mouseClick(e.cbInsert, Qt::LeftButton);
             EXPECT_EQ(e.showMode, u8("新增"));
             return e;
         }},
    };
    leaveEachWay<frmMiseUpdate>(entries, ui, [&](frmMiseUpdate& e, const EditorCloseWay& way) {
        way.close(e);
        EXPECT_FALSE(e.isVisible());
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    });
}

TEST_F(ImportEditorTest, TextThatNamesNoItemIsRefused)
{
    frmMiseUpdate& e = openAt(2, 1);
    e.cbEdit_Click();
    pick(e.CmbClass, "处置");
    EXPECT_FALSE(typeAndLeave(e.txtOrder, QStringLiteral("zzzzqq")));
    EXPECT_TRUE(e.txtOrder->text().isEmpty());
    EXPECT_TRUE(e.ItemCode.isEmpty());
}

// At the keyboard: a drug typed over the order's and its 规格 list left
// with Esc says that no drug was chosen; the order keeps its drug, dose,
// billing and lines, and is imported with them.
TEST_F(ImportEditorTest, EscInTheSizeListKeepsTheOrdersDrugAndItsCharges)
{
    installQtPickers();
    const auto key = [](int k) { pressKey(QApplication::focusWidget(), k); };
    const auto shownCodes = [&] {
        QStringList codes;
        for (int r = 1; r < editor->grdOrderCosts->Rows(); ++r)
            codes << editor->grdOrderCosts->TextMatrix(r, CostItemCode) + QLatin1Char(' ')
                         + editor->grdOrderCosts->TextMatrix(r, CostItemSpec);
        return codes;
    };
    frmMiseUpdate& e = openAt(2, 1);
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QTest::mouseClick(e.cbEdit, Qt::LeftButton);
    ASSERT_EQ(e.showMode, u8("修改"));
    const QStringList saline = {u8("Y0003 250ml"), u8("E0001 /"), u8("E0007 /")};
    ASSERT_EQ(shownCodes(), saline);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), e.txtOrder);
    {
        SpecPickList list;
        typeToFocus(QStringLiteral("qms"));
        key(Qt::Key_Return);
        EXPECT_TRUE(list.shown());
    }
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), noDrugChosenMessage(u8("0.9%氯化钠注射液 250ml")));
    EXPECT_EQ(e.txtOrder->text(), u8("0.9%氯化钠注射液 250ml"));
    EXPECT_EQ(e.ItemCode, "Y0003");
    EXPECT_EQ(e.txtDosage->text(), "250");
    EXPECT_EQ(e.cmbBillAttr->currentIndex(), BillingNormal);
    EXPECT_EQ(shownCodes(), saline);
    ui.clear();

    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(e.showMode, u8("浏览"));
    EXPECT_EQ(stored("order_code", e.Orderno, 1).toString(), "Y0003");
    EXPECT_EQ(stored("billing_attr", e.Orderno, 1).toInt(), BillingNormal + 1);
    QStringList storedCodes;
    Recordset rs = store->execute(QStringLiteral("select item_code, item_spec from ordadm.order_costs"
                                                 " where patient_id = ? and visit_id = 1 and order_no = ?"
                                                 " and order_sub_no = 1 order by item_no"),
                                  {Patient, e.Orderno});
    for (; !rs.Eof(); rs.MoveNext())
        storedCodes << rs.Fields("item_code").Text() + QLatin1Char(' ') + rs.Fields("item_spec").Text();
    EXPECT_EQ(storedCodes, saline);
}

TEST_F(ImportEditorTest, RouteAndFrequencyHintsArePaged)
{
    frmMiseUpdate& e = openAt(2, 1);
    e.cbEdit_Click();
    e.show();
    QApplication::setActiveWindow(&e);
    QComboBox* routes = e.cmbAdministration;
    ASSERT_GE(routes->count(), 2);
    // Twenty entries: pages of nine, nine and two.
    for (int i = routes->count(); i < 20; ++i)
        routes->addItem(QStringLiteral("R%1").arg(i));
    const auto arrows = [&] {
        return QString::number(e.ImgLeft->isVisibleTo(&e)) + QString::number(e.ImgRight->isVisibleTo(&e));
    };
    routes->setFocus();
    EXPECT_TRUE(e.labHint1->text().startsWith(QStringLiteral(" 1.") + routes->itemText(0)))
        << e.labHint1->text().toStdString();
    EXPECT_EQ(arrows(), "01");
    // The digit 2 chooses the page's second route and runs its rule, which
    // draws the hint again.
    pressKey(routes, Qt::Key_2);
    EXPECT_EQ(routes->currentIndex(), 1);
    EXPECT_TRUE(e.labHint1->text().startsWith(QStringLiteral(" 1."))) << e.labHint1->text().toStdString();

    struct Step {
        int key;
        const char* page;
        const char* arrows;
        int firstEntry;  // shown as 1 on the page
    };
    const Step steps[] = {{Qt::Key_Equal, "1", "11", 9},  {Qt::Key_Period, "2", "10", 18}, {Qt::Key_Equal, "2", "10", 18},
                          {Qt::Key_Minus, "1", "11", 9},  {Qt::Key_Comma, "0", "01", 0},   {Qt::Key_Minus, "0", "01", 0}};
    for (const Step& s : steps) {
        pressKey(routes, s.key);
        EXPECT_EQ(routes->property(ComboTagProperty).toString(), s.page);
        EXPECT_EQ(arrows(), s.arrows);
        EXPECT_TRUE(e.labHint1->text().startsWith(QStringLiteral(" 1.") + routes->itemText(s.firstEntry)))
            << e.labHint1->text().toStdString();
    }
    EXPECT_EQ(routes->currentIndex(), 1);
    // Leaving hides the arrows and the hint.
    e.txtOthers->setFocus();
    EXPECT_EQ(arrows(), "00");
    EXPECT_TRUE(e.labHint1->text().isEmpty());
    e.hide();
}

}  // namespace
