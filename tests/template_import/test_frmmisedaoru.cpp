#include "TemplateImportSupport.h"

#include "platform/Keys.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/MessageBoxes.h"
#include "support/ProgramFonts.h"
#include "support/TextShown.h"
#include "support/ShownModally.h"
#include "template_import/windows/frmMiseUpdate.h"
#include "template_import/ImportedOrders.h"
#include "template_import/TickRules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TemplateImport;

// A list of template order lines for the tick rules: "1/1" is order 1's
// main order, "1/2" its first sub-order.
class Ticks
{
public:
    explicit Ticks(std::initializer_list<const char*> keys)
    {
        for (const char* k : keys) {
            const QStringList parts = QString::fromLatin1(k).split(QLatin1Char('/'));
            TemplateList::TemplateLine& line = lines.emplace_back();
            line.orderNo = parts[0].toInt();
            line.subNo = parts[1].toInt();
        }
    }
    // A click on the tick of row `row` (from 1), as the window takes it.
    void toggle(int row)
    {
        const std::vector<bool> ticks = toggledTicks(lines, row - 1);
        ASSERT_EQ(ticks.size(), lines.size());
        for (size_t i = 0; i < ticks.size(); ++i)
            lines[i].ticked = ticks[i];
    }
    QString marks() const
    {
        QString m;
        for (const TemplateList::TemplateLine& line : lines)
            m += line.ticked ? QLatin1Char('x') : QLatin1Char('-');
        return m;
    }

    std::vector<TemplateList::TemplateLine> lines;
};

// Clicks in turn on the rows given, from an unticked list.
TEST(TickRules, ASubOrderIsTickedOnlyWithItsMainOrderAndGoesWithIt)
{
    struct Case {
        const char* what;
        std::vector<int> clicks;
        const char* marks;
    } cases[] = {
        {"a sub-order alone stays unticked", {3}, "------"},
        {"with its main order ticked above it", {2, 3, 4}, "-xxx--"},
        {"unticking the main order unticks its sub-orders, up to the next main order", {1, 2, 3, 4, 5, 2}, "x---x-"},
        {"unticking a sub-order leaves the others", {2, 3, 4, 3}, "-x-x--"},
        {"a sub-order whose main order is not listed", {6}, "------"},
        {"the last row's sub-orders stop at the grid's end", {5}, "----x-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Order 9's main order was imported earlier: only its sub-order is listed.
        Ticks list{"1/1", "2/1", "2/2", "2/3", "3/1", "9/2"};
        for (int row : c.clicks)
            list.toggle(row);
        EXPECT_EQ(list.marks(), QString::fromLatin1(c.marks));
    }
    // A click past the lines changes no tick.
    Ticks list{"1/1", "2/1"};
    list.toggle(3);
    EXPECT_EQ(list.marks(), QStringLiteral("--"));
    // A main order ticked below its sub-order does not count for it.
    Ticks below{"2/2", "2/1"};
    below.toggle(2);
    EXPECT_FALSE(isMainOrderTicked(below.lines, 2, 0));
    EXPECT_TRUE(isMainOrderTicked(below.lines, 2, 1));
}

// The grid's tick column by click and Space: only a click on column 0
// changes a tick, Space acts on the selected row whatever the column.
// The template server cannot be created: the box reads as the window words
// it; the window's procedure goes to the log line, not to the title.
TEST_F(TemplateImportTest, TemplateServerThatCannotBeCreatedIsToldInTheWindowsWords)
{
    ServerTestHooks::setNotCreatable(QStringLiteral("DunmorrowVC.MiseOrdMasterVC"), true);
    ui.clear();
    FrmMiseDaoRu opened;
    opened.openFor(handOver(), &rows, nullptr);
    EXPECT_TRUE(oneCriticalBox(ui, programTitle(), QStringLiteral("不能创建对象DunmorrowVC.MiseOrdMasterVC")))
        << ui.texts().join(u'|').toStdString();
}

TEST_F(TemplateImportTest, ClickOnTheTickColumnAndSpaceTickByTheRules)
{
    choose(QStringLiteral("肺炎常规"));
    ASSERT_EQ(listed().size(), 5);
    clickTick(3);  // 青霉素, a sub-order
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-----"));
    clickTick(2);
    clickTick(3);
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-xx--"));
    window->flxOrderList->setCol(4);
    window->flxOrderList_Click();
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-xx--"));
    window->flxOrderList->setRow(2);
    window->flxOrderList->setRowSel(2);
    window->flxOrderList_KeyDown(vbKeySpace);
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-----"));
    window->flxOrderList_KeyDown(vbKeyA);
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-----"));
    window->cmdSelect_Click();
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("xxxxx"));
    // A ticked row is still its template order, shown from it.
    for (int r = 1; r < window->flxOrderList->Rows(); ++r) {
        EXPECT_GE(window->flxOrderList->sourceRow(r), 0) << r;
        EXPECT_EQ(window->flxOrderList->TextMatrix(r, 0), QStringLiteral("True")) << r;
    }
    // A reload starts from unticked rows.
    window->optTypePermanent->setChecked(true);
    window->optTypePermanent_Click();
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("---"));
}

// The ticks are the orders', wherever the grid shows them: clicks and Space
// on rows the grid has sorted tick and untick the orders those rows show,
// by the rules of the order read, and the import enters those orders.
TEST_F(TemplateImportTest, TicksGoWithTheOrdersTheRowsShowAfterASort)
{
    choose(QStringLiteral("肺炎常规"));
    FlexGrid* g = window->flxOrderList;
    ASSERT_EQ(g->Rows(), 6);
    // By order number, last first: 4/1, 3/1, 2/1, 2/2, 1/1.
    g->setRow(1);
    g->setRowSel(1);
    g->setCol(TemplateList::ColOrderNo);
    g->setColSel(TemplateList::ColOrderNo);
    g->setSort(flexSortNumericDescending);
    QStringList shown;
    for (int r = 1; r < g->Rows(); ++r)
        shown << g->TextMatrix(r, TemplateList::ColOrderNo) + u'/' + g->TextMatrix(r, TemplateList::ColSubNo);
    ASSERT_EQ(shown, QStringList({"4/1", "3/1", "2/1", "2/2", "1/1"}));

    activateWindowOf(g);
    clickCell(g, 4, 0);  // 青霉素, a sub-order whose main order is not ticked
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-----"));
    clickCell(g, 3, 0);  // 氯化钠, its main order
    clickCell(g, 4, 0);
    clickCell(g, 1, 0);  // 胸部正位片, ticked and unticked again
    clickCell(g, 1, 0);
    g->setFocus();
    g->setRow(2);
    g->setRowSel(2);
    pressKey(g, Qt::Key_Space);  // 血常规
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-xxx-"));
    clickCell(g, 3, 0);  // the main order unticked takes its sub-order with it
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("-x---"));
    clickCell(g, 3, 0);
    clickCell(g, 4, 0);

    const int before = lastOrderNo();
    QTest::mouseClick(window->cmdDaoRu, Qt::LeftButton);
    EXPECT_EQ(shownTexts(), QStringList());
    EXPECT_EQ(newOrders(before).size(), 3) << newOrders(before).join(u'\n').toStdString();
    struct Case {
        qint16 orderNo, subNo;
        bool imported;
    } cases[] = {{1, 1, false}, {2, 1, true}, {2, 2, true}, {3, 1, true}, {4, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isOrderImported(QStringLiteral("1"), c.orderNo, c.subNo), c.imported) << c.orderNo << "/" << c.subNo;
}

// The chosen template's orders in order and sub-number order, by type and
// class; sub-orders without type, class, route and frequency.
TEST_F(TemplateImportTest, TheListShowsTheTemplatesOrdersByTypeAndClass)
{
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(window->cmdDaoRu->isEnabled());
    EXPECT_EQ(window->txtDept->text(), Demo::WardName);
    EXPECT_EQ(window->txtEnterDoctor->text(), QStringLiteral("张建国"));
    EXPECT_EQ(window->VisitID, 1);
    choose(QStringLiteral("肺炎常规"));
    EXPECT_TRUE(window->cmdDaoRu->isEnabled());
    EXPECT_EQ(window->templateNo(), QStringLiteral("1"));
    EXPECT_EQ(listed(), QStringList({QStringLiteral("False|0|护理|二级护理|||qd|1|1"),
                                     QStringLiteral("False|0|药品|0.9%氯化钠注射液 250ml|250ml|静脉滴注|bid|2|1"),
                                     QStringLiteral("False|||青霉素 160万U|160万U|||2|2"),
                                     QStringLiteral("False|1|化验|血常规|||st|3|1"),
                                     QStringLiteral("False|1|检查|胸部正位片|||st|4|1")}));
    struct Case {
        std::optional<int> type;
        const char* cls;
        std::vector<int> orderNos;
    } cases[] = {
        {std::nullopt, "全部", {1, 2, 2}},
        {1, "全部", {3, 4}},
        {2, "药品", {2, 2}},
        {1, "药品", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        window->CmbClass->setCurrentIndex(window->CmbClass->findText(QString::fromUtf8(c.cls)));
        window->optTypePermanent1_Click(c.type);
        std::vector<int> orderNos;
        for (int r = 1; r < window->flxOrderList->Rows(); ++r)
            orderNos.push_back(window->flxOrderList->TextMatrix(r, TemplateList::ColOrderNo).toInt());
        EXPECT_EQ(orderNos, c.orderNos);
    }
}

// The record lives with one template: its orders are left out of the list
// while it holds them; another template, or closing, empties it.
TEST_F(TemplateImportTest, TheRecordKeepsImportedOrdersOutUntilAnotherTemplateOrTheWindowCloses)
{
    EXPECT_FALSE(isOrderImported(QStringLiteral("1"), 1, 1));
    EXPECT_FALSE(isImportedOrderNo(1, 1));
    choose(QStringLiteral("肺炎常规"));
    clickTick(2);
    clickTick(3);
    window->cmdDaoRu_Click();
    EXPECT_TRUE(isOrderImported(QStringLiteral(" 1 "), 2, 1));
    EXPECT_FALSE(isOrderImported(QStringLiteral("12"), 2, 1));
    EXPECT_TRUE(isImportedOrderNo(2, 2));
    EXPECT_FALSE(isImportedOrderNo(2, 3));
    EXPECT_EQ(listed().size(), 3);

    // The same template chosen again keeps the record; another empties it.
    choose(QStringLiteral("肺炎常规"));
    EXPECT_TRUE(gHasImportedOrders);
    choose(QStringLiteral("术后常规"));
    EXPECT_FALSE(gHasImportedOrders);
    choose(QStringLiteral("肺炎常规"));
    EXPECT_EQ(listed().size(), 5);

    clickTick(1);
    window->cmdDaoRu_Click();
    EXPECT_TRUE(gHasImportedOrders);
    window->show();
    window->cmdExit_Click();
    EXPECT_FALSE(gHasImportedOrders);
    ASSERT_EQ(gImportedOrders.size(), 1u);
    EXPECT_FALSE(gImportedOrders[0].NewOrderNo.isValid());
    // Opened again: nothing chosen, then the same template lists it all.
    window->openFor(handOver(), &rows, nullptr);
    EXPECT_TRUE(listed().isEmpty());
    choose(QStringLiteral("肺炎常规"));
    EXPECT_EQ(listed().size(), 5);
}

// The nurse sees what she imports with: the start time's date and time and
// the ward's whole name, in the faces the program draws with and at the size
// the window opens with (a desktop of larger text too).
TEST_F(TemplateImportTest, TheStartTimeAndTheWardShowWhole)
{
    for (const int pointSize : {0, 14}) {
        SCOPED_TRACE(pointSize);
        const ProgramFonts fonts(pointSize);
        FrmMiseDaoRu shown;
        shown.openFor(handOver(), &rows, nullptr);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        EXPECT_EQ(shown.txtDept->text(), gSysParam.Ward_Name);
        EXPECT_TRUE(QDateTime::fromString(shown.mskStartTime->text(), QStringLiteral("yyyy-MM-dd HH:mm")).isValid());
        for (QLineEdit* box : {shown.mskStartTime, shown.txtDept})
            EXPECT_TRUE(boxShowsWholeText(box));
    }
}

// The ordering doctor by input code: one doctor is taken, none empties the
// box and keeps the focus; leaving the box unchanged looks nothing up.
TEST_F(TemplateImportTest, TheOrderingDoctorIsLookedUpByInputCode)
{
    struct Case {
        const char* typed;
        const char* doctor;
        bool cancel;
    } cases[] = {
        {"LM", "李明", false},
        {"XYZ", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool left = typeAndLeave(window->txtEnterDoctor, QString::fromUtf8(c.typed));
        EXPECT_EQ(window->txtEnterDoctor->text(), QString::fromUtf8(c.doctor));
        EXPECT_EQ(left, !c.cancel);
    }
    // The doctor the window holds, left as he is: nothing looked up.
    window->txtEnterDoctor->setText(QStringLiteral("张建国"));
    QTest::mouseClick(window->txtEnterDoctor, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), window->txtEnterDoctor);
    ServerTestHooks::setNotCreatable(QStringLiteral("Tarvello.StaffS"), true);
    pressKey(window->txtEnterDoctor, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), window->txtEnterDoctor);
    EXPECT_EQ(window->txtEnterDoctor->text(), QStringLiteral("张建国"));
    EXPECT_TRUE(pickers.shown.empty());
}

// Ctrl+F goes to the grid; a letter in the class list picks its class and
// lists it.
TEST_F(TemplateImportTest, KeysOfTheWindow)
{
    window->show();
    choose(QStringLiteral("肺炎常规"));
    window->CmbClass->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != window->CmbClass)
        GTEST_SKIP() << "the platform gives the window no focus";
    pressKey(window->CmbClass, Qt::Key_2);  // 药品, the first class after 全部
    EXPECT_EQ(window->CmbClass->currentText(), QStringLiteral("药品"));
    EXPECT_EQ(listed().size(), 2);
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, QStringLiteral("\x06"));
    QApplication::sendEvent(window->CmbClass, &ctrlF);
    EXPECT_EQ(QApplication::focusWidget(), window->flxOrderList);
    // Space on the grid ticks the selected row, once.
    window->flxOrderList->setRow(1);
    window->flxOrderList->setRowSel(1);
    pressKey(window->flxOrderList, Qt::Key_Space);
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("x-"));
}

// A double click opens the order in the import editor, shown modally over
// the window for the window's patient, start time and doctor; saved there,
// it is entered, handed to the order list, recorded, and leaves the list.
TEST_F(TemplateImportTest, ADoubleClickOpensTheOrderInTheImportEditor)
{
    choose(QStringLiteral("肺炎常规"));
    typeIntoBox(window->mskStartTime, QStringLiteral("2024-03-05 11:30"));
    window->flxOrderList->setRow(1);
    window->flxOrderList->setRowSel(1);
    const int before = lastOrderNo();
    QString shownText, shownStart;
    ShownModally<frmMiseUpdate> shown([&](frmMiseUpdate* editor) {
        shownText = editor->txtOrder->text();
        shownStart = editor->mskStartTime->text();
        editor->cbEdit_Click();
        editor->cbSave_Click();
    });
    window->flxOrderList_DblClick();

    ASSERT_TRUE(shown.shown);
    EXPECT_TRUE(shown.wasModal);
    EXPECT_EQ(shown.owner, window.get());
    EXPECT_EQ(shownText, QStringLiteral("二级护理"));
    EXPECT_TRUE(shownStart.startsWith(QStringLiteral("2024-03-05 11:30"))) << shownStart.toStdString();
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(before + 1)}));
    ASSERT_EQ(rows.added.size(), 1u) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    EXPECT_EQ(rows.added[0].orderNo, before + 1);
    EXPECT_TRUE(isOrderImported(QStringLiteral("1"), 1, 1));
    EXPECT_EQ(listed().size(), 4);
}

// What the double click refuses before it opens anything.
TEST_F(TemplateImportTest, ADoubleClickNeedsADoctorAStartTimeAndAStoredOrder)
{
    choose(QStringLiteral("肺炎常规"));
    struct Case {
        const char* what;
        int row;
        const char* doctor;
        const char* start;
        const char* box;  // "": none
    } cases[] = {
        {"the header row", 0, "张建国", "2024-03-05 11:30", ""},
        {"no doctor", 1, " ", "2024-03-05 11:30", "下医嘱医生不对"},
        {"no valid start time", 1, "张建国", "2024-13-40 10:00", "开始时间(YYYY-MM-DD HH:MM:SS)不正确"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        window->flxOrderList->setRow(c.row);
        window->flxOrderList->setRowSel(c.row);
        // Set, not typed: the box's own lookup would keep a nurse in a
        // blanked doctor box, and it is the double click's check asked here.
        window->txtEnterDoctor->setText(QString::fromUtf8(c.doctor));
        window->mskStartTime->setText(QString::fromUtf8(c.start));
        ShownModally<frmMiseUpdate> shown;
        window->flxOrderList_DblClick();
        EXPECT_FALSE(shown.shown);
        EXPECT_EQ(shownTexts(), *c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList());
    }
    // A template order deleted meanwhile opens nothing and says nothing.
    ui.clear();
    window->txtEnterDoctor->setText(QStringLiteral("张建国"));
    window->mskStartTime->setText(QStringLiteral("2024-03-05 11:30"));
    window->flxOrderList->setRow(1);
    window->flxOrderList->setRowSel(1);
    store->execute(QStringLiteral("delete from ordadm.miseOrders where MisOrdTempNo = '1' and order_no = 1"));
    ShownModally<frmMiseUpdate> shown;
    window->flxOrderList_DblClick();
    EXPECT_FALSE(shown.shown);
    EXPECT_TRUE(ui.shown.empty());
}

// Without a ward the window offers no template and cannot import.
TEST_F(TemplateImportTest, WithoutAWardNoTemplateIsOffered)
{
    gSysParam.Ward_Code = QStringLiteral("  ");
    window = std::make_unique<FrmMiseDaoRu>();
    window->openFor(handOver(), &rows, nullptr);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("你的护理单元不对,请查一下你的系统设置"));
    EXPECT_EQ(window->comMBMC->count(), 0);
    EXPECT_FALSE(window->cmdDaoRu->isEnabled());
}

}  // namespace

// An order number the list cannot hold (16 bits) stops the list there: the
// orders before it stay listed, one empty row stands for each order from it
// on, and the failure is told.
TEST_F(ImportCasesTest, AnOrderNumberPastSixteenBitsStopsTheListThere)
{
    addOrder(1, 1, 1, 1);
    addOrder(2, 1, 1, 1);
    addOrder(40000, 1, 1, 1);
    addOrder(40001, 1, 1, 1);
    reopen();
    const QStringList rows = listed();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|1|1")));
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("|2|1")));
    EXPECT_EQ(rows[2], QStringLiteral("||||||||"));
    EXPECT_EQ(rows[3], QStringLiteral("||||||||"));
    EXPECT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts().value(0).contains(QStringLiteral("40000"))) << shownTexts().join(u'\n').toStdString();
}

// The orders listed before such a number are ticked and imported as any;
// the empty rows after them stand for no order and take no tick.
TEST_F(ImportCasesTest, TheOrdersListedBeforeANumberPastSixteenBitsAreImported)
{
    addOrder(1, 1, 1, 1);
    addOrder(2, 1, 1, 1);
    addOrder(40000, 1, 1, 1);
    reopen();
    ASSERT_EQ(listed().size(), 3);
    ui.clear();
    window->show();
    QTest::mouseClick(window->cmdSelect, Qt::LeftButton);
    EXPECT_EQ(ticks().join(QString()), QStringLiteral("xx-"));
    QTest::mouseClick(window->cmdDaoRu, Qt::LeftButton);
    // No row refused: the one box is the list's, read again after the run.
    EXPECT_EQ(shownTexts(), QStringList(QStringLiteral("医嘱号超出范围(40000)")));
    EXPECT_TRUE(isOrderImported(QStringLiteral("99"), 1, 1));
    EXPECT_TRUE(isOrderImported(QStringLiteral("99"), 2, 1));
    EXPECT_EQ(rows.added.size(), 2u);
}
