#include "charges/windows/frmOrderCosts.h"
#include "support/BuildPaths.h"
#include "support/CellEntries.h"

#include "charges/ChargeSheet.h"
#include "charges/ChargeTemplateRules.h"
#include "charges/windows/frmMbXz.h"
#include "core/ChargeEntryGrid.h"
#include "core/CurrentUser.h"
#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "platform/FlexGrid.h"
#include "platform/Keys.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/PickerServices.h"
#include "support/ProgramFolderTest.h"
#include "support/WardWorkstation.h"
#include "support/FailingConnection.h"
#include "support/GoldenPages.h"
#include "support/StoredFaults.h"
#include "support/TypedPrices.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/QtPrinting.h"
#include "support/ShownModally.h"
#include "support/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QApplication>
#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <string>

using namespace ChargeSheet;

namespace {

const QString kBedAllOrders = QStringLiteral("01");
const QString kBedBetweenLimits = QStringLiteral("04");
const QString kBedBelowStop = QStringLiteral("06");
const QString kBedSettled = QStringLiteral("08");
const QString kBedJikun = QStringLiteral("09");

class ChargeSheetWindow : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        loadWardWorkstation();
        gSysParam.Alert_Limit = Currency(Demo::AlertLimit);
        gSysParam.Stop_Limit = Currency(Demo::StopLimit);
        gLaunch.CostOperator = Demo::OperatorName;
        LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
        sheet = std::make_unique<frmOrderCosts>();
        sheet->show();
        grid = sheet->grdCosts;
        ui.clear();
    }
    void TearDown() override
    {
        sheet.reset();
        ProgramFolderTest::TearDown();
    }

    // The bed typed into its box and Enter pressed: true when the box
    // refused it and kept the focus.
    bool load(const QString& bed) { return !enterIntoBox(sheet->mskBedNo, bed); }

    // The sheet opened anew and the bed loaded: no rows, as the window
    // reopened leaves it.
    void openAfresh(const QString& bed)
    {
        sheet->openAsNew();
        load(bed);
    }

    // A patient with no orders, so nothing is forecast against his money,
    // and with exactly `valid` to spend.
    void patientWithValidMoney(const QString& patientId, Currency valid)
    {
        for (const char* table : {"ordadm.orders", "ordadm.order_costs"})
            store->execute(QStringLiteral("delete from %1 where patient_id = ?").arg(QLatin1String(table)),
                           {patientId});
        store->execute(QStringLiteral("update inpadm.pats_in_hospital set prepayments = total_charges + ?"
                                      " where patient_id = ?"),
                       {QVariant::fromValue(valid), patientId});
    }

    // The 济困 patient of bed 09 with `valid` to spend, no orders to forecast
    // and no limits in the way.
    void loadWithMoney(Currency valid)
    {
        gSysParam.Alert_Limit = Currency(-100000);
        gSysParam.Stop_Limit = Currency(-100000);
        patientWithValidMoney(Demo::PatientJikun, valid);
        load(kBedJikun);
    }

    // Clicks a cell, types into it and presses Enter: true when the cell
    // took the text.
    bool type(int row, int col, const QString& text) { return enterIntoCell(grid, row, col, text); }
    void dropEditor()
    {
        if (grid->isEditing())
            pressKey(editorKeys(), Qt::Key_Escape);
    }
    // Where the open editor takes its keys: the editor itself, the class
    // list too (its text box stands behind it).
    QWidget* editorKeys() const { return grid->editorWidget(); }

    // A new row of 检验/血常规 with the quantity typed; its row.
    int addBloodTest(const QString& quantity)
    {
        sheet->cbAdd_Click();
        const int row = grid->Rows() - 1;
        EXPECT_TRUE(type(row, ColClass, "3"));
        EXPECT_TRUE(type(row, ColItemName, "XCG"));
        EXPECT_TRUE(type(row, ColQuantity, quantity));
        return row;
    }

    // A new row of the item of that class and input code, the quantity typed.
    int addItem(const QString& classCode, const QString& inputCode, const QString& quantity)
    {
        sheet->cbAdd_Click();
        const int row = grid->Rows() - 1;
        int number = 0;
        for (size_t i = 0; i < gPriceClasses.size() && !number; ++i)
            if (gPriceClasses[i].ClassCode == classCode)
                number = int(i) + 1;
        EXPECT_GT(number, 0) << classCode.toStdString();
        EXPECT_TRUE(type(row, ColClass, QString::number(number)));
        EXPECT_TRUE(type(row, ColItemName, inputCode));
        EXPECT_TRUE(type(row, ColQuantity, quantity));
        return row;
    }
    // Bed 01 loaded with two of today's lines of one item, each within the
    // money's range, whose sum is past it (the account itself readable).
    // Their item numbers.
    QList<qint32> loadTwoLinesWhoseSumIsPastTheMoney()
    {
        const QList<qint32> lines = seedLinesPastTheMaximum(*store, Demo::PatientAllOrders);
        store->execute(QStringLiteral("update inpbill.inp_bill_detail set costs = 5e14, charges = 5e14, price = 5e14"
                                      " where patient_id = ? and item_no in (?, ?)"),
                       {Demo::PatientAllOrders, lines[0], lines[1]});
        store->execute(QStringLiteral("update inpadm.pats_in_hospital set total_charges = 100 where patient_id = ?"),
                       {Demo::PatientAllOrders});
        typeIntoBox(sheet->mskBedNo, kBedAllOrders);
        pressKey(sheet->mskBedNo, Qt::Key_Return);
        ui.clear();
        return lines;
    }
    // Today's lines of the loaded patient in the detail list.
    void listToday()
    {
        sheet->chkZh->setChecked(false);
        sheet->chkZh_Click();
        sheet->dtStartDate->setDate(QDate::currentDate());
        sheet->dtEndDate->setDate(QDate::currentDate());
        sheet->cmbItemClass->setCurrentIndex(-1);
        sheet->cbQuery_Click();
    }
    // The class summary of the loaded patient's lines of 2024-03-04 and -05.
    FlexGrid* summaryOfTheFourthAndFifth()
    {
        sheet->dtStartDate->setDate(QDate(2024, 3, 4));
        sheet->dtEndDate->setDate(QDate(2024, 3, 5));
        sheet->chkZh->setChecked(true);
        sheet->chkZh_Click();
        sheet->cbQuery_Click();
        return sheet->vsGrid;
    }
    // The listed row of a bill line; 0 when it is not listed.
    int listedRow(qint32 itemNo) const
    {
        for (int r = 1; r < grid->Rows(); ++r)
            if (!grid->IsSubtotal(r) && cell(r, ColItemNo).toInt() == itemNo)
                return r;
        return 0;
    }

    // 护士工作站(材料计价) as the store holds it, read as start-up reads it:
    // any value but 1 lets a hand-priced row's 单价 be typed.
    void handPricingSetting(const char* value)
    {
        store->execute(QStringLiteral("update hiscomm.global_parame_setup set parame_value = ? where parame_name = ?"),
                       {QString::fromLatin1(value), u8("护士工作站(材料计价)")});
        GetNurseStationParams(gSysParam);
    }

    // The sheet takes keys as the nurse's window does: it is the active one.
    void activate()
    {
        QApplication::setActiveWindow(sheet.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Types into the cell the cursor is on, key by key to the focused
    // widget, and confirms it with Enter.
    static void keyIn(const QString& text)
    {
        typeToFocus(text);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
    // The arrow keys along the current row to a column.
    void arrowTo(int col)
    {
        for (int i = 0; i < CostColumns && grid->Col() != col; ++i)
            QTest::keyClick(focused(), grid->Col() < col ? Qt::Key_Right : Qt::Key_Left);
        EXPECT_EQ(grid->Col(), col);
    }
    // 增加, then the class by its number and the item by its input code,
    // all by keys; the row, its cursor on 数量.
    int keyInItem(const QString& classCode, const QString& inputCode)
    {
        sheet->cbAdd->click();
        const int row = grid->Rows() - 1;
        EXPECT_EQ(focused(), grid);
        int number = 0;
        for (size_t i = 0; i < gPriceClasses.size() && !number; ++i)
            if (gPriceClasses[i].ClassCode == classCode)
                number = int(i) + 1;
        keyIn(QString::number(number));
        keyIn(inputCode);
        EXPECT_EQ(cell(row, ColClassCode), classCode);
        EXPECT_FALSE(cell(row, ColItemCode).isEmpty()) << inputCode.toStdString();
        EXPECT_EQ(grid->Col(), ColQuantity);
        return row;
    }
    // The stored bill line of a saved row: price, quantity, 应收 and 实收.
    QStringList storedLine(const QString& patientId, int row)
    {
        Recordset rs = store->execute(QStringLiteral("select price, amount, costs, charges from inpbill.inp_bill_detail"
                                                     " where patient_id = ? and item_no = ?"),
                                      {patientId, cell(row, ColItemNo).toInt()});
        if (rs.Eof())
            return {};
        return {CCur(rs.Fields(0).Value()).toString(), BillQuantity::ofStored(rs.Fields(1).Dbl()).toString(),
                CCur(rs.Fields(2).Value()).toString(), CCur(rs.Fields(3).Value()).toString()};
    }
    // What the row shows of the same.
    QStringList shownLine(int row) const
    {
        return {cell(row, ColPrice), cell(row, ColQuantity), cell(row, ColCosts), cell(row, ColCharges)};
    }

    // Bed 09 with `valid` to spend and no bill lines, then 血常规 2 and 1 and
    // 二级护理 1 saved from the sheet (rows 1 to 3) by a nurse who may reverse.
    void saveTwoRuns(Currency valid)
    {
        loadWithMoney(valid);
        store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ?"),
                       {Demo::PatientJikun});
        gUser.Rights = QStringLiteral("H");
        addBloodTest("2");
        addBloodTest("1");
        addItem("H", "EJHL", "1");
        sheet->cbSave_Click();
    }

    // 导入模板, `act` done in the picker once it shows (a window of its own,
    // shown modally) and the picker closed after it.
    void importWith(const std::function<void(frmMbXz&)>& act)
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<frmMbXz*>(w); p && p->isVisible() && !shown) {
                    shown = true;
                    EXPECT_TRUE(p->isModal());
                    act(*p);
                    if (p->isVisible())
                        p->CmdEnd_Click();
                }
        });
        poll.start();
        sheet->CmdExport_Click();
        EXPECT_TRUE(shown);
    }
    // 导入模板 with every item of the picker's first template ticked, drugs
    // (priced by their pharmacy's batch) too; the items imported.
    int importEveryItem()
    {
        int items = 0;
        importWith([&](frmMbXz& p) {
            FlexGrid& g = *p.vfgLabItems;
            for (int r = 1; r < g.Rows(); ++r) {
                if (!g.isCellTicked(r, 0))
                    clickCell(&g, r, 0);
                ++items;
            }
            p.cmdOK_Click();
        });
        return items;
    }

    int billLines(const QString& patientId)
    {
        return scalar("select count(*) from inpbill.inp_bill_detail where patient_id = ?", {patientId}).toInt();
    }
    QString cell(int row, int col) const { return grid->TextMatrix(row, col); }

    UiRecorder ui;
    PickerRecorder pickers;
    std::unique_ptr<frmOrderCosts> sheet;
    FlexGrid* grid = nullptr;
};

// ---- loading ------------------------------------------------------------------------------

TEST_F(ChargeSheetWindow, LoadsTheBedsPatientAndDecidesEntry)
{
    EXPECT_EQ(sheet->windowTitle(), u8("计价处理"));
    EXPECT_EQ(sheet->cmbItemClass->itemText(0), u8("全部"));
    EXPECT_EQ(sheet->cmbClassCode->itemText(0), "Code");
    EXPECT_EQ(sheet->cmbItemClass->currentIndex(), -1);
    sheet->cmbItemClass->setCurrentIndex(3);
    pressKey(sheet->cmbItemClass, Qt::Key_Shift);
    EXPECT_EQ(sheet->cmbItemClass->currentIndex(), -1);
    EXPECT_FALSE(sheet->cbAdd->isEnabled());
    EXPECT_TRUE(sheet->cmdReSave->isEnabled());   // 周敏 holds "H"

    struct Case {
        const char* name;
        QString bed;
        bool add, del, save;
        const char* message;    // the one box shown, "" for none
    };
    const Case cases[] = {
        {"open", kBedAllOrders, true, true, true, ""},
        {"between the limits", kBedBetweenLimits, false, true, false, "]床病人的可用金额低于医院规定的警告金额,计价单不能录入！"},
        {"below the minimum", kBedBelowStop, false, true, false, "]床病人的可用金额低于医院规定的最小金额，计价单不能录入！"},
        {"settled", kBedSettled, false, false, false, ""},
        {"empty bed", Demo::EmptyBed, false, false, false, "空床,请重新输入床号"},
    };
    for (const Case& c : cases) {
        ui.clear();
        const bool cancel = load(c.bed);
        EXPECT_EQ(sheet->cbAdd->isEnabled(), c.add) << c.name;
        EXPECT_EQ(sheet->cbDelete->isEnabled(), c.del) << c.name;
        EXPECT_EQ(sheet->cbSave->isEnabled(), c.save) << c.name;
        EXPECT_EQ(sheet->CmdExport->isEnabled(), c.add) << c.name;
        if (*c.message) {
            ASSERT_EQ(ui.shown.size(), 1u) << c.name;
            EXPECT_TRUE(ui.shown[0].text.endsWith(u8(c.message))) << ui.shown[0].text.toStdString();
        } else {
            EXPECT_TRUE(ui.shown.empty()) << c.name << ": " << ui.lastText().toStdString();
        }
        EXPECT_EQ(cancel, c.bed == Demo::EmptyBed) << c.name;
    }
    EXPECT_EQ(sheet->PatientID(), "");
    EXPECT_EQ(sheet->VisitID(), 0);

    // The same bed again does nothing; a patient shows his header and money.
    ui.clear();
    EXPECT_FALSE(load(Demo::EmptyBed));
    EXPECT_TRUE(ui.shown.empty());
    load(kBedAllOrders);
    EXPECT_EQ(sheet->PatientID(), Demo::PatientAllOrders);
    EXPECT_EQ(sheet->txtPatientId->text(), Demo::PatientAllOrders);
    EXPECT_EQ(sheet->txtName->text(), u8("王建华"));
    EXPECT_FALSE(sheet->mskValidMoney->text().isEmpty());
    EXPECT_TRUE(sheet->mskValidMoney->text().contains('.'));
}

// The balance at and around the hospital's two amounts: an amount equal to
// a limit is not below it.
TEST_F(ChargeSheetWindow, BalanceAtAndAroundTheLimits)
{
    struct Case { double valid; const char* message; };
    const Case cases[] = {
        {Demo::StopLimit - 0.01, "]床病人的可用金额低于医院规定的最小金额，计价单不能录入！"},
        {Demo::StopLimit, "]床病人的可用金额低于医院规定的警告金额,计价单不能录入！"},
        {Demo::AlertLimit - 0.01, "]床病人的可用金额低于医院规定的警告金额,计价单不能录入！"},
        {Demo::AlertLimit, ""},
    };
    for (const Case& c : cases) {
        patientWithValidMoney(Demo::PatientJikun, Currency::fromDouble(c.valid));
        frmOrderCosts fresh;
        fresh.show();
        ui.clear();
        enterIntoBox(fresh.mskBedNo, kBedJikun);
        EXPECT_EQ(fresh.cbSave->isEnabled(), !*c.message) << c.valid;
        EXPECT_TRUE(fresh.cbDelete->isEnabled()) << c.valid;
        if (*c.message) {
            ASSERT_EQ(ui.shown.size(), 1u) << c.valid;
            EXPECT_EQ(ui.shown[0].text, "[09" + u8(c.message)) << c.valid;
        } else {
            EXPECT_TRUE(ui.shown.empty()) << c.valid << ": " << ui.lastText().toStdString();
        }
    }
}

// Enter in the bed box moves on as Tab does, and leaving the box loads the bed.
TEST_F(ChargeSheetWindow, EnterInTheBedBoxLoadsThePatient)
{
    typeIntoBox(sheet->mskBedNo, kBedAllOrders);
    pressKey(sheet->mskBedNo, Qt::Key_Return);
    EXPECT_FALSE(sheet->mskBedNo->hasFocus());
    EXPECT_EQ(sheet->PatientID(), Demo::PatientAllOrders);
}

// On a settled stay 增加, 删除 and 导入模板 are greyed and take no Alt letter:
// their letters type nothing into the bed box, and leaving it keeps the
// patient, told of no empty bed.
TEST_F(ChargeSheetWindow, AltLettersOfGreyedButtonsTypeNothingIntoTheBedBox)
{
    keepAltAndCtrlKeysFromTyping();
    load(kBedSettled);
    ASSERT_EQ(sheet->PatientID(), Demo::PatientSettled);
    for (QPushButton* greyed : {sheet->cbAdd, sheet->cbDelete, sheet->CmdExport})
        ASSERT_FALSE(greyed->isEnabled()) << greyed->objectName().toStdString();
    ui.clear();
    QTest::mouseClick(sheet->mskBedNo, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), sheet->mskBedNo);
    for (QChar letter : {u'a', u'd', u'e'})
        pressHolding(sheet->mskBedNo, Qt::AltModifier, letter);
    EXPECT_EQ(sheet->mskBedNo->text(), kBedSettled);
    pressKey(sheet->mskBedNo, Qt::Key_Return);
    EXPECT_FALSE(sheet->mskBedNo->hasFocus());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(sheet->PatientID(), Demo::PatientSettled);
    EXPECT_EQ(sheet->txtPatientId->text(), Demo::PatientSettled);
}

// Without "H" 冲红 is off from the start.
TEST_F(ChargeSheetWindow, ReversalNeedsTheRightH)
{
    gUser.Rights = QStringLiteral("hF");
    frmOrderCosts other;
    EXPECT_FALSE(other.cmdReSave->isEnabled());
}

// ---- the grid -----------------------------------------------------------------------------

TEST_F(ChargeSheetWindow, EntryRulesAndTheRunningTotal)
{
    load(kBedAllOrders);
    sheet->cbAdd_Click();
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->Col(), ColClass);
    EXPECT_EQ(cell(1, ColOperator), Demo::OperatorName);
    EXPECT_EQ(cell(1, ColOrderedBy), Demo::Dept1);
    EXPECT_EQ(cell(1, ColEntryMark), "0");
    EXPECT_TRUE(cell(1, ColTime).endsWith(":00"));
    EXPECT_TRUE(cell(1, ColClassCode).isEmpty());

    // A class by its number, then an item by its input code.
    EXPECT_TRUE(type(1, ColClass, "3"));
    EXPECT_EQ(cell(1, ColClass), u8("检验"));
    EXPECT_EQ(cell(1, ColClassCode), "C");
    EXPECT_TRUE(type(1, ColItemName, "XCG"));
    EXPECT_EQ(cell(1, ColItemCode), "C0001");
    EXPECT_EQ(cell(1, ColItemName), u8("血常规"));
    EXPECT_EQ(cell(1, ColPrice), "20");
    EXPECT_EQ(grid->Col(), ColQuantity);   // the price list gave the price
    EXPECT_EQ(cell(1, ColPerformedBy), Demo::Dept1);   // the login department

    // The quantity prices the row and moves the total by the row's amount.
    EXPECT_TRUE(type(1, ColQuantity, "2"));
    EXPECT_EQ(cell(1, ColCharges), "40");
    EXPECT_EQ(cell(1, ColCosts), "40");
    EXPECT_EQ(sheet->lbCosts->text(), u8("共计:40.00元"));   // money with its two decimals
    EXPECT_TRUE(type(1, ColQuantity, "3"));
    EXPECT_EQ(sheet->costsTotal(), Currency(60));
    EXPECT_EQ(grid->RowStatus(1), flexRowEdited);

    // Without "F" a quantity of 0 keeps the editor open; text never passes.
    gUser.Rights = QStringLiteral("H");
    EXPECT_FALSE(type(1, ColQuantity, "0"));
    dropEditor();
    EXPECT_FALSE(type(1, ColQuantity, "x"));
    dropEditor();
    EXPECT_EQ(cell(1, ColQuantity), "3");

    // Cells that never open: the amount, the operator; 单价 only on a
    // hand-priced row.
    for (int col : {ColCharges, ColOperator, ColPrice, ColSpec}) {
        clickCell(grid, 1, col);
        typeToFocus(QStringLiteral("1"));
        EXPECT_FALSE(grid->isEditing()) << col;
    }

    // Another class empties the item and takes its amount off the total.
    EXPECT_TRUE(type(1, ColClass, u8("治疗")));
    EXPECT_EQ(cell(1, ColClassCode), "E");
    EXPECT_TRUE(cell(1, ColItemCode).isEmpty());
    EXPECT_TRUE(cell(1, ColCharges).isEmpty());
    EXPECT_EQ(sheet->costsTotal(), Currency());

    // A drug class row opens only its class.
    EXPECT_TRUE(type(1, ColClass, "1"));
    clickCell(grid, 1, ColItemName);
    typeToFocus(QStringLiteral("1"));
    EXPECT_FALSE(grid->isEditing());

    // Enter: item → quantity; time → the next row's class.
    sheet->cbAdd_Click();
    grid->setRow(1);
    grid->setCol(ColItemName);
    pressKey(grid, Qt::Key_Return);
    EXPECT_EQ(grid->Col(), ColQuantity);
    grid->setCol(ColTime);
    sheet->MoveToNextCostCell();
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), ColClass);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A charge entered as a nurse enters it, as the README walks it: keys to
// the widget with the focus, Enter (or keypad Enter) from cell to cell along
// the row, the item's Enter straight on to the quantity. The class list
// takes a typed number or a pick from its list. Along the rest of the row
// every typed key opens its cell or the hint line says why it cannot.
TEST_F(ChargeSheetWindow, AChargeIsEnteredWithTheKeyboardAlone)
{
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    load(kBedAllOrders);
    const auto focused = [] { return QApplication::focusWidget(); };
    struct Case {
        const char* name;
        Qt::Key enter;
        Qt::KeyboardModifiers modifiers;
        bool pickFromList;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false},
        {"class picked from the list", Qt::Key_Return, Qt::NoModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto enter = [&] { QTest::keyClick(focused(), c.enter, c.modifiers); };
        sheet->cbAdd->click();
        const int row = grid->Rows() - 1;
        ASSERT_EQ(focused(), grid);
        if (c.pickFromList) {
            QTest::keyClick(focused(), Qt::Key_F2);
            auto* box = qobject_cast<QComboBox*>(grid->editorWidget());
            ASSERT_NE(box, nullptr);
            box->showPopup();
            ASSERT_TRUE(box->view()->isVisible());
            box->view()->setCurrentIndex(box->model()->index(2, 0));
            QTest::keyClick(box->view(), Qt::Key_Return);
            ASSERT_FALSE(box->view()->isVisible());
            ASSERT_TRUE(grid->isEditing());
        } else {
            QTest::keyClick(focused(), Qt::Key_3);
        }
        enter();
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(cell(row, ColClass), u8("检验"));
        EXPECT_EQ(cell(row, ColClassCode), "C");
        EXPECT_EQ(grid->Col(), ColItemName);

        typeToFocus(QStringLiteral("xcg"));
        enter();
        EXPECT_EQ(cell(row, ColItemName), u8("血常规"));
        EXPECT_EQ(cell(row, ColClass), u8("检验"));
        EXPECT_EQ(grid->Col(), ColQuantity);
        QTest::keyClick(focused(), Qt::Key_2);
        enter();
        EXPECT_EQ(cell(row, ColQuantity), "2");
        EXPECT_EQ(cell(row, ColCharges), "40");
        // On along the row's shown cells to its time, and from there to the
        // first cell; a key typed on the way is taken or told.
        const struct {
            int col;
            const char* told;   // nullptr: the cell opens
        } walk[] = {{ColCharges, "金额不能修改"}, {ColPerformedName, nullptr}, {ColOperator, "划价员不能修改"},
                    {ColTime, nullptr}};
        for (const auto& stop : walk) {
            SCOPED_TRACE(stop.col);
            EXPECT_EQ(grid->Col(), stop.col);
            sheet->labHint->clear();
            QTest::keyClick(focused(), Qt::Key_9);
            EXPECT_EQ(grid->isEditing(), !stop.told);
            EXPECT_EQ(sheet->labHint->text(), stop.told ? u8(stop.told) : QString());
            if (grid->isEditing())
                QTest::keyClick(focused(), Qt::Key_Escape);
            enter();
        }
        EXPECT_EQ(grid->Row(), row);
        EXPECT_EQ(grid->Col(), ColClass);
        EXPECT_EQ(focused(), grid);
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// An item code that names nothing: the hint line says so, the editor stays
// open with the text selected, so that the next typing replaces it, and
// Esc, a click on another row or 增加 (Alt+A) leaves it for a grid that
// takes keys again.
TEST_F(ChargeSheetWindow, AnItemCodeThatNamesNothingIsToldAndFreesTheGrid)
{
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    load(kBedAllOrders);
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto enter = [&] { QTest::keyClick(focused(), Qt::Key_Return); };
    const QString told = u8("没有找到价表项目“zzz”，请重新输入");
    // A row to go back to.
    addBloodTest("2");
    const auto clickCell = [this](int row, int col) {
        const QRect rect = grid->visualRect(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    };
    // A new row, 3 Enter, zzz Enter: refused and told.
    const auto refuse = [&] {
        sheet->cbAdd->click();
        const int row = grid->Rows() - 1;
        typeToFocus(QStringLiteral("3"));
        enter();
        typeToFocus(QStringLiteral("zzz"));
        enter();
        EXPECT_TRUE(grid->isEditing());
        EXPECT_EQ(focused(), grid->editorWidget());
        auto* editor = qobject_cast<QLineEdit*>(grid->editorWidget());
        EXPECT_NE(editor, nullptr);
        if (editor) {
            EXPECT_EQ(editor->selectedText(), "zzz");
        }
        EXPECT_EQ(sheet->labHint->text(), told);
        return row;
    };

    {
        SCOPED_TRACE("typed again");
        const int row = refuse();
        typeToFocus(QStringLiteral("xcg"));
        enter();
        EXPECT_EQ(cell(row, ColItemName), u8("血常规"));
        EXPECT_EQ(grid->Col(), ColQuantity);
        typeToFocus(QStringLiteral("1"));
        enter();
        EXPECT_EQ(cell(row, ColQuantity), "1");
    }
    const struct {
        const char* name;
        std::function<void()> leave;
        int rowAfter;   // 0: the refused row
        int rowsAdded;
    } ways[] = {
        {"Esc", [&] { QTest::keyClick(focused(), Qt::Key_Escape); }, 0, 0},
        {"a click on another row", [&] { clickCell(1, ColQuantity); }, 1, 0},
        {"Alt+A",
         [&] {
             // An access key presses its button a moment later, as a click.
             QSignalSpy clicked(sheet->cbAdd, &QPushButton::clicked);
             QTest::keyClick(focused(), Qt::Key_A, Qt::AltModifier);
             if (clicked.isEmpty())
                 clicked.wait(5000);
         },
         -1, 1},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const int row = refuse();
        const int rows = grid->Rows();
        way.leave();
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(focused(), grid);
        EXPECT_EQ(grid->Rows(), rows + way.rowsAdded);
        EXPECT_EQ(grid->Row(), way.rowAfter == 0 ? row : way.rowAfter < 0 ? grid->Rows() - 1 : way.rowAfter);
        // The line keeps no item of the refused text.
        EXPECT_TRUE(cell(row, ColItemName).isEmpty());
        EXPECT_TRUE(cell(row, ColItemCode).isEmpty());
        // The grid takes keys where the cursor stands.
        grid->setCol(way.rowAfter == 1 ? ColQuantity : ColClass);
        typeToFocus(QStringLiteral("3"));
        EXPECT_TRUE(grid->isEditing());
        enter();
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(cell(grid->Row(), way.rowAfter == 1 ? ColQuantity : ColClassCode), way.rowAfter == 1 ? "3" : "C");
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A quantity typed with keys and refused keeps the editor open on the
// quantity the row keeps, and the hint line says why; one taken clears it.
TEST_F(ChargeSheetWindow, RefusedQuantityIsToldInTheHintLine)
{
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    load(kBedAllOrders);
    const int row = addBloodTest("2");
    const auto focused = [] { return QApplication::focusWidget(); };
    struct Case {
        const char* typed;
        const char* rights;
        const char* why;  // nullptr: taken
    };
    const Case cases[] = {
        {"-2", "H", "数量必须是大于0的数字"},
        {"0", "H", "数量必须是大于0的数字"},
        {"abc", "H", "数量必须是大于0的数字"},
        {"abc", "HF", "数量必须是数字"},
        {"-2", "HF", nullptr},
        // Too large for a bill line, or written with thousands commas: the
        // hint says which, and no box comes first.
        {"1234567890123", "H", "数量太大"},
        {"9.5e11", "H", "数量太大"},
        {"-1234567890123", "HF", "数量太大"},
        {"1,000", "H", "数量不能用逗号分位"},
        {"1000", "H", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " with " + c.rights);
        gUser.Rights = QString::fromLatin1(c.rights);
        grid->setFocus();
        grid->Select(row, ColQuantity);
        const QString kept = cell(row, ColQuantity);
        typeToFocus(QString::fromLatin1(c.typed));
        ASSERT_TRUE(grid->isEditing());
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_EQ(grid->isEditing(), c.why != nullptr);
        if (!c.why) {
            EXPECT_EQ(cell(row, ColQuantity), QString::fromLatin1(c.typed));
            EXPECT_TRUE(sheet->labHint->text().isEmpty());
            continue;
        }
        EXPECT_EQ(grid->EditText(), kept);
        EXPECT_EQ(sheet->labHint->text(), QString::fromUtf8(c.why) + QString::fromUtf8("，本行仍按原数量%1计").arg(kept));
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        QTest::keyClick(focused(), Qt::Key_Escape);
        EXPECT_EQ(cell(row, ColQuantity), kept);
    }
    EXPECT_EQ(sheet->labHint->text(), QString());
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A number too wide for its cell is never painted with digits cut off: a
// huge quantity's 金额 shows the overflow mark until the column is wide
// enough for the whole number. Money is shown with two decimals.
TEST_F(ChargeSheetWindow, ANumberTooWideForItsCellIsMarkedNotCut)
{
    load(kBedAllOrders);
    const int row = addBloodTest("999999999");
    EXPECT_EQ(grid->displayText(row, ColCharges), "20000000000.00");   // the quantity goes as a single
    const QString painted = grid->paintedText(row, ColCharges);
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_EQ(painted, QString(painted.size(), QLatin1Char('#')));
    grid->setColWidth(ColCharges, 4000);
    EXPECT_EQ(grid->paintedText(row, ColCharges), "20000000000.00");
    EXPECT_EQ(grid->paintedText(row, ColPrice), "20.0000");
    EXPECT_EQ(sheet->lbCosts->text(), u8("共计:20,000,000,000.00元"));
}

// A 公费 patient pays 85 %: 金额 carries the rate, 病人费用 does not.
TEST_F(ChargeSheetWindow, FeeRatedAmounts)
{
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set charge_type = ? where patient_id = ?"),
                   {u8("公费"), Demo::PatientAllOrders});
    load(kBedAllOrders);
    const int row = addBloodTest("3");
    EXPECT_EQ(cell(row, ColCosts), "60");
    EXPECT_EQ(cell(row, ColCharges), "51");
    EXPECT_EQ(sheet->costsTotal(), Currency(51));
}

// The account charges a saved row what the sheet showed in its 金额, by
// whichever rate source the hospital uses: the two work it out by one rule.
TEST_F(ChargeSheetWindow, SavedChargesAreWhatTheSheetShowed)
{
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set charge_type = ? where patient_id = ?"),
                   {u8("公费"), Demo::PatientJikun});
    struct Case { const char* source; const char* classCode; const char* input; const char* quantity; const char* charges; };
    const Case cases[] = {
        {"0", "C", "XCG", "3", "51"},        // 85 % of 60
        {"1", "C", "XCG", "3", "48"},        // the schedule's 0.8
        {"2", "C", "XCG", "3", "48"},        // 0.8, being below 1
        {"1", "E", "JMSY", "1.5", "9"},      // no schedule row: 1
        {"0", "Z", "CWF", "2", "60"},        // exempt by its mask
        {"0", "H", "EJHL", "0.333", "3.4"},  // 85 % of 4.00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.input);
        store->execute(QStringLiteral("update hiscomm.global_parame_setup set parame_value = ?"
                                      " where parame_name = ?"),
                       {QString::fromLatin1(c.source), u8("住院病人费率来源")});
        loadWithMoney(Currency(100000));
        openAfresh(kBedJikun);
        const int row = addItem(c.classCode, c.input, c.quantity);
        EXPECT_EQ(cell(row, ColCharges), c.charges);
        ui.clear();
        sheet->cbSave_Click();
        ASSERT_FALSE(cell(row, ColItemNo).isEmpty()) << ui.texts().join('/').toStdString();
        EXPECT_EQ(CCur(scalar("select charges from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                              {Demo::PatientJikun, cell(row, ColItemNo).toInt()}))
                      .toString(),
                  c.charges);
    }
}

// A hand-priced charge is sent as the sheet holds it, its money never read
// back from a text: a material of 123,456,789,012.0249 a piece, near the
// money the accounts keep, comes to ….02 and is stored so.
TEST_F(ChargeSheetWindow, AHandPricedChargeIsSavedAsTheSheetHoldsIt)
{
    store->execute(QStringLiteral("insert into hiscomm.price_list (item_class, item_code, item_spec, item_name,"
                                  " units, price, fee_type_mask, input_code) values"
                                  " ('Z', 'CL001', '/', '手术材料', '个', 0, 0, 'SSCL')"));
    gSwMaterialCost = true;
    loadWithMoney(Currency::fromString(QStringLiteral("200000000000")));
    const int row = addItem("Z", "SSCL", "1");
    // The price first, then the quantity.
    EXPECT_TRUE(type(row, ColPrice, "123456789012.0249"));
    EXPECT_TRUE(type(row, ColQuantity, "1"));
    EXPECT_GE(grid->sourceRow(row), 0) << "the row is the charge's record, not cells";
    EXPECT_EQ(cell(row, ColPrice), "123456789012.0249");
    EXPECT_EQ(cell(row, ColCosts), "123456789012.02");
    ui.clear();
    sheet->cbSave_Click();
    ASSERT_EQ(ui.lastText(), u8("保存成功!共保存1行"));
    EXPECT_EQ(CCur(scalar("select costs from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                          {Demo::PatientJikun, cell(row, ColItemNo).toInt()})),
              Currency::fromString(QStringLiteral("123456789012.02")));
}

// A hand price prices its row whenever it is typed, before the quantity or
// after it (the keys walk from the item to 数量, so after it is the nurse's
// own order), and 保存 stores what the row shows. 公费: 实收 is 85 %.
TEST_F(ChargeSheetWindow, AHandPriceIsChargedInWhicheverOrderItIsTyped)
{
    handPricingSetting("0");
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set charge_type = ? where patient_id = ?"),
                   {u8("公费"), Demo::PatientJikun});
    activate();
    loadWithMoney(Currency(1000));
    struct Step {
        int col;
        const char* typed;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList shown;   // 单价, 数量, 应收, 实收
    };
    const Case cases[] = {
        {"quantity, then price", {{ColQuantity, "2"}, {ColPrice, "15"}}, {"15", "2", "30", "25.5"}},
        {"price, quantity, price again",
         {{ColPrice, "12"}, {ColQuantity, "2"}, {ColPrice, "15"}},
         {"15", "2", "30", "25.5"}},
        {"quantity, price, quantity again",
         {{ColQuantity, "2"}, {ColPrice, "15"}, {ColQuantity, "3"}},
         {"15", "3", "45", "38.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = keyInItem("E", "tscl");   // 特殊材料: no price of its own
        Currency others;
        for (int r = 1; r < row; ++r)
            others += CCur(cell(r, ColCharges));
        for (const Step& step : c.steps) {
            arrowTo(step.col);
            keyIn(QString::fromLatin1(step.typed));
            EXPECT_FALSE(grid->isEditing()) << step.col;
        }
        EXPECT_EQ(shownLine(row), c.shown);
        EXPECT_EQ(sheet->lbCosts->text(), totalCaption(others + CCur(c.shown[3])));
        ui.clear();
        sheet->cbSave->click();
        ASSERT_EQ(ui.texts(), QStringList{u8("保存成功!共保存1行")});
        EXPECT_EQ(storedLine(Demo::PatientJikun, row), c.shown);
    }
}

// A hand price typed with keys is taken as the number the nurse typed,
// kept to four places and shown so, or refused in the hint line saying why:
// one past what the accounts hold is never taken as 0 for the save to
// refuse as no price. The save charges what the row shows.
TEST_F(ChargeSheetWindow, ATypedHandPriceIsTakenAsShownOrRefusedSayingWhy)
{
    handPricingSetting("0");
    activate();
    loadWithMoney(Currency(1000));
    const int row = keyInItem("E", "tscl");   // 特殊材料: no price of its own
    keyIn(QStringLiteral("1"));
    expectTypedPrices(grid, row, ColPrice, sheet->labHint, ui);
    const QStringList priced{kLastTypedPrice, "1", "12.35", "12.35"};
    EXPECT_EQ(shownLine(row), priced);
    ui.clear();
    sheet->cbSave->click();
    ASSERT_EQ(ui.texts(), QStringList{u8("保存成功!共保存1行")});
    // The account keeps a hand price as what the line comes to per unit.
    EXPECT_EQ(storedLine(Demo::PatientJikun, row).mid(1), priced.mid(1));
}

// A row whose 单价 × 数量 comes to less than a cent is refused by the save's
// own check, before anything is sent, and says why: a hand price of 0.01
// for 0.333, a listed 8.00 for 0.0001.
TEST_F(ChargeSheetWindow, ARowWorthNothingIsRefusedBeforeAnythingIsSent)
{
    handPricingSetting("0");
    activate();
    loadWithMoney(Currency(1000));
    struct Case {
        const char* name;
        const char* classCode;
        const char* input;
        const char* price;   // nullptr: the list's
        const char* quantity;
    };
    const Case cases[] = {
        {"hand price", "E", "tscl", "0.01", "0.333"},
        {"listed price", "C", "xt", nullptr, "0.0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAfresh(kBedJikun);
        const int row = keyInItem(QString::fromLatin1(c.classCode), QString::fromLatin1(c.input));
        keyIn(QString::fromLatin1(c.quantity));
        if (c.price) {
            arrowTo(ColPrice);
            keyIn(QString::fromLatin1(c.price));
        }
        EXPECT_EQ(cell(row, ColCosts), "0");
        const int before = billLines(Demo::PatientJikun);
        ui.clear();
        sheet->cbSave->click();
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join('/').toStdString();
        EXPECT_EQ(ui.shown[0].text, u8("第1行,金额为零(单价×数量不足0.01元)！"));
        EXPECT_EQ(ui.shown[0].title, u8("错误"));
        EXPECT_EQ(billLines(Demo::PatientJikun), before);
        EXPECT_TRUE(cell(row, ColItemNo).isEmpty());
    }
}

// The 单价 of a row stays the price list's, and a hand-priced row's stays
// closed while 护士工作站(材料计价) is 1: a price typed over it is neither
// shown nor charged.
TEST_F(ChargeSheetWindow, APriceTheRowMayNotTakeIsNotTypedOver)
{
    activate();
    loadWithMoney(Currency(1000));
    struct Case {
        const char* name;
        const char* setting;
        const char* classCode;
        const char* input;
        QStringList stored;   // 单价, 数量, 应收, 实收; empty: the save refuses the row
    };
    const Case cases[] = {
        {"listed item, hand pricing on", "0", "C", "xcg", {"20", "2", "40", "40"}},
        {"listed item, hand pricing off", "1", "C", "xcg", {"20", "2", "40", "40"}},
        {"hand-priced item, hand pricing off", "1", "E", "tscl", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handPricingSetting(c.setting);
        openAfresh(kBedJikun);
        const int row = keyInItem(QString::fromLatin1(c.classCode), QString::fromLatin1(c.input));
        keyIn(QStringLiteral("2"));
        const QStringList before = shownLine(row);
        arrowTo(ColPrice);
        sheet->labHint->clear();
        typeToFocus(QStringLiteral("99"));
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(sheet->labHint->text(), u8("单价不能修改"));
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_EQ(shownLine(row), before);
        const int lines = billLines(Demo::PatientJikun);
        ui.clear();
        sheet->cbSave->click();
        if (c.stored.isEmpty()) {
            EXPECT_EQ(ui.texts(), QStringList{u8("第1行,单价必须大于零！")});
            EXPECT_EQ(billLines(Demo::PatientJikun), lines);
            continue;
        }
        ASSERT_EQ(ui.texts(), QStringList{u8("保存成功!共保存1行")});
        EXPECT_EQ(storedLine(Demo::PatientJikun, row), c.stored);
        EXPECT_EQ(shownLine(row), c.stored);
    }
}

// A saved row is the account's: its 数量 does not open again, whether it
// was saved from this sheet or listed by the detail query, so the sheet
// never shows money the account does not hold.
TEST_F(ChargeSheetWindow, ASavedRowIsNotTypedIntoAgain)
{
    activate();
    loadWithMoney(Currency(1000));
    const int row = keyInItem("C", "xcg");
    keyIn(QStringLiteral("2"));
    sheet->cbSave->click();
    ASSERT_FALSE(cell(row, ColItemNo).isEmpty()) << ui.texts().join('/').toStdString();
    const qint32 itemNo = cell(row, ColItemNo).toInt();
    const QStringList stored = {"20", "2", "40", "40"};
    ASSERT_EQ(storedLine(Demo::PatientJikun, row), stored);

    const auto typeOver = [&](int r) {
        grid->setFocus();
        grid->Select(r, ColClass);
        arrowTo(ColQuantity);
        sheet->labHint->clear();
        typeToFocus(QStringLiteral("5"));
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(sheet->labHint->text(), u8("已保存的计价项目不能修改"));
        QTest::keyClick(focused(), Qt::Key_Return);
        EXPECT_EQ(cell(r, ColQuantity), "2");
        EXPECT_EQ(cell(r, ColCharges), "40");
        ui.clear();
        sheet->cbSave->click();
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        EXPECT_EQ(storedLine(Demo::PatientJikun, r), stored);
    };
    {
        SCOPED_TRACE("saved from the sheet");
        const QString total = sheet->lbCosts->text();
        typeOver(row);
        EXPECT_EQ(sheet->lbCosts->text(), total);
    }
    {
        SCOPED_TRACE("listed by the query");
        listToday();
        const int listed = listedRow(itemNo);
        ASSERT_GT(listed, 0);
        const QString total = sheet->lbCosts->text();
        typeOver(listed);
        EXPECT_EQ(sheet->lbCosts->text(), total);
    }
}

// The Delete key drops an unsaved row and its amount; a saved row, a
// subtotal row and the header stay.
TEST_F(ChargeSheetWindow, DeleteKeyOnUnsavedRowsOnly)
{
    load(kBedAllOrders);
    addBloodTest("2");
    addBloodTest("1");
    grid->setRow(1);
    int key = vbKeyDelete;
    emit grid->KeyDown(key, 0);
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(sheet->costsTotal(), Currency(20));
    EXPECT_EQ(sheet->lbCosts->text(), u8("共计:20.00元"));
    grid->setTextMatrix(1, ColItemNo, "7");
    key = vbKeyDelete;
    emit grid->KeyDown(key, 0);
    EXPECT_EQ(grid->Rows(), 2);
}

// ---- saving -------------------------------------------------------------------------------

// The money gate: the new rows' total may reach the valid money, not pass it.
TEST_F(ChargeSheetWindow, SaveGateAtTheValidMoney)
{
    gSysParam.Alert_Limit = Currency(-100000);
    gSysParam.Stop_Limit = Currency(-100000);
    patientWithValidMoney(Demo::PatientJikun, Currency::fromDouble(39.99));
    load(kBedJikun);
    addBloodTest("2");
    const int before = billLines(Demo::PatientJikun);
    ui.clear();
    sheet->cbSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("录入的费用总额大于病人的可用金额!不允许保存!"));
    EXPECT_EQ(billLines(Demo::PatientJikun), before);
    EXPECT_TRUE(cell(1, ColItemNo).isEmpty());

    patientWithValidMoney(Demo::PatientJikun, Currency(40));
    ui.clear();
    sheet->cbSave_Click();
    EXPECT_EQ(ui.lastText(), u8("保存成功!共保存1行"));
    EXPECT_EQ(billLines(Demo::PatientJikun), before + 1);
    EXPECT_FALSE(cell(1, ColItemNo).isEmpty());
}

// An incomplete row stops the save before anything is sent.
TEST_F(ChargeSheetWindow, IncompleteRowStopsTheWholeSave)
{
    load(kBedAllOrders);
    addBloodTest("2");
    sheet->cbAdd_Click();
    EXPECT_TRUE(type(2, ColClass, "3"));
    const int before = billLines(Demo::PatientAllOrders);
    ui.clear();
    sheet->cbSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("第2行,请输入收费项目"));
    EXPECT_EQ(ui.shown[0].title, u8("错误"));
    EXPECT_EQ(billLines(Demo::PatientAllOrders), before);
}

// Saved rows get their item numbers, are listed back by the detail query,
// and a second press sends nothing.
TEST_F(ChargeSheetWindow, SavedRowsAreListedBackAndNeverSentTwice)
{
    loadWithMoney(Currency(1000));
    addBloodTest("2");
    addBloodTest("1");
    const int before = billLines(Demo::PatientJikun);
    ui.clear();
    sheet->cbSave_Click();
    EXPECT_EQ(ui.texts(), QStringList{u8("保存成功!共保存2行")});
    EXPECT_EQ(billLines(Demo::PatientJikun), before + 2);
    const QString first = cell(1, ColItemNo);
    EXPECT_GT(first.toInt(), 0);
    EXPECT_EQ(cell(2, ColItemNo).toInt(), first.toInt() + 1);

    ui.clear();
    sheet->cbSave_Click();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(billLines(Demo::PatientJikun), before + 2);

    // Today's 检验 lines: the two rows, then their subtotal.
    sheet->dtStartDate->setDate(QDate::currentDate());
    sheet->dtEndDate->setDate(QDate::currentDate());
    sheet->cmbItemClass->setCurrentIndex(3);
    sheet->cbQuery_Click();
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(cell(1, ColItemNo), first);
    EXPECT_EQ(cell(1, ColOperator), Demo::OperatorName);
    EXPECT_EQ(cell(1, ColPrice), "20");
    EXPECT_TRUE(grid->IsSubtotal(3));
    EXPECT_EQ(cell(3, ColItemName), u8("血常规合计"));
    EXPECT_EQ(Val(cell(3, ColCharges)), 60.0);
    EXPECT_EQ(sheet->lbCosts->text(), u8("共计:60.00元"));
}

// A write that fails half-way through the save: the rows before it are
// stored once, the failing row and those after are not, the nurse is told
// which; the next save sends only what is missing.
TEST_F(ChargeSheetWindow, FailureHalfWayLeavesEachRowStoredOnceOrNot)
{
    loadWithMoney(Currency(1000));
    addBloodTest("1");
    addBloodTest("2");
    addBloodTest("3");
    const int before = billLines(Demo::PatientJikun);
    const Currency total = CCur(scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?",
                                       {Demo::PatientJikun}));

    // The second row's account update fails after its line was written.
    Database::install(std::make_shared<FailingConnection>(store, QStringLiteral("set total_charges = ?"), 2));
    ui.clear();
    sheet->cbSave_Click();
    Database::install(store);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
    EXPECT_TRUE(ui.shown[0].text.contains(u8("第2行未保存"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(u8("已保存1行"))) << ui.shown[0].text.toStdString();
    EXPECT_EQ(billLines(Demo::PatientJikun), before + 1);
    EXPECT_EQ(CCur(scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?",
                          {Demo::PatientJikun})),
              total + Currency(20));
    EXPECT_FALSE(cell(1, ColItemNo).isEmpty());
    EXPECT_TRUE(cell(2, ColItemNo).isEmpty());
    EXPECT_TRUE(cell(3, ColItemNo).isEmpty());

    ui.clear();
    sheet->cbSave_Click();
    EXPECT_EQ(ui.lastText(), u8("保存成功!共保存2行"));
    EXPECT_EQ(billLines(Demo::PatientJikun), before + 3);
    EXPECT_EQ(CCur(scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?",
                          {Demo::PatientJikun})),
              total + Currency(120));
}

// A row the balance check refuses turns red and stays unsent; the others go.
TEST_F(ChargeSheetWindow, RowRefusedByTheBalanceCheckTurnsRed)
{
    // Together the rows fit the money; after the first two, what is left is
    // below the warning amount.
    gSysParam.Alert_Limit = Currency(25);
    gSysParam.Stop_Limit = Currency(0);
    patientWithValidMoney(Demo::PatientJikun, Currency(80));
    load(kBedJikun);
    addBloodTest("2");   // 40: leaves 40
    addBloodTest("1");   // 20: leaves 20
    addBloodTest("1");
    ui.clear();
    sheet->cbSave_Click();
    ASSERT_EQ(ui.shown.size(), 2u) << ui.texts().join('/').toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(u8("警告金额,计价单不能录入")));
    // The rows saved and the rows kept back, each counted as they are.
    EXPECT_EQ(ui.shown[1].text, u8("保存成功!共保存2行，1行因可用金额不足未保存(已标红)"));
    EXPECT_FALSE(cell(1, ColItemNo).isEmpty());
    EXPECT_FALSE(cell(2, ColItemNo).isEmpty());
    EXPECT_TRUE(cell(3, ColItemNo).isEmpty());
    EXPECT_EQ(grid->Cell(flexcpBackColor, 3, 0).value<QColor>(), QColor(255, 0, 0));
}

// The template import: the ticked items of a template land below the
// current row, priced to the cent at the patient's fee rate, count in the
// total, and are saved like typed rows.
TEST_F(ChargeSheetWindow, ImportedTemplateRowsArePricedCountedAndSaved)
{
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set charge_type = ? where patient_id = ?"),
                   {u8("公费"), Demo::PatientJikun});
    loadWithMoney(Currency(100000));
    addBloodTest("1");
    grid->setRow(1);
    const int items = importEveryItem();
    ASSERT_GT(items, 0);
    ASSERT_EQ(grid->Rows(), 2 + items);
    Currency total;
    for (int r = 1; r < grid->Rows(); ++r) {
        const RowAmounts a =
            rowAmounts(Currency::fromString(cell(r, ColPrice)), BillQuantity::of(float(Val(cell(r, ColQuantity)))), 0.85);
        EXPECT_EQ(cell(r, ColCharges), a.charges.toString()) << r;
        EXPECT_EQ(cell(r, ColCosts), a.costs.toString()) << r;
        EXPECT_EQ(cell(r, ColEntryMark), "0") << r;
        total += a.charges;
    }
    EXPECT_EQ(sheet->costsTotal(), total);
    EXPECT_EQ(cell(1, ColItemName), u8("血常规"));   // the imports go below it

    const int before = billLines(Demo::PatientJikun);
    ui.clear();
    sheet->cbSave_Click();
    EXPECT_EQ(ui.lastText(), u8("保存成功!共保存%1行").arg(1 + items));
    EXPECT_EQ(billLines(Demo::PatientJikun), before + 1 + items);
}

// ---- the queries ----------------------------------------------------------------------------

TEST_F(ChargeSheetWindow, DetailAndSummaryQueries)
{
    sheet->cbQuery_Click();   // no patient: nothing
    EXPECT_EQ(grid->Rows(), 1);
    load(kBedAllOrders);
    sheet->dtStartDate->setDate(QDate(2024, 1, 1));
    sheet->dtEndDate->setDate(QDate(2024, 3, 5));
    sheet->cbAdd_Click();   // an unsaved row, which the detail query drops
    sheet->cbQuery_Click();
    const Currency listed = CCur(scalar("select sum(charges) from inpbill.inp_bill_detail where patient_id = ?"
                                        " and billing_time <= '2024-03-05 23:59:59'",
                                        {Demo::PatientAllOrders}));
    EXPECT_EQ(sheet->costsTotal(), listed);
    EXPECT_EQ(sheet->lbCosts->text(), totalCaption(listed));
    int items = 0, subtotals = 0, red = 0;
    Currency subtotalSum;
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->IsSubtotal(r)) {
            ++subtotals;
            subtotalSum += Currency::fromDouble(Val(cell(r, ColCharges)));
            EXPECT_TRUE(cell(r, ColItemNo).isEmpty());
            continue;
        }
        ++items;
        EXPECT_FALSE(cell(r, ColItemNo).isEmpty()) << r;
        if (Val(cell(r, ColRedNo)) != 0 || Val(cell(r, ColQuantity)) < 0) {
            ++red;
            EXPECT_EQ(grid->Cell(flexcpForeColor, r, 0).value<QColor>(), QColor(255, 0, 0));
        }
    }
    EXPECT_GT(items, 5);
    EXPECT_GT(subtotals, 0);
    EXPECT_EQ(red, 2);   // the reversed item and its reversal line
    EXPECT_EQ(subtotalSum, listed);

    // A subtotal row is neither deleted nor taken off the total.
    const int subtotalRow = [&] {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->IsSubtotal(r))
                return r;
        return 0;
    }();
    const int listedRows = grid->Rows();
    grid->setRow(subtotalRow);
    sheet->cbDelete_Click();
    int key = vbKeyDelete;
    emit grid->KeyDown(key, 0);
    EXPECT_EQ(grid->Rows(), listedRows);
    EXPECT_EQ(sheet->costsTotal(), listed);

    // The summary: one subtotal row per class, every item ticked; the
    // charge grid and its buttons hide.
    sheet->chkZh->setChecked(true);
    sheet->chkZh_Click();
    EXPECT_TRUE(sheet->cbAdd->isHidden());
    EXPECT_TRUE(grid->isHidden());
    EXPECT_FALSE(sheet->vsGrid->isHidden());
    const int detailRows = grid->Rows();
    sheet->cbQuery_Click();
    EXPECT_EQ(grid->Rows(), detailRows);
    FlexGrid* sum = sheet->vsGrid;
    ASSERT_GT(sum->Rows(), 2);
    QStringList classes;
    for (int r = 1; r < sum->Rows(); ++r) {
        if (sum->IsSubtotal(r)) {
            classes << sum->TextMatrix(r, SumClass);
            EXPECT_TRUE(sum->TextMatrix(r, SumPrint).isEmpty());
        } else {
            EXPECT_EQ(sum->TextMatrix(r, SumPrint), "1");
        }
    }
    EXPECT_EQ(classes.removeDuplicates(), 0) << classes.join(',').toStdString();
    // Only an item row's print mark opens.
    bool cancel = false;
    sheet->vsGrid_BeforeEdit(1, SumPrint, cancel);
    EXPECT_FALSE(cancel);
    sheet->vsGrid_BeforeEdit(1, SumName, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(sheet->costsTotal(), listed);
    const QString label = sheet->lbCosts->text();
    sheet->cbQuery_Click();
    EXPECT_EQ(sheet->lbCosts->text(), label);
    sheet->chkZh->setChecked(false);
    sheet->chkZh_Click();
    EXPECT_FALSE(sheet->cbAdd->isHidden());
    EXPECT_EQ(sheet->lbCosts->text(), label);
}

// Each stored line as the detail list shows it: empty fields, a quantity
// in parts, a reversal, a line number past 16 bits, a time stored in
// another form than the store's own and one whose every digit tells.
TEST_F(ChargeSheetWindow, DetailRowsShowEachLineAsStored)
{
    const QVariant visit = scalar("select visit_id from inpadm.pats_in_hospital where patient_id = ?",
                                  {Demo::PatientJikun});
    struct Line
    {
        int itemNo;
        QVariant itemClass, name, size, unit, amount, costs, charges, time, itemCode, inpClass, receipt, redNo;
        // class name|name|size|unit|price|quantity|charges|performed|time|item no|item code|billed price|costs|
        // class code|inp class|entry mark|red no, and whether the row shows red
        const char* shown;
        bool red;
    };
    const QVariant none;
    const Line lines[] = {
        {40001, "C", u8("床位费"), none, u8("日"), 1.5, 45, 45, "2023-06-01 08:00:00", "C01", "1", none, none,
         "检验|床位费||日|30|1.5|45|内科一|2023-06-01 08:00:00|40001|C01|30|45|C|1||0", false},
        {40002, none, u8("空行"), u8("支"), none, none, none, none, "2023-06-01 08:30:00", none, none, "R9", none,
         "|空行|支|||0|0|内科一|2023-06-01 08:30:00|40002|||0|||R9|0", false},
        {40003, "C", u8("冲红行"), none, u8("日"), -2, -10, -9.5, "2023-06-01 09:30:00", "C01", "1", none, 40001,
         "检验|冲红行||日|5|-2|-9.5|内科一|2023-06-01 09:30:00|40003|C01|5|-10|C|1||40001", true},
        {40004, "C", u8("晚到行"), none, u8("日"), 3, 0.3, 0.3, "2023/06/01 10:05", "C01", "1", none, none,
         "检验|晚到行||日|0.1|3|0.3|内科一|2023-06-01 10:05:00|40004|C01|0.1|0.3|C|1||0", false},
        {40005, "C", u8("床位费"), none, u8("日"), 1, 30, 30, "2023-06-01 23:59:58", "C01", "1", none, none,
         "检验|床位费||日|30|1|30|内科一|2023-06-01 23:59:58|40005|C01|30|30|C|1||0", false},
    };
    for (const Line& l : lines)
        store->execute(QStringLiteral("insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no,"
                                      " item_class, item_name, item_spec, unit, amount, costs, charges,"
                                      " performed_by, ordered_by, operator_no, billing_time, item_code, inp_class,"
                                      " rcpt_no, item_red_no) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                      " ?, ?, ?)"),
                       {Demo::PatientJikun, visit, l.itemNo, l.itemClass, l.name, l.size, l.unit, l.amount,
                        l.costs, l.charges, Demo::Dept1, Demo::Dept1, none, l.time, l.itemCode, l.inpClass,
                        l.receipt, l.redNo});
    load(kBedJikun);
    sheet->dtStartDate->setDate(QDate(2023, 6, 1));
    sheet->dtEndDate->setDate(QDate(2023, 6, 1));
    sheet->cbQuery_Click();
    QStringList shown;
    std::vector<bool> red;
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->IsSubtotal(r))
            continue;
        QStringList cells;
        for (int c : {ColClass, ColItemName, ColSpec, ColUnits, ColPrice, ColQuantity, ColCharges,
                      ColPerformedName, ColTime, ColItemNo, ColItemCode, ColBilledPrice, ColCosts, ColClassCode,
                      ColInpClass, ColEntryMark, ColRedNo})
            cells << cell(r, c);
        shown << cells.join(u'|');
        red.push_back(grid->Cell(flexcpForeColor, r, 0).value<QColor>() == QColor(255, 0, 0));
    }
    ASSERT_EQ(shown.size(), std::size(lines)) << shown.join('\n').toStdString();
    for (size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(shown[qsizetype(i)].toStdString(), std::string(lines[i].shown)) << i;
        EXPECT_EQ(red[i], lines[i].red) << i;
    }
    EXPECT_EQ(sheet->costsTotal(), Currency::fromDouble(45 - 9.5 + 0.3 + 30));
}

// The texts of a line show as the store's set reads them, whatever their
// bytes: plain and long ASCII, two-, three- and four-byte characters, a
// leading byte-order mark, a malformed sequence, a number in a text column,
// Null, and fields of exactly 254 bytes after fields of other lengths.
TEST_F(ChargeSheetWindow, DetailRowsShowStoredTextsAsTheSetReadsThem)
{
    const QVariant visit = scalar("select visit_id from inpadm.pats_in_hospital where patient_id = ?",
                                  {Demo::PatientJikun});
    struct Text
    {
        std::string name;   // item_name: an SQL expression
        std::string size;   // item_spec: the size or strength
        std::string code;   // item_code
    };
    auto quoted = [](const std::string& text) { return "'" + text + "'"; };
    std::string twoByte;  // 254 bytes of two-byte characters
    for (int i = 0; i < 127; ++i)
        twoByte += "é";
    const Text texts[] = {
        {"'ABCDEFGHIJKLMNOPQRST-0123456789'", "'12345678'", "'C0000001'"},
        {"'床位费（单人间）'", "'Ø5mm×10支'", "'é'"},
        {"'𝄞乐谱😀'", "'x😀'", "123"},
        {"char(65279) + 'ab'", "'a' + char(65279)", "''"},
        {"cast(X'61FF62E4B8' as text)", "cast(X'C0AF' as text)", "cast(X'EDA080' as text)"},
        {"null", "null", "null"},
        {quoted(std::string(254, 'N')), quoted(twoByte), quoted(std::string(254, 'C'))},
        {quoted(std::string(253, 'N')), quoted(std::string(254, 'S')), quoted(std::string(255, 'C'))},
    };
    int itemNo = 40001;
    for (const Text& t : texts)
        store->execute(QStringLiteral("insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no,"
                                      " item_class, item_name, item_spec, unit, amount, costs, charges,"
                                      " performed_by, ordered_by, billing_time, item_code)"
                                      " values (?, ?, ?, 'C', %1, %2, %2, 1, 1, 1, ?, ?, '2023-06-01 08:00:00',"
                                      " %3)")
                           .arg(QString::fromStdString(t.name), QString::fromStdString(t.size),
                                QString::fromStdString(t.code)),
                       {Demo::PatientJikun, visit, itemNo++, Demo::Dept1, Demo::Dept1});
    Recordset set = store->execute(QStringLiteral("select item_name, item_spec, unit, item_code"
                                                  " from inpbill.inp_bill_detail where patient_id = ?"
                                                  " and item_no between 40001 and 40099 order by item_no"),
                                   {Demo::PatientJikun});
    QStringList expected;
    for (; !set.Eof(); set.MoveNext()) {
        QStringList cells;
        for (const char* f : {"item_name", "item_spec", "unit", "item_code"}) {
            const QVariant v = set.Fields(QString::fromLatin1(f)).Value();
            cells << (v.isNull() ? QString() : CStr(v));
        }
        expected << cells.join(u'|');
    }
    ASSERT_EQ(expected.size(), std::size(texts));
    load(kBedJikun);
    sheet->dtStartDate->setDate(QDate(2023, 6, 1));
    sheet->dtEndDate->setDate(QDate(2023, 6, 1));
    sheet->cbQuery_Click();
    QStringList shown;
    for (int r = 1; r < grid->Rows(); ++r)
        if (!grid->IsSubtotal(r))
            shown << QStringList{cell(r, ColItemName), cell(r, ColSpec), cell(r, ColUnits), cell(r, ColItemCode)}
                         .join(u'|');
    EXPECT_EQ(shown, expected);
}

// A long stay's lines show each as stored, whichever lines come before
// and after it: kinds of lines taking turns over more lines than are
// written at once (empty fields, a quantity in parts, a reversal, a time
// stored in another form, texts the fast decoding does not take, codes
// whose names change from line to line).
TEST_F(ChargeSheetWindow, ALongStayShowsEveryLineAsStored)
{
    const QVariant visit = scalar("select visit_id from inpadm.pats_in_hospital where patient_id = ?",
                                  {Demo::PatientJikun});
    struct Kind
    {
        // SQL expressions of item_class, item_name, item_spec, unit, amount,
        // costs, charges, performed_by, billing_time, item_code, inp_class,
        // rcpt_no, item_red_no
        const char* values;
        // class name|price|quantity|charges|performed|time|item code|billed price|costs|
        // class code|inp class|entry mark|red no (the name, size and unit are
        // checked as the set reads them)
        const char* shown;
        bool red;
    };
    const Kind kinds[] = {
        {"'C', '床位费', null, '日', 1.5, 45, 45, :dept, '2023-06-01 08:00:00', 'C01', '1', null, null",
         "检验|30|1.5|45|内科一|2023-06-01 08:00:00|C01|30|45|C|1||0", false},
        {"null, '空行 Amoxicillin 0.25g×24', '支', null, null, null, null, :dept, '2023-06-01 08:30:00', null, null,"
         " 'R9', null",
         "||0|0|内科一|2023-06-01 08:30:00|||0|||R9|0", false},
        {"'C', '冲红行', null, '日', -2, -10, -9.5, :dept, '2023-06-01 09:30:00', 'C01', '1', null, 40001",
         "检验|5|-2|-9.5|内科一|2023-06-01 09:30:00|C01|5|-10|C|1||40001", true},
        {"'C', '晚到行', null, '日', 3, 0.3, 0.3, :dept, '2023/06/01 10:05', 'C01', '1', null, null",
         "检验|0.1|3|0.3|内科一|2023-06-01 10:05:00|C01|0.1|0.3|C|1||0", false},
        {"'C', '𝄞乐谱😀', 'x😀', '日', 1, 30, 30, null, '2023-06-01 11:00:00', 'C01', '1', null, null",
         "检验|30|1|30||2023-06-01 11:00:00|C01|30|30|C|1||0", false},
        {"'Z', char(65279) + 'ab', cast(X'C0AF' as text), cast(X'61FF62E4B8' as text), 2, 4, 4, :dept,"
         " '2023-06-01 12:00:00', '', '', null, null",
         "其他|2|2|4|内科一|2023-06-01 12:00:00||2|4|Z|||0", false},
    };
    // More lines than a few batches, the kinds in turn.
    const int count = 1300;
    for (int i = 0; i < count; ++i) {
        QString values = QString::fromUtf8(kinds[i % std::size(kinds)].values);
        values.replace(QStringLiteral(":dept"), QStringLiteral("'%1'").arg(Demo::Dept1));
        store->execute(QStringLiteral("insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no,"
                                      " item_class, item_name, item_spec, unit, amount, costs, charges,"
                                      " performed_by, billing_time, item_code, inp_class, rcpt_no, item_red_no,"
                                      " ordered_by) values (?, ?, ?, %1, ?)")
                           .arg(values),
                       {Demo::PatientJikun, visit, 50001 + i, Demo::Dept1});
    }
    // One line's size too long to hand over as bytes.
    store->execute(QStringLiteral("update inpbill.inp_bill_detail set item_spec = ? where item_no = 50701"),
                   {QString(22000, u'规')});
    // The name, size and unit of each line as the store's set reads them,
    // and the lines in the list's order.
    std::map<int, QString> texts;
    std::vector<int> order;
    Recordset set = store->execute(QStringLiteral("select item_no, item_name, item_spec, unit"
                                                  " from inpbill.inp_bill_detail where patient_id = ?"
                                                  " and item_no > 50000 order by billing_time, item_no"),
                                   {Demo::PatientJikun});
    for (; !set.Eof(); set.MoveNext()) {
        order.push_back(set.Fields(QStringLiteral("item_no")).Value().toInt());
        QStringList cells;
        for (const char* f : {"item_name", "item_spec", "unit"}) {
            const QVariant v = set.Fields(QString::fromLatin1(f)).Value();
            cells << (v.isNull() ? QString() : CStr(v));
        }
        texts[set.Fields(QStringLiteral("item_no")).Value().toInt()] = cells.join(u'|');
    }
    ASSERT_EQ(texts.size(), size_t(count));
    load(kBedJikun);
    sheet->dtStartDate->setDate(QDate(2023, 6, 1));
    sheet->dtEndDate->setDate(QDate(2023, 6, 1));
    sheet->cbQuery_Click();
    std::vector<int> shown;
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->IsSubtotal(r))
            continue;
        const int itemNo = cell(r, ColItemNo).toInt();
        SCOPED_TRACE(itemNo);
        ASSERT_TRUE(texts.count(itemNo));
        shown.push_back(itemNo);
        const Kind& kind = kinds[(itemNo - 50001) % std::size(kinds)];
        EXPECT_EQ(QStringList({cell(r, ColItemName), cell(r, ColSpec), cell(r, ColUnits)}).join(u'|'), texts[itemNo]);
        QStringList cells;
        for (int c : {ColClass, ColPrice, ColQuantity, ColCharges, ColPerformedName, ColTime, ColItemCode,
                      ColBilledPrice, ColCosts, ColClassCode, ColInpClass, ColEntryMark, ColRedNo})
            cells << cell(r, c);
        EXPECT_EQ(cells.join(u'|').toStdString(), std::string(kind.shown));
        EXPECT_EQ(grid->Cell(flexcpForeColor, r, 0).value<QColor>() == QColor(255, 0, 0), kind.red);
    }
    EXPECT_EQ(shown, order);
}

// A line with a figure the list cannot read (an amount that is no number)
// is listed with that figure blank, and the rest of the lines as they are,
// also where a long stay's lines before it were written already: the nurse
// is told once, with the patient, the table and the field.
TEST_F(ChargeSheetWindow, DetailQueryListsAnUnreadableLineBlankAndTellsIt)
{
    const QVariant visit = scalar("select visit_id from inpadm.pats_in_hospital where patient_id = ?",
                                  {Demo::PatientJikun});
    struct Case
    {
        int lines;
        int unreadable;  // the line whose amount is no number, from 0
    };
    for (const Case& c : {Case{2, 1}, Case{1300, 1200}}) {
        SCOPED_TRACE(c.lines);
        store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ? and item_no > 40000"),
                       {Demo::PatientJikun});
        for (int i = 0; i < c.lines; ++i)
            store->execute(QStringLiteral("insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no,"
                                          " item_name, amount, costs, charges, billing_time)"
                                          " values (?, ?, ?, 'x', 1, ?, 45, '2023-06-01 08:00:00')"),
                           {Demo::PatientJikun, visit, 40001 + i, i == c.unreadable ? QVariant("4x5") : QVariant(45)});
        load(kBedJikun);
        sheet->dtStartDate->setDate(QDate(2023, 6, 1));
        sheet->dtEndDate->setDate(QDate(2023, 6, 1));
        ui.clear();
        sheet->cbQuery_Click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人赵丽娟(") + Demo::PatientJikun + ")"))
            << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8("inpbill.inp_bill_detail.costs：“4x5”"))) << ui.shown[0].text.toStdString();
        const int row = listedRow(40001 + c.unreadable);
        ASSERT_GT(row, 0);
        EXPECT_EQ(cell(row, ColCosts), "");
        EXPECT_EQ(cell(row, ColPrice), "");
        EXPECT_EQ(cell(row, ColCharges), "45");
        EXPECT_EQ(cell(listedRow(40001), ColCosts), "45");
        EXPECT_EQ(sheet->costsTotal(), Currency(45 * c.lines));
    }
}

// ---- deleting and reversing -----------------------------------------------------------------

TEST_F(ChargeSheetWindow, DeletingUnsavedAndSavedRows)
{
    loadWithMoney(Currency(1000));
    addBloodTest("2");
    addBloodTest("1");
    sheet->cbSave_Click();
    addBloodTest("3");
    const int stored = billLines(Demo::PatientJikun);
    ui.clear();

    // Someone else's row is refused.
    grid->setTextMatrix(2, ColOperator, u8("刘娟"));
    grid->setRow(2);
    sheet->cbDelete_Click();
    EXPECT_EQ(ui.lastText(), u8("不能删除他人录入的计价单"));
    EXPECT_EQ(grid->Rows(), 4);
    grid->setTextMatrix(2, ColOperator, Demo::OperatorName);

    // An unsaved row goes without a server call; a saved one from the account.
    ui.clear();
    grid->setRow(3);
    sheet->cbDelete_Click();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(billLines(Demo::PatientJikun), stored);
    grid->setRow(1);
    sheet->cbDelete_Click();
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_EQ(billLines(Demo::PatientJikun), stored - 1);
    EXPECT_EQ(sheet->lbCosts->text(), totalCaption(sheet->costsTotal()));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // Switched off, saved items cannot be deleted at all.
    gSysParam.CostSheetOn = false;
    sheet->cbDelete_Click();
    EXPECT_EQ(ui.lastText(), u8("当前设置为：不能删除计价单项目！"));
    EXPECT_EQ(billLines(Demo::PatientJikun), stored - 1);
}

TEST_F(ChargeSheetWindow, RedReversalOnceWithItsQuestionAndRight)
{
    loadWithMoney(Currency(1000));
    addBloodTest("2");
    addBloodTest("1");
    sheet->cbSave_Click();
    const Currency total = sheet->costsTotal();
    const int stored = billLines(Demo::PatientJikun);
    grid->setRow(1);

    ui.clear();
    ui.queueAnswer(vbCancel);
    sheet->cmdReSave_Click();
    EXPECT_EQ(ui.texts(), QStringList{u8("确定要冲红此计价单项目？")});
    EXPECT_EQ(billLines(Demo::PatientJikun), stored);

    gUser.Rights = QStringLiteral("hF");
    ui.clear();
    ui.queueAnswer(vbOK);
    sheet->cmdReSave_Click();
    EXPECT_EQ(ui.lastText(), u8("您没有权限冲红计价单项目！"));
    EXPECT_EQ(billLines(Demo::PatientJikun), stored);

    gUser.Rights = QStringLiteral("H");
    ui.clear();
    ui.queueAnswer(vbOK);
    sheet->cmdReSave_Click();
    EXPECT_EQ(ui.shown.size(), 1u) << ui.lastText().toStdString();
    EXPECT_EQ(billLines(Demo::PatientJikun), stored + 1);
    EXPECT_EQ(sheet->costsTotal(), total - Currency(40));
    EXPECT_EQ(grid->Cell(flexcpForeColor, 1, 0).value<QColor>(), QColor(255, 0, 0));

    ui.clear();
    ui.queueAnswer(vbOK);
    sheet->cmdReSave_Click();
    EXPECT_EQ(ui.lastText(), u8("此项目已冲红！"));
    EXPECT_EQ(billLines(Demo::PatientJikun), stored + 1);
    EXPECT_EQ(sheet->costsTotal(), total - Currency(40));

    // Listed again, the reversal line names the line it cancels: it is
    // refused as a reversal, not as reversed.
    const qint32 reversed = cell(1, ColItemNo).toInt();
    listToday();
    int reversal = 0;
    for (int r = 1; r < grid->Rows(); ++r)
        if (!grid->IsSubtotal(r) && cell(r, ColRedNo).toInt() == reversed)
            reversal = r;
    ASSERT_GT(reversal, 0);
    EXPECT_LT(Val(cell(reversal, ColQuantity)), 0);
    grid->setRow(reversal);
    ui.clear();
    ui.queueAnswer(vbOK);
    sheet->cmdReSave_Click();
    ASSERT_EQ(ui.shown.size(), 2u) << ui.texts().join('/').toStdString();
    EXPECT_EQ(ui.shown[1].text, u8("此项目是冲红记录，不能冲红！"));
    EXPECT_EQ(ui.shown[1].title, u8("计价单"));
    EXPECT_EQ(billLines(Demo::PatientJikun), stored + 1);

    // A listed line reversed is marked at once as well: red, and refused
    // the second time.
    int listed = 0;
    for (int r = 1; r < grid->Rows(); ++r)
        if (!grid->IsSubtotal(r) && cell(r, ColRedNo).toInt() == 0 && Val(cell(r, ColQuantity)) > 0)
            listed = r;
    ASSERT_GT(listed, 0);
    const Currency listedTotal = sheet->costsTotal();
    const Currency listedCharges = Currency::fromString(cell(listed, ColCharges));
    grid->setRow(listed);
    for (const char* told : {"", "此项目已冲红！"}) {
        ui.clear();
        ui.queueAnswer(vbOK);
        sheet->cmdReSave_Click();
        EXPECT_EQ(ui.lastText(), *told ? u8(told) : u8("确定要冲红此计价单项目？"));
        EXPECT_EQ(billLines(Demo::PatientJikun), stored + 2);
        EXPECT_EQ(sheet->costsTotal(), listedTotal - listedCharges);
        EXPECT_EQ(grid->Cell(flexcpForeColor, listed, 0).value<QColor>(), QColor(255, 0, 0));
        EXPECT_EQ(cell(listed, ColRedNo), QStringLiteral("1"));
    }
}

// 删除 on a settled line (one with a receipt), on a reversal line or on the
// line it reversed says why in the window's own words (as 冲红 does), not
// with the server's text, and leaves the line, without asking the account
// to give its money back.
TEST_F(ChargeSheetWindow, SettledReversedAndReversalLinesAreNotDeleted)
{
    loadWithMoney(Currency(1000));
    gUser.Rights = QStringLiteral("H");
    addBloodTest("2");
    addBloodTest("1");
    sheet->cbSave_Click();
    const qint32 reversed = cell(1, ColItemNo).toInt();
    const qint32 settled = cell(2, ColItemNo).toInt();
    grid->setRow(1);
    ui.queueAnswer(vbOK);
    sheet->cmdReSave_Click();
    store->execute(QStringLiteral("update inpbill.inp_bill_detail set rcpt_no = 'ZY000123'"
                                  " where patient_id = ? and item_no = ?"),
                   {Demo::PatientJikun, settled});
    const int stored = billLines(Demo::PatientJikun);
    listToday();
    int reversal = 0;
    for (int r = 1; r < grid->Rows(); ++r)
        if (!grid->IsSubtotal(r) && cell(r, ColRedNo).toInt() == reversed)
            reversal = r;
    const struct {
        const char* name;
        int row;
        const char* told;
    } cases[] = {
        {"a settled line", listedRow(settled), "此项目已结算(收据号ZY000123)，不能删除！"},
        {"the reversal line", reversal, "此项目是冲红记录，不能删除！"},
        {"the reversed line", listedRow(reversed), "此项目已冲红，不能删除！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.row, 0);
        const int rows = grid->Rows();
        const Currency total = sheet->costsTotal();
        grid->setRow(c.row);
        ui.clear();
        sheet->cbDelete_Click();
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join('/').toStdString();
        EXPECT_EQ(ui.shown[0].text, u8(c.told));
        EXPECT_EQ(ui.shown[0].icon, vbExclamation);
        EXPECT_EQ(ui.shown[0].title, u8("计价单"));
        EXPECT_EQ(grid->Rows(), rows);
        EXPECT_EQ(sheet->costsTotal(), total);
        EXPECT_EQ(billLines(Demo::PatientJikun), stored);
    }
}

// After 冲红 and 删除 the listed run's total and the header's money are the
// account's, as after a save and as a new query and a new load show them;
// a run left without lines takes its total with it.
TEST_F(ChargeSheetWindow, DeletingOrReversingShowsTheRunTotalAndTheMoneyAnew)
{
    saveTwoRuns(Currency(1000));
    const qint32 first = cell(1, ColItemNo).toInt();
    const qint32 second = cell(2, ColItemNo).toInt();
    const qint32 nursing = cell(3, ColItemNo).toInt();
    listToday();
    const auto runTotal = [this](qint32 itemNo) {
        for (int r = listedRow(itemNo) + 1; r < grid->Rows(); ++r)
            if (grid->IsSubtotal(r))
                return r;
        return 0;
    };
    const auto money = [this] { return QStringList{sheet->mskCharges->text(), sheet->mskValidMoney->text()}; };
    // What a new load of the bed shows.
    const auto loadedAnew = [] {
        frmOrderCosts fresh;
        fresh.show();
        enterIntoBox(fresh.mskBedNo, kBedJikun);
        return QStringList{fresh.mskCharges->text(), fresh.mskValidMoney->text()};
    };
    EXPECT_EQ(cell(runTotal(first), ColCharges), "60.00");
    EXPECT_EQ(money(), loadedAnew());

    const struct {
        const char* name;
        qint32 itemNo;
        void (frmOrderCosts::*press)();
        const char* runCharges;    // nullptr: the run's total is gone
        const char* runQuantity;
        const char* validMoney;
    } steps[] = {
        {"冲红", first, &frmOrderCosts::cmdReSave_Click, "20.00", "1", "968.00"},
        {"删除", second, &frmOrderCosts::cbDelete_Click, "0.00", "", "988.00"},   // "###" shows no 0
        {"删除 the run's only line", nursing, &frmOrderCosts::cbDelete_Click, nullptr, nullptr, "1,000.00"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int rowsBefore = grid->Rows();
        const int totalBefore = runTotal(step.itemNo);
        grid->setRow(listedRow(step.itemNo));
        ui.clear();
        ui.queueAnswer(vbOK);
        (sheet.get()->*step.press)();
        EXPECT_EQ(money(), loadedAnew());
        EXPECT_EQ(sheet->mskValidMoney->text(), step.validMoney);
        if (!step.runCharges) {
            EXPECT_EQ(grid->Rows(), rowsBefore - 2);
            for (int r = 1; r < grid->Rows(); ++r)
                EXPECT_FALSE(cell(r, ColItemName).startsWith(u8("二级护理"))) << r;
            continue;
        }
        const int total = listedRow(step.itemNo) ? runTotal(step.itemNo) : totalBefore - 1;
        ASSERT_TRUE(grid->IsSubtotal(total));
        EXPECT_EQ(cell(total, ColCharges), step.runCharges);
        EXPECT_EQ(cell(total, ColQuantity), step.runQuantity);
    }
    EXPECT_EQ(sheet->costsTotal(), Currency());
}

// Charges imported among a listed run's lines stand between them and the
// run's total: 删除 and 冲红 keep the total of the lines left, the run's last
// line deleted takes the total with it and leaves the charges, and the
// sheet shows, counts and saves the rows that are left, and nothing else.
TEST_F(ChargeSheetWindow, ChargesAmongARunStayWhenItsLinesGo)
{
    saveTwoRuns(Currency(100000));
    listToday();
    const auto names = [this] {
        QStringList shown;
        for (int r = 1; r < grid->Rows(); ++r)
            shown << cell(r, ColItemName);
        return shown;
    };
    ASSERT_EQ(names(), (QStringList{u8("血常规"), u8("血常规"), u8("血常规合计"), u8("二级护理"), u8("二级护理合计")}));
    // The charges land below the run's second line, above its total.
    activate();
    clickCell(grid, 2, ColClass);
    const int items = importEveryItem();
    ASSERT_GT(items, 0);
    QStringList imported;
    Currency importedCharges;
    for (int r = 3; r < 3 + items; ++r) {
        imported << cell(r, ColItemName);
        importedCharges += Currency::fromString(cell(r, ColCharges));
    }
    const int stored = billLines(Demo::PatientJikun);

    const struct {
        const char* name;
        int row;
        QPushButton* frmOrderCosts::*button;
        QStringList above;    // the rows above the imported ones
        QStringList below;    // and below them
        const char* runCharges;   // the first total's charges
        Currency listed;      // what the listed lines left count
    } steps[] = {
        {"删除 of the run's first line", 1, &frmOrderCosts::cbDelete, {u8("血常规")},
         {u8("血常规合计"), u8("二级护理"), u8("二级护理合计")}, "20.00", Currency(32)},
        {"删除 of the run's last line", 1, &frmOrderCosts::cbDelete, {}, {u8("二级护理"), u8("二级护理合计")},
         nullptr, Currency(12)},
        {"冲红", 1 + items, &frmOrderCosts::cmdReSave, {}, {u8("二级护理"), u8("二级护理合计")}, "0.00", Currency()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        clickCell(grid, step.row, ColClass);
        ui.clear();
        ui.queueAnswer(vbOK);
        QTest::mouseClick(sheet.get()->*step.button, Qt::LeftButton);
        EXPECT_EQ(names(), (QStringList{step.above} << imported << step.below));
        ASSERT_TRUE(grid->IsSubtotal(grid->Rows() - 1));
        if (step.runCharges) {
            int total = 1;
            while (total < grid->Rows() && !grid->IsSubtotal(total))
                ++total;
            EXPECT_EQ(cell(total, ColCharges), step.runCharges);
        }
        EXPECT_EQ(sheet->costsTotal(), importedCharges + step.listed);
        EXPECT_EQ(sheet->lbCosts->text(), totalCaption(importedCharges + step.listed));
    }

    // The save sends the imported charges, each once, and nothing of the
    // lines gone.
    ui.clear();
    QTest::mouseClick(sheet->cbSave, Qt::LeftButton);
    EXPECT_EQ(ui.lastText(), u8("保存成功!共保存%1行").arg(items));
    EXPECT_EQ(billLines(Demo::PatientJikun), stored - 2 + 1 + items);
    for (int r = 1; r <= items; ++r)
        EXPECT_FALSE(cell(r, ColItemNo).isEmpty()) << r;
}

// The picker hands the sheet what it copies as charges: while it is still
// open every row of the grid is one of the sheet's, the ticked items stand in
// template order directly below the current row (a line inside a run), a
// second 计价 puts them below the first, and the total counts them; once it
// is closed, 保存 stores each as the sheet shows it.
TEST_F(ChargeSheetWindow, ImportedItemsAreTheSheetsRowsBelowTheCurrentOneAndStoredAsShown)
{
    saveTwoRuns(Currency(100000));
    listToday();
    const Currency listed = sheet->costsTotal();
    const int listedRows = grid->Rows();
    activate();
    clickCell(grid, 1, ColClass);
    QStringList codes;     // the items the picker lists, in its order
    QStringList entered;   // the imported rows' items, as the sheet shows them
    Currency imported;
    importWith([&](frmMbXz& p) {
        QTest::mouseClick(p.CmdSelect, Qt::LeftButton);
        for (int r = 1; r < p.vfgLabItems->Rows(); ++r)
            codes << p.vfgLabItems->TextMatrix(r, PickCol::Code);
        const int items = int(codes.size());
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            QTest::mouseClick(p.cmdOK, Qt::LeftButton);
            ASSERT_EQ(grid->Rows(), listedRows + press * items);
            for (int r = 1; r < grid->Rows(); ++r)
                EXPECT_GE(grid->sourceRow(r), 0) << r;
            EXPECT_EQ(grid->Row(), 1 + press * items);
        }
        for (int r = 2; r < 2 + 2 * items; ++r) {
            entered << cell(r, ColItemCode);
            imported += Currency::fromString(cell(r, ColCharges));
        }
        EXPECT_EQ(sheet->costsTotal(), listed + imported);
        QTest::mouseClick(p.CmdEnd, Qt::LeftButton);
    });
    const int items = int(codes.size());
    ASSERT_GT(items, 0);
    EXPECT_EQ(entered, QStringList(codes) << codes);
    EXPECT_EQ(cell(1, ColItemName), u8("血常规"));
    EXPECT_EQ(cell(2 + 2 * items, ColItemName), u8("血常规"));
    EXPECT_EQ(cell(3 + 2 * items, ColItemName), u8("血常规合计"));
    EXPECT_EQ(grid->Row(), 1 + 2 * items);
    EXPECT_EQ(sheet->lbCosts->text(), totalCaption(listed + imported));

    ui.clear();
    QTest::mouseClick(sheet->cbSave, Qt::LeftButton);
    EXPECT_EQ(ui.lastText(), u8("保存成功!共保存%1行").arg(2 * items));
    for (int r = 2; r < 2 + 2 * items; ++r)
        EXPECT_EQ(storedLine(Demo::PatientJikun, r), shownLine(r)) << r;
}

// A typed row deleted with the Delete key is gone from what the sheet counts
// and saves: the rows around it, and one added after, are saved as shown,
// and nothing of the deleted one.
TEST_F(ChargeSheetWindow, ADeletedTypedRowIsNeitherCountedNorSaved)
{
    loadWithMoney(Currency(1000));
    store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ?"), {Demo::PatientJikun});
    activate();
    keyInItem(QStringLiteral("C"), QStringLiteral("xcg"));
    keyIn(QStringLiteral("2"));
    const int deleted = keyInItem(QStringLiteral("H"), QStringLiteral("ejhl"));
    keyIn(QStringLiteral("1"));
    keyInItem(QStringLiteral("C"), QStringLiteral("xcg"));
    keyIn(QStringLiteral("3"));
    clickCell(grid, deleted, ColClass);
    QTest::keyClick(focused(), Qt::Key_Delete);
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(sheet->costsTotal(), Currency(100));
    keyInItem(QStringLiteral("H"), QStringLiteral("ejhl"));
    keyIn(QStringLiteral("2"));
    ASSERT_EQ(grid->Rows(), 4);
    const QStringList shown{cell(1, ColItemName) + cell(1, ColQuantity), cell(2, ColItemName) + cell(2, ColQuantity),
                            cell(3, ColItemName) + cell(3, ColQuantity)};
    EXPECT_EQ(shown, (QStringList{u8("血常规2"), u8("血常规3"), u8("二级护理2")}));

    ui.clear();
    QTest::mouseClick(sheet->cbSave, Qt::LeftButton);
    EXPECT_EQ(ui.lastText(), u8("保存成功!共保存3行"));
    QStringList stored;
    Currency charges;
    for (Recordset rs = store->execute(QStringLiteral("select item_no, item_name, amount, charges"
                                                      " from inpbill.inp_bill_detail where patient_id = ?"
                                                      " order by item_no"),
                                       {Demo::PatientJikun});
         !rs.Eof(); rs.MoveNext()) {
        stored << rs.Fields(1).Text() + BillQuantity::ofStored(rs.Fields(2).Dbl()).toString();
        charges += CCur(rs.Fields(3).Value());
        EXPECT_EQ(rs.Fields(0).Text(), cell(stored.size(), ColItemNo)) << stored.size();
    }
    EXPECT_EQ(stored, shown);
    EXPECT_EQ(charges, sheet->costsTotal());
}

// A saved row whose quantity, made whole, is not above 0 is not reversed,
// and nothing is said; one of 0.6 is.
TEST_F(ChargeSheetWindow, NoReversalOfAQuantityOfZero)
{
    struct Case { const char* quantity; bool reversed; };
    for (const Case& c : {Case{"0", false}, Case{"0.5", false}, Case{"0.6", true}}) {
        SCOPED_TRACE(c.quantity);
        loadWithMoney(Currency(1000));
        openAfresh(kBedJikun);
        addBloodTest(c.quantity);   // 周敏 holds "F": a quantity of 0 is hers to enter
        ui.clear();
        sheet->cbSave_Click();
        ASSERT_FALSE(cell(1, ColItemNo).isEmpty()) << ui.texts().join('/').toStdString();
        const int stored = billLines(Demo::PatientJikun);
        grid->setRow(1);
        ui.clear();
        ui.queueAnswer(vbOK);
        sheet->cmdReSave_Click();
        EXPECT_EQ(ui.texts(), QStringList{u8("确定要冲红此计价单项目？")});
        EXPECT_EQ(billLines(Demo::PatientJikun), stored + (c.reversed ? 1 : 0));
    }
}

// 二级护理 (12.00 a day) × 0.333, three times: each line is listed with the
// quantity typed, the list price and its 4.00; the class summary sums the
// quantities as typed, and the charge list prints them so.
TEST_F(ChargeSheetWindow, FractionalQuantitiesListedAsTyped)
{
    loadWithMoney(Currency(1000));
    store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ? and item_class = 'H'"),
                   {Demo::PatientJikun});
    for (int i = 0; i < 3; ++i)
        addItem("H", "EJHL", "0.333");
    EXPECT_EQ(cell(1, ColCharges), "4");
    ui.clear();
    sheet->cbSave_Click();
    ASSERT_EQ(ui.texts(), QStringList{u8("保存成功!共保存3行")});

    listToday();
    int listed = 0;
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->IsSubtotal(r) || cell(r, ColClassCode) != "H")
            continue;
        ++listed;
        EXPECT_EQ(cell(r, ColQuantity), "0.333") << r;
        EXPECT_EQ(cell(r, ColPrice), "12") << r;
        EXPECT_EQ(cell(r, ColBilledPrice), "12") << r;
        EXPECT_EQ(cell(r, ColCharges), "4") << r;
    }
    EXPECT_EQ(listed, 3);

    sheet->chkZh->setChecked(true);
    sheet->chkZh_Click();
    sheet->cbQuery_Click();
    FlexGrid* sum = sheet->vsGrid;
    int row = 0;
    for (int r = 1; r < sum->Rows(); ++r)
        if (!sum->IsSubtotal(r) && sum->TextMatrix(r, SumName) == u8("二级护理"))
            row = r;
    ASSERT_GT(row, 0);
    EXPECT_EQ(sum->TextMatrix(row, SumQuantity), "0.999");
    EXPECT_EQ(sum->TextMatrix(row, SumPrice), "12");
    EXPECT_EQ(sum->TextMatrix(row, SumCharges), "12");

    // Printed as listed: only the nursing line, to read it alone.
    for (int r = 1; r < sum->Rows(); ++r)
        if (!sum->IsSubtotal(r) && sum->isCellTicked(r, SumPrint) != (r == row))
            clickCell(sum, r, SumPrint);
    QString pages;
    {
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) { pages = goldenText(p->vsPrint().pages()); });
        sheet->cmdPrint_Click();
    }
    EXPECT_TRUE(pages.contains("0.999")) << pages.toStdString();
    EXPECT_FALSE(pages.contains("0.99900")) << pages.toStdString();
}

// A line another workstation took away meanwhile: the box says so, under the
// program's title, not the server's or the stored procedure's name.
TEST_F(ChargeSheetWindow, ALineDeletedElsewhereIsToldSoOnReversalAndDeletion)
{
    const struct {
        const char* name;
        void (frmOrderCosts::*press)();
    } cases[] = {{"冲红", &frmOrderCosts::cmdReSave_Click}, {"删除", &frmOrderCosts::cbDelete_Click}};
    gUser.Rights = QStringLiteral("H");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadWithMoney(Currency(1000));
        addBloodTest("2");
        sheet->cbSave_Click();
        grid->setRow(1);
        const QString itemNo = cell(1, ColItemNo);
        ASSERT_FALSE(itemNo.isEmpty());
        store->execute(QStringLiteral("delete from inpbill.inp_bill_detail where patient_id = ? and item_no = ?"),
                       {Demo::PatientJikun, itemNo.toInt()});
        ui.clear();
        ui.queueAnswer(vbOK);
        (sheet.get()->*c.press)();
        ASSERT_FALSE(ui.shown.empty());
        const UiRecorder::Shown& box = ui.shown.back();
        EXPECT_EQ(box.icon, vbCritical);
        EXPECT_EQ(box.title, programTitle());
        EXPECT_TRUE(box.text.contains(u8("已被其他工作站删除"))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(itemNo)) << box.text.toStdString();
    }
}

// ---- another patient --------------------------------------------------------------------

TEST_F(ChargeSheetWindow, AnotherPatientClearsTheSheetAfterAsking)
{
    load(kBedAllOrders);
    addBloodTest("2");
    ui.clear();
    ui.queueAnswer(vbNo);
    load(kBedJikun);
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(sheet->PatientID(), Demo::PatientAllOrders);
    EXPECT_EQ(sheet->mskBedNo->text(), kBedAllOrders);
    EXPECT_EQ(grid->Rows(), 2);

    ui.clear();
    ui.queueAnswer(vbYes);
    load(kBedJikun);
    EXPECT_EQ(sheet->PatientID(), Demo::PatientJikun);
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_EQ(sheet->vsGrid->Rows(), 1);
    EXPECT_EQ(sheet->costsTotal(), Currency());

    // Nothing unsaved: no question.
    ui.clear();
    load(kBedAllOrders);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(sheet->PatientID(), Demo::PatientAllOrders);
}

// 退出 (its Alt letter, the button, the window's close box) with typed rows
// asks first, No being the default; a row only added and left blank holds
// nothing to lose.
TEST_F(ChargeSheetWindow, ExitAsksBeforeDroppingTypedRows)
{
    struct Way {
        const char* name;
        void (*exit)(frmOrderCosts&);
    };
    const Way ways[] = {
        {"Alt+X",
         [](frmOrderCosts& w) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
             // An access key presses its button a moment later, as a click.
             QSignalSpy clicked(w.cbExit, &QPushButton::clicked);
             clicked.wait(1000);
         }},
        {"退出", [](frmOrderCosts& w) { w.cbExit->click(); }},
        {"the close box", [](frmOrderCosts& w) { w.close(); }},
    };
    load(kBedAllOrders);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        sheet->show();
        QApplication::setActiveWindow(sheet.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        openAfresh(kBedAllOrders);
        addBloodTest("2");
        ui.clear();
        ui.queueAnswer(vbNo);
        way.exit(*sheet);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, u8("还有未保存的计价行，退出将放弃这些行，是否继续？"));
        EXPECT_EQ(ui.shown[0].defaultButton, vbDefaultButton2);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(grid->Rows(), 2);

        ui.clear();
        ui.queueAnswer(vbYes);
        way.exit(*sheet);
        EXPECT_EQ(ui.shown.size(), 1u);
        EXPECT_FALSE(sheet->isVisible());
    }
    // Only a blank row: no question.
    sheet->show();
    openAfresh(kBedAllOrders);
    sheet->cbAdd_Click();
    ui.clear();
    sheet->cbExit->click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_FALSE(sheet->isVisible());
}

// 查询 of the details lists the account anew in place of the sheet's rows:
// with typed rows it asks first, as 退出 does, No being the default. No keeps
// the rows for 保存; Yes lists the account without them. The class summary
// leaves the rows where they are and asks nothing.
TEST_F(ChargeSheetWindow, QueryAsksBeforeDroppingTypedRows)
{
    activate();
    loadWithMoney(Currency(1000));
    const auto query = [this] {
        const QRect button = sheet->cbQuery->rect();
        QTest::mouseClick(sheet->cbQuery, Qt::LeftButton, {}, button.center());
    };
    const auto keyInBloodTest = [this](const char* quantity) {
        const int row = keyInItem("C", "xcg");
        keyIn(QString::fromLatin1(quantity));
        return row;
    };
    const auto storedBloodTests = [this] {
        return scalar("select count(*) from inpbill.inp_bill_detail where patient_id = ? and item_code = 'C0001'",
                      {Demo::PatientJikun})
            .toInt();
    };
    const int before = storedBloodTests();
    const QString asked = u8("还有未保存的计价行，查询将放弃这些行，是否继续？");

    const int row = keyInBloodTest("2");
    ui.clear();
    ui.queueAnswer(vbNo);
    query();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, asked);
    EXPECT_EQ(ui.shown[0].defaultButton, vbDefaultButton2);
    ASSERT_EQ(grid->Rows(), row + 1);
    EXPECT_EQ(shownLine(row), (QStringList{"20", "2", "40", "40"}));
    ui.clear();
    sheet->cbSave->click();
    ASSERT_EQ(ui.texts(), QStringList{u8("保存成功!共保存1行")});
    EXPECT_EQ(storedLine(Demo::PatientJikun, row), (QStringList{"20", "2", "40", "40"}));
    EXPECT_EQ(storedBloodTests(), before + 1);

    // The summary asks nothing and the typed row waits for 保存.
    const int typed = keyInBloodTest("3");
    sheet->chkZh->click();
    ui.clear();
    query();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_GT(sheet->vsGrid->Rows(), 1);
    sheet->chkZh->click();
    ASSERT_EQ(grid->Rows(), typed + 1);
    EXPECT_EQ(cell(typed, ColQuantity), "3");

    // Yes: the account as stored, the typed row gone and never sent.
    ui.clear();
    ui.queueAnswer(vbYes);
    query();
    EXPECT_EQ(ui.texts(), QStringList{asked});
    EXPECT_EQ(storedBloodTests(), before + 1);
    for (int r = 1; r < grid->Rows(); ++r) {
        if (!grid->IsSubtotal(r)) {
            EXPECT_FALSE(cell(r, ColItemNo).isEmpty()) << r;
        }
    }
    EXPECT_EQ(sheet->costsTotal(),
              CCur(scalar("select sum(charges) from inpbill.inp_bill_detail where patient_id = ?"
                          " and billing_time >= ?",
                          {Demo::PatientJikun, QDateTime(QDate::currentDate(), QTime(0, 0))})));

    // Nothing typed: no question.
    ui.clear();
    query();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// An empty bed entered after a patient: nothing of that patient stays on the
// sheet (header, money, rows, total); his typed rows go only when the nurse
// agrees, and otherwise the sheet stays with him.
TEST_F(ChargeSheetWindow, AnEmptyBedClearsThePatientShownBefore)
{
    const auto header = [this] {
        QStringList texts;
        for (QLineEdit* box : {sheet->txtName, sheet->txtSex, sheet->txtAge, sheet->txtPatientId, sheet->txtDiagonis,
                               sheet->txtInDate, sheet->txtDoctor, sheet->mskPrepays, sheet->mskCharges,
                               sheet->mskValidMoney})
            texts << box->text();
        return texts;
    };
    load(kBedAllOrders);
    const QStringList shown = header();
    ASSERT_FALSE(shown.first().isEmpty());
    addBloodTest("2");

    ui.clear();
    ui.queueAnswer(vbOK);
    ui.queueAnswer(vbNo);
    EXPECT_FALSE(load(Demo::EmptyBed));
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, u8("空床,请重新输入床号"));
    EXPECT_EQ(ui.shown[1].text, u8("还有未保存的计价行，换病人将放弃这些行，是否继续？"));
    EXPECT_EQ(sheet->PatientID(), Demo::PatientAllOrders);
    EXPECT_EQ(sheet->mskBedNo->text(), kBedAllOrders);
    EXPECT_EQ(header(), shown);
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_TRUE(sheet->cbSave->isEnabled());

    for (const bool typedRows : {true, false}) {
        SCOPED_TRACE(typedRows ? "typed rows dropped" : "nothing typed");
        load(kBedAllOrders);
        if (!typedRows)
            openAfresh(kBedAllOrders);
        ui.clear();
        ui.queueAnswer(vbOK);
        ui.queueAnswer(vbYes);
        EXPECT_TRUE(load(Demo::EmptyBed));
        EXPECT_EQ(ui.shown.size(), typedRows ? 2u : 1u);
        EXPECT_EQ(sheet->PatientID(), QString());
        EXPECT_EQ(header(), QStringList(shown.size(), QString()));
        EXPECT_EQ(grid->Rows(), 1);
        EXPECT_EQ(sheet->costsTotal(), Currency());
        EXPECT_EQ(sheet->lbCosts->text(), u8("共计:元"));
        EXPECT_FALSE(sheet->cbAdd->isEnabled());
        EXPECT_FALSE(sheet->cbSave->isEnabled());
        // The same patient again is loaded anew.
        ui.clear();
        load(kBedAllOrders);
        EXPECT_EQ(header(), shown);
        addBloodTest("2");
    }
}

// After a save the header's money is the account's: the saved rows are in
// 支出金额 and out of 可用金额.
TEST_F(ChargeSheetWindow, SaveRefreshesTheHeadersMoney)
{
    loadWithMoney(Currency(1000));
    const Currency charges = Currency::fromString(sheet->mskCharges->text().remove(u','));
    EXPECT_EQ(sheet->mskValidMoney->text(), "1,000.00");
    addBloodTest("2");
    ui.clear();
    sheet->cbSave_Click();
    ASSERT_EQ(ui.lastText(), u8("保存成功!共保存1行"));
    EXPECT_EQ(sheet->mskCharges->text(), Format(QVariant::fromValue(charges + Currency(40)), "###,###,##0.00"));
    EXPECT_EQ(sheet->mskValidMoney->text(), "960.00");
    EXPECT_EQ(sheet->patient().validMoney, Currency(960));
}

// A money box is at least as wide as the number it shows.
TEST_F(ChargeSheetWindow, MoneyBoxesShowTheirWholeNumber)
{
    store->execute(QStringLiteral("update inpadm.pats_in_hospital set prepayments = ? where patient_id = ?"),
                   {QVariant::fromValue(Currency::fromString("123456789012.34")), Demo::PatientAllOrders});
    load(kBedAllOrders);
    QLineEdit* box = sheet->mskPrepays;
    EXPECT_EQ(box->text(), "123,456,789,012.34");
    QApplication::processEvents();
    EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(box->text()));
    EXPECT_EQ(box->cursorPosition(), 0);
}

// ---- the charge list --------------------------------------------------------------------

TEST_F(ChargeSheetWindow, ChargeListPrintsTheTickedSummaryRows)
{
    load(kBedAllOrders);
    bool shown = false;
    {
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre*) { shown = true; });
        sheet->cmdPrint_Click();   // no summary yet: nothing
    }
    EXPECT_FALSE(shown);

    FlexGrid* sum = summaryOfTheFourthAndFifth();
    ASSERT_GT(sum->Rows(), 3);
    ASSERT_TRUE(sum->isCellTicked(1, SumPrint));
    clickCell(sum, 1, SumPrint);   // unticked: left out

    QString pages;
    {
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
            // The footer carries the day of printing.
            pages = goldenText(p->vsPrint().pages())
                        .replace(QDate::currentDate().toString("yyyy-MM-dd"), QStringLiteral("<today>"));
        });
        sheet->cmdPrint_Click();
        EXPECT_TRUE(preview.shown);
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    const QString path = QString::fromUtf8(BuildPaths::sourceDir) + QStringLiteral("/tests/fixtures/golden/charge_list.txt");
    if (qEnvironmentVariableIsSet("NUVAREL_GOLDEN_UPDATE")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pages.toUtf8());
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(pages.toStdString(), QString::fromUtf8(in.readAll()).toStdString());
    EXPECT_TRUE(pages.contains(u8("住院病人清单")));
    EXPECT_TRUE(pages.contains(u8("合计")));
}

// An item's print mark the nurse unticks and ticks again with the space
// key is printed.
TEST_F(ChargeSheetWindow, ASummaryRowTickedAgainIsPrinted)
{
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    load(kBedAllOrders);
    FlexGrid* sum = summaryOfTheFourthAndFifth();
    ASSERT_GT(sum->Rows(), 2);
    ASSERT_FALSE(sum->IsSubtotal(1));
    const auto printed = [this] {
        QString pages;
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) { pages = goldenText(p->vsPrint().pages()); });
        sheet->cmdPrint_Click();
        return pages;
    };
    const QString before = printed();
    ASSERT_FALSE(before.isEmpty());
    sum->setFocus();
    sum->Select(1, SumPrint);
    QTest::keyClick(sum, Qt::Key_Space);
    EXPECT_FALSE(sum->isCellTicked(1, SumPrint));
    QTest::keyClick(sum, Qt::Key_Space);
    EXPECT_TRUE(sum->isCellTicked(1, SumPrint));
    EXPECT_EQ(printed().toStdString(), before.toStdString());
}

}  // namespace

// ---- stored values that do not convert -----------------------------------------------------

// Two of today's lines, each within the money's range, whose sum is past it:
// both are listed, one box names the patient, the table and the field, and
// the item's total and the sheet's are of the line they could add.
TEST_F(ChargeSheetWindow, LinesWhoseSumIsPastTheMoneyAreListedAndTold)
{
    const QList<qint32> lines = loadTwoLinesWhoseSumIsPastTheMoney();
    listToday();

    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(u8("inpbill.inp_bill_detail.charges：“500000000000000”（溢出）")))
        << ui.shown[0].text.toStdString();
    EXPECT_GT(listedRow(lines[0]), 0);
    EXPECT_GT(listedRow(lines[1]), 0);
    EXPECT_TRUE(sheet->lbCosts->text().startsWith(u8("共计:500,000,000,000,"))) << sheet->lbCosts->text().toStdString();
}

// The class summary of two of today's lines of one item, each within the
// money's range, whose sum is past it: the summary lists the item with the
// line it could add, and one box names the patient, the table and the field,
// instead of a bare overflow that left no summary.
TEST_F(ChargeSheetWindow, SummaryOfLinesWhoseSumIsPastTheMoneyIsListedAndTold)
{
    const QList<qint32> lines = loadTwoLinesWhoseSumIsPastTheMoney();
    sheet->dtStartDate->setDate(QDate::currentDate());
    sheet->dtEndDate->setDate(QDate::currentDate());
    sheet->cmbItemClass->setCurrentIndex(-1);
    sheet->chkZh->setChecked(true);
    sheet->chkZh_Click();
    sheet->cbQuery_Click();

    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(u8("inpbill.inp_bill_detail.charges：“500000000000000”（溢出）")))
        << ui.shown[0].text.toStdString();
    FlexGrid* sum = sheet->vsGrid;
    int row = 0;
    for (int r = 1; r < sum->Rows() && !row; ++r)
        if (sum->TextMatrix(r, SumName) == u8("特殊材料"))
            row = r;
    ASSERT_GT(row, 0);
    EXPECT_TRUE(sheet->lbCosts->text().startsWith(u8("共计:500,000,000,000,"))) << sheet->lbCosts->text().toStdString();
}

// One charge line of the patient's orders that cannot be read (an amount that
// is no number, a price past what the program holds): the sheet loads, one
// box names the patient, the table and the field, and the balance check is
// made on the lines read, not refused on a 0 read in the balance's place.
TEST_F(ChargeSheetWindow, AnOrderChargeLineThatCannotBeReadLeavesTheBalanceOfTheOthers)
{
    for (const UnreadableChargeLine& c : UnreadableChargeLines) {
        SCOPED_TRACE(c.set);
        // Each case on the demo's store as it was.
        TearDown();
        SetUp();
        plantUnreadableChargeLine(*store, Demo::PatientAllOrders, QLatin1String(c.set));
        typeIntoBox(sheet->mskBedNo, kBedAllOrders);
        pressKey(sheet->mskBedNo, Qt::Key_Return);

        EXPECT_EQ(sheet->PatientID(), Demo::PatientAllOrders);
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8(c.told))) << ui.shown[0].text.toStdString();
        EXPECT_EQ(sheet->mskValidMoney->text(), "5,046.76");
        EXPECT_TRUE(sheet->cbAdd->isEnabled());
        EXPECT_TRUE(sheet->cbSave->isEnabled());
    }
}

// A patient whose account two lines at the money maximum pushed past what
// the program holds still loads: the figures that do not convert are shown
// blank and told once, naming the patient, the table and the field; his
// lines are listed, and the line can be reversed, bringing the account back.
TEST_F(ChargeSheetWindow, PatientWithFiguresOutOfRangeLoadsAndTheLineCanBeReversed)
{
    const QList<qint32> lines = seedLinesPastTheMaximum(*store, Demo::PatientAllOrders);
    typeIntoBox(sheet->mskBedNo, kBedAllOrders);
    pressKey(sheet->mskBedNo, Qt::Key_Return);

    EXPECT_EQ(sheet->PatientID(), Demo::PatientAllOrders);
    EXPECT_EQ(sheet->txtName->text(), u8("王建华"));
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    const QString told = ui.shown[0].text;
    EXPECT_TRUE(told.startsWith(u8("病人王建华(P0001)"))) << told.toStdString();
    EXPECT_TRUE(told.contains("inpadm.pats_in_hospital.total_charges")) << told.toStdString();
    // No new charge goes onto an account whose money cannot be read.
    EXPECT_FALSE(sheet->cbAdd->isEnabled());

    ui.clear();
    listToday();
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)")));
    EXPECT_TRUE(ui.shown[0].text.contains("inpbill.inp_bill_detail.costs")) << ui.shown[0].text.toStdString();
    const int row = listedRow(lines[0]);
    ASSERT_GT(row, 0);
    EXPECT_EQ(cell(row, ColItemName), u8("特殊材料"));

    grid->setRow(row);
    ui.clear();
    ui.queueAnswer(vbOK);
    sheet->cmdReSave_Click();
    EXPECT_NE(scalar("select item_red_no from inpbill.inp_bill_detail where patient_id = ? and item_no = ?",
                     {Demo::PatientAllOrders, lines[0]}).toInt(),
              0);
    EXPECT_LT(scalar("select total_charges from inpadm.pats_in_hospital where patient_id = ?",
                     {Demo::PatientAllOrders}).toDouble(),
              1e15);
}
