/*
 * Drives the template picker window through its handlers, keys and clicks against the seeded
 * charge template store. The fixture adds an 80 fee rate, builds the picker with the patient's
 * department and charge type, and routes every charge it hands over into `handed`. A tree node
 * click fills the item grid. CmdSelect inverts the ticks, and cmdOK passes each ticked item the
 * price list knows to `takeCharge`, priced at the patient's rate. Server-creation hooks,
 * overflowing stored values and splitter drags check that failures are reported and that sizes
 * stay within their limits.
 */
#include "charges/windows/frmMbXz.h"

#include "charges/ChargeSheet.h"

#include "ChargeTemplateStore.h"
#include "core/ItemLookups.h"
#include "core/SharedRecords.h"
#include "servers/PhamBrug.h"
#include "platform/FlexGrid.h"
#include "platform/TaggedList.h"
#include "platform/UiServices.h"
#include "servers/PickerServices.h"
#include "support/CellEntries.h"
#include "support/KeyPresses.h"
#include "support/MessageBoxes.h"
#include "support/MouseClicks.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

class TemplatePickerTest : public ChargeTemplateStore
{
protected:
    void SetUp() override
    {
        ChargeTemplateStore::SetUp();
        // The 八折 charge type with price indicator 80 is what PatChargeType names below; for an
        // amount of 2 the tests expect charges of price × 2 × 0.8 = price × 1.6, while costs stay
        // at the full price × 2.
        store->execute(QStringLiteral("insert into hiscomm.charge_type_dict (charge_type_name,"
                                      " charge_price_indicator, color_property, serial_no)"
                                      " values ('八折', 80, 0, 99)"));
        // Built after the store is seeded because constructing the picker loads its tree; the
        // same-name test rebuilds it after changing a stored name for the same reason.
        picker = std::make_unique<frmMbXz>();
        // Without this callback the charges cmdOK produces would not be observable; each one is
        // appended in the order handed.
        picker->takeCharge = [this](ChargeSheet::EnteredCharge charge) { handed.push_back(std::move(charge)); };
        picker->PatDeptcode = QStringLiteral("0301");
        picker->PatChargeType = QStringLiteral("八折");
    }

    TaggedList& tree() { return *picker->tvTreeView; }
    // Node 2 is template 90, 测试模板, as the first test checks through its tag.
    void showOurTemplate() { picker->tvTreeView_NodeClick(2); }
    // Row 0 is the header; item rows start at 1.
    QString cell(int r, int c) { return picker->vfgLabItems->TextMatrix(r, c); }

    // Records message boxes and picker dialogs instead of showing them, so tests can inspect what
    // was told without blocking.
    UiRecorder ui;
    PickerRecorder pickers;
    std::unique_ptr<frmMbXz> picker;
    // What the picker handed over, in order.
    std::vector<ChargeSheet::EnteredCharge> handed;
};

TEST_F(TemplatePickerTest, ListsTheWardsTemplatesAndShowsTheFirstUnticked)
{
    EXPECT_EQ(picker->windowTitle(), u8("费用模板选择"));
    ASSERT_EQ(tree().count(), 3);
    EXPECT_EQ(tree().text(0), u8("静脉输液"));
    EXPECT_EQ(tree().text(2), u8("测试模板"));
    EXPECT_EQ(tree().tag(2), QStringLiteral("90"));
    EXPECT_EQ(picker->shownTempleNo(), QStringLiteral("1"));
    // One header row plus one row per stored item of template 1, which is shown before any click.
    EXPECT_EQ(picker->vfgLabItems->Rows(), 1 + int(storedItems("1").size()));
    for (int r = 1; r < picker->vfgLabItems->Rows(); ++r)
        EXPECT_FALSE(picker->vfgLabItems->isCellTicked(r, 0)) << r;
    // Column 8 holds the class code and column 10 the department code; both are kept hidden while
    // column 0 holds the tick.
    EXPECT_TRUE(picker->vfgLabItems->ColHidden(8));
    EXPECT_TRUE(picker->vfgLabItems->ColHidden(10));
    EXPECT_FALSE(picker->vfgLabItems->ColHidden(0));

    showOurTemplate();
    ASSERT_EQ(picker->vfgLabItems->Rows(), 4);
    EXPECT_EQ(cell(1, 1), u8("治疗"));
    EXPECT_EQ(cell(1, 2), treatName);
    EXPECT_EQ(cell(1, 4), treatCode);
    // 单价 shows the line's total, the amount beside it.
    EXPECT_EQ(Currency::fromString(cell(1, 6)), treatPrice * 2.0);
    EXPECT_EQ(cell(1, 7), QStringLiteral("2"));
    EXPECT_EQ(cell(1, 8), QStringLiteral("E"));
    EXPECT_EQ(cell(1, 9), u8("内科一"));
    EXPECT_EQ(cell(1, 10), QStringLiteral("0301"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(TemplatePickerTest, ImportsTickedItemsBelowTheCurrentRowAtThePatientsFeeRate)
{
    gUser.UserName = QStringLiteral("周敏");
    showOurTemplate();
    // Nothing is ticked after a node click, so the inversion ticks every row.
    picker->CmdSelect_Click();
    const QDateTime before = QDateTime::currentDateTime();
    picker->cmdOK_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    // The item the price list lacks is left out; the others are handed over
    // in template order.
    ASSERT_EQ(handed.size(), 2u);
    const ChargeSheet::EnteredCharge& c = handed[0];
    EXPECT_EQ(c.className, u8("治疗"));
    EXPECT_EQ(c.itemName, treatName);
    EXPECT_EQ(c.itemSpec, treatSpec);
    EXPECT_EQ(c.units, treatUnit);
    EXPECT_EQ(c.price, treatPrice);
    ASSERT_TRUE(c.quantity);
    EXPECT_EQ(c.quantity->toString(), QStringLiteral("2"));
    // 金额 at the patient's rate, 病人费用 at the full price.
    EXPECT_EQ(c.charges, treatPrice * 1.6);
    EXPECT_EQ(c.costs, treatPrice * 2.0);
    EXPECT_EQ(c.performedName, u8("内科一"));
    EXPECT_EQ(c.performedBy, QStringLiteral("0301"));
    EXPECT_EQ(c.orderedName, u8("内科一"));
    EXPECT_EQ(c.orderedBy, QStringLiteral("0301"));
    EXPECT_EQ(c.operatorName, u8("周敏"));
    EXPECT_EQ(c.itemCode, treatCode);
    EXPECT_EQ(c.classCode, QStringLiteral("E"));
    EXPECT_FALSE(c.handPriced);
    // An empty item number marks the charge as unsaved.
    EXPECT_FALSE(c.itemNo);
    const QDateTime at = QDateTime::fromString(c.time, QStringLiteral("yyyy-MM-dd HH:mm"));
    // The time is cut to minutes, so it may sit up to 59 seconds before `before`; the 120-second
    // bound allows for that.
    EXPECT_TRUE(at.isValid() && at.secsTo(before) < 120) << c.time.toStdString();

    // A free item is marked for a price by hand.
    EXPECT_EQ(handed[1].itemName, u8("免费护理指导"));
    EXPECT_TRUE(handed[1].handPriced);
    EXPECT_EQ(handed[1].performedName, QString());
    EXPECT_EQ(handed[1].performedBy, QString());

    // The picker stays open with its ticks; a second press copies again.
    picker->cmdOK_Click();
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[2].itemCode, treatCode);
    EXPECT_EQ(handed[3].itemName, u8("免费护理指导"));
}

TEST_F(TemplatePickerTest, SelectAllInvertsTicksAndNothingTickedImportsNothing)
{
    showOurTemplate();
    picker->cmdOK_Click();
    EXPECT_TRUE(handed.empty());

    picker->show();
    // Ticking row 2 and then inverting leaves rows 1 and 3 ticked and row 2 unticked.
    clickCell(picker->vfgLabItems, 2, PickCol::Tick);
    ASSERT_TRUE(picker->vfgLabItems->isCellTicked(2, 0));
    picker->CmdSelect_Click();
    EXPECT_TRUE(picker->vfgLabItems->isCellTicked(1, 0));
    EXPECT_FALSE(picker->vfgLabItems->isCellTicked(2, 0));
    EXPECT_TRUE(picker->vfgLabItems->isCellTicked(3, 0));
}

// Each button answers its Alt letter wherever the focus is in the window,
// as the buttons of the program's other windows do.
TEST_F(TemplatePickerTest, EachButtonAnswersItsAltLetter)
{
    EXPECT_EQ(picker->CmdSelect->text(), u8("全选(&S)"));
    EXPECT_EQ(picker->cmdOK->text(), u8("计价(&O)"));
    EXPECT_EQ(picker->CmdEnd->text(), u8("关闭(&C)"));
    picker->show();
    QApplication::setActiveWindow(picker.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    showOurTemplate();
    picker->vfgLabItems->setFocus();
    // A button's Alt letter presses it a moment later, as a click.
    const auto altKey = [](Qt::Key letter, QPushButton* button) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), letter, Qt::AltModifier);
        EXPECT_TRUE(clicked.count() > 0 || clicked.wait(5000));
    };

    altKey(Qt::Key_S, picker->CmdSelect);
    for (int r = 1; r < picker->vfgLabItems->Rows(); ++r)
        EXPECT_TRUE(picker->vfgLabItems->isCellTicked(r, 0)) << r;
    altKey(Qt::Key_O, picker->cmdOK);
    // All three rows are ticked, but the item the price list lacks is left out, giving two
    // charges.
    EXPECT_EQ(handed.size(), 2u);
    EXPECT_TRUE(picker->isVisible());
    altKey(Qt::Key_C, picker->CmdEnd);
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(TemplatePickerTest, TemplatesOfTheSameNameAreToldApartByNumber)
{
    // Giving template 90 the name of template 1 checks that the node index, not the name, selects
    // what is shown.
    store->execute(QStringLiteral("update hiscomm.templet_master set name = '静脉输液' where templeno = '90'"));
    picker = std::make_unique<frmMbXz>();
    picker->tvTreeView_NodeClick(2);
    EXPECT_EQ(picker->shownTempleNo(), QStringLiteral("90"));
    EXPECT_EQ(cell(1, 4), treatCode);
}

TEST_F(TemplatePickerTest, ATemplateWithoutItemsShowsNone)
{
    // With no detail rows, only the header row remains and cmdOK hands over nothing.
    store->execute(QStringLiteral("delete from hiscomm.templet_detail where templeno = '90'"));
    showOurTemplate();
    EXPECT_EQ(picker->shownTempleNo(), QStringLiteral("90"));
    EXPECT_EQ(picker->vfgLabItems->Rows(), 1);
    picker->cmdOK_Click();
    EXPECT_TRUE(handed.empty());
}

// A line stored worth more than the program's money holds (its price times
// its amount): the template's items are all listed, that line's total blank,
// and one box names the template, the table and the field; its ticked items
// are still copied at the price list's prices.
TEST_F(TemplatePickerTest, ALineWorthMoreThanTheMoneyHoldsListsTheOthers)
{
    // 899999999999000 × 2 is past what the money type holds, so the line's total cell stays blank
    // and the box quotes the stored price and amount.
    store->execute(QStringLiteral("update hiscomm.templet_detail set price = 899999999999000, amount = 2"
                                  " where templeno = '90' and item_no = 1"));
    showOurTemplate();
    EXPECT_EQ(picker->shownTempleNo(), QStringLiteral("90"));
    ASSERT_EQ(picker->vfgLabItems->Rows(), 4);
    EXPECT_EQ(cell(1, 2), treatName);
    EXPECT_EQ(cell(1, 6), QString());
    EXPECT_EQ(cell(1, 7), QStringLiteral("2"));
    EXPECT_EQ(cell(3, 2), u8("免费护理指导"));
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    const QString told = ui.shown[0].text;
    EXPECT_TRUE(told.startsWith(u8("费用模板90(测试模板)"))) << told.toStdString();
    EXPECT_TRUE(told.contains(u8("hiscomm.templet_detail.price：“899999999999000 × 2”（溢出）"))) << told.toStdString();

    // Import does not reuse the overflowing stored price: the handed price is the price list's.
    ui.clear();
    picker->CmdSelect_Click();
    picker->cmdOK_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join("\n").toStdString();
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed[0].itemCode, treatCode);
    EXPECT_EQ(handed[0].price, treatPrice);
}

TEST_F(TemplatePickerTest, OnlyQuantityDepartmentAndTickCanBeEdited)
{
    showOurTemplate();
    for (int col = 0; col <= 10; ++col) {
        bool cancel = false;
        // Columns 1 to 6 refuse editing; the tick in column 0 and the amount and department from
        // column 7 onward stay open.
        picker->vfgLabItems_BeforeEdit(1, col, cancel);
        EXPECT_EQ(cancel, col >= 1 && col <= 6) << col;
    }
}

TEST_F(TemplatePickerTest, DepartmentIsLookedUpAndClearingItClearsItsCode)
{
    picker->show();
    QApplication::setActiveWindow(picker.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    showOurTemplate();
    FlexGrid* g = picker->vfgLabItems;
    ASSERT_FALSE(g->TextMatrix(1, PickCol::DeptCode).isEmpty());
    // Entering an empty department also empties the hidden department code, so the charge carries
    // no performing department.
    EXPECT_TRUE(enterIntoCell(g, 1, PickCol::Dept, QString()));
    EXPECT_EQ(g->TextMatrix(1, PickCol::DeptCode), QString());

    // The item is copied without a performing department.
    clickCell(g, 1, PickCol::Tick);
    ASSERT_TRUE(g->isCellTicked(1, PickCol::Tick));
    QTest::mouseClick(picker->cmdOK, Qt::LeftButton);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].itemCode, treatCode);
    EXPECT_EQ(handed[0].performedBy, QString());
    EXPECT_EQ(handed[0].performedName, QString());
}

// What the nurse clicks and types into the grid is what 计价 copies: the
// tick she clicks, the quantity she types, the ticks 全选 inverts.
TEST_F(TemplatePickerTest, TheTicksAndQuantitiesTypedAreWhatIsCopied)
{
    picker->show();
    QApplication::setActiveWindow(picker.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    showOurTemplate();
    FlexGrid* g = picker->vfgLabItems;
    clickCell(g, 1, PickCol::Amount);
    // The amount is typed key by key through the grid's editor, as a nurse would type it.
    typeToFocus(QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(cell(1, PickCol::Amount), QStringLiteral("3"));
    clickCell(g, 1, PickCol::Tick);
    ASSERT_TRUE(g->isCellTicked(1, PickCol::Tick));
    QTest::mouseClick(picker->cmdOK, Qt::LeftButton);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].itemCode, treatCode);
    ASSERT_TRUE(handed[0].quantity);
    EXPECT_EQ(handed[0].quantity->toString(), QStringLiteral("3"));
    // Costs follow the typed amount, here price × 3.
    EXPECT_EQ(handed[0].costs, treatPrice * 3.0);

    // 全选 unticks the first item and ticks the others: the one the price
    // list lacks is left out.
    handed.clear();
    // The inversion unticks row 1 and ticks rows 2 and 3; row 2 is the unpriced item, so only row
    // 3 is handed over.
    QTest::mouseClick(picker->CmdSelect, Qt::LeftButton);
    EXPECT_FALSE(g->isCellTicked(1, PickCol::Tick));
    QTest::mouseClick(picker->cmdOK, Qt::LeftButton);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].itemName, u8("免费护理指导"));
}

TEST_F(TemplatePickerTest, FailuresAreReportedAndNothingIsCopied)
{
    showOurTemplate();
    picker->CmdSelect_Click();
    // The price list server cannot be created, so cmdOK shows one critical box under 模板设置 and
    // hands nothing over.
    ServerTestHooks::setNotCreatable(QStringLiteral("Tarvello.PriceLists"), true);
    picker->cmdOK_Click();
    EXPECT_TRUE(oneCriticalBox(ui, u8("模板设置"), u8("CmdOk_Click 不能创建对象Tarvello.PriceLists")));
    EXPECT_TRUE(handed.empty());

    ui.clear();
    // Failing to create the template master during construction leaves the tree empty and reports
    // under 模板选择.
    ServerTestHooks::setNotCreatable(QStringLiteral("Feldspur.TempletMaster"), true);
    frmMbXz other;
    EXPECT_TRUE(oneCriticalBox(ui, u8("模板选择"), u8("LoadLabSheet 不能创建对象 Feldspur.TempletMaster")));
    EXPECT_EQ(other.tvTreeView->count(), 0);
}

TEST_F(TemplatePickerTest, SplitterStopsAtItsLimitsAndTheWindowAtItsMinimumWidth)
{
    // 600 pixels equal 9000 twips, which is 15 twips per pixel.
    picker->resize(600, 400);  // 9000 twips wide
    picker->imgSplitter_MouseDown();
    EXPECT_TRUE(picker->SplitterDragging);
    // A drag far to the left stops with the tree 1500 twips wide.
    picker->imgSplitter_MouseMove(-100000);
    picker->imgSplitter_MouseUp();
    EXPECT_FALSE(picker->SplitterDragging);
    EXPECT_EQ(ChargeTemplateWindow::twips(picker->tvTreeView->width()), 1500);

    picker->imgSplitter_MouseDown();
    picker->imgSplitter_MouseMove(100000);
    picker->imgSplitter_MouseUp();
    // A drag far to the right stops 1500 twips short of the window's width.
    EXPECT_EQ(ChargeTemplateWindow::twips(picker->imgSplitter->x()), 9000 - 1500);

    picker->resize(100, 400);
    // The window refuses to go below 3000 twips, which is 200 pixels, whatever width is asked for.
    EXPECT_EQ(ChargeTemplateWindow::twips(picker->width()), 3000);
}

}  // namespace

namespace {

// Drugs are priced as the pharmacy dispenses them where it holds them.
TEST_F(TemplatePickerTest, DrugsArePricedByTheDispensingPharmacy)
{
    FlexGrid& g = *picker->vfgLabItems;
    // Finds the first drug row, class code A, in template 1, which is the one shown at start.
    int drug = 0;
    for (int r = 1; r < g.Rows() && !drug; ++r)
        if (g.TextMatrix(r, 8) == QStringLiteral("A"))
            drug = r;
    ASSERT_GT(drug, 0) << "the demo's first template holds a drug";
    picker->show();
    clickCell(&g, drug, PickCol::Tick);
    ASSERT_TRUE(g.isCellTicked(drug, PickCol::Tick));
    picker->cmdOK_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_EQ(handed.size(), 1u);

    const QString code = g.TextMatrix(drug, 4);
    const QString itemSize = g.TextMatrix(drug, 3);
    // The expected price is the batch price that the dispensing pharmacy chosen by
    // SpecHandlePerform reports for this drug and size.
    const QString pharmacy = SpecHandlePerform(code, QStringLiteral("A"), QString(), itemSize, QString());
    PhamBrug pham;
    Recordset dispensed = pham.ClinicGetDispensePham(code, itemSize, pharmacy, 1);
    ASSERT_FALSE(dispensed.Eof()) << "the demo's pharmacy holds the drug";
    EXPECT_EQ(handed[0].price, dispensed.Fields("Price").Cur());
    EXPECT_EQ(handed[0].classCode, QStringLiteral("A"));
}

}  // namespace

namespace {

TEST_F(TemplatePickerTest, ShownModallyUntilClosed)
{
    bool modal = false;
    // A zero-delay timer runs only once exec has started its event loop; it records modality and
    // then closes the picker so that exec returns.
    QTimer::singleShot(0, picker.get(), [&] {
        modal = picker->isModal();
        picker->CmdEnd->click();
    });
    picker->exec();
    EXPECT_TRUE(modal);
    EXPECT_FALSE(picker->isVisible());
}

}  // namespace
