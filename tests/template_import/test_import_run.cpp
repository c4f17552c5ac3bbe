#include "TemplateImportSupport.h"

#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/FailingConnection.h"
#include "template_import/ImportRun.h"
#include "template_import/ImportedOrders.h"
#include "core/TextHelpers.h"
#include "platform/VbValue.h"

#include <QPushButton>
#include <QTest>
#include <QRadioButton>

#include <gtest/gtest.h>

// Failure messages show the texts themselves.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using namespace TemplateImport;

const QString Nursing = QStringLiteral("二级护理");
const QString Saline = QStringLiteral("0.9%氯化钠注射液 250ml");
const QString BloodCount = QStringLiteral("血常规");

QString line(int row, const QString& text, const char* reason)
{
    return rowMessage(row, text, QString::fromUtf8(reason));
}

// Template 1 imported whole: each order entered under its own number, the
// sub-order under its main order's, handed to the list by its numbers, and
// recorded; the list then offers nothing more.
TEST_F(TemplateImportTest, ImportingATemplateEntersItsOrdersWithTheirMainAndSubNumbers)
{
    choose(QStringLiteral("肺炎常规"));
    typeIntoBox(window->mskStartTime, QStringLiteral("2024-03-05 11:30"));
    FlexGrid orderList;
    orderList.setRows(9);
    window->openFor(handOver(), &rows, &orderList);
    choose(QStringLiteral("肺炎常规"));
    typeIntoBox(window->mskStartTime, QStringLiteral("2024-03-05 11:30"));
    const int before = lastOrderNo();

    window->cmdSelect_Click();
    window->cmdDaoRu_Click();

    const int n = before;
    EXPECT_EQ(newOrders(before),
              QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(n + 1),
                           QStringLiteral("%1|1|药品|0.9%氯化钠注射液 250ml|0|3").arg(n + 2),
                           QStringLiteral("%1|2|药品|青霉素 160万U|0|1").arg(n + 2),
                           QStringLiteral("%1|1|化验|血常规|1|1").arg(n + 3),
                           QStringLiteral("%1|1|检查|胸部正位片|1|1").arg(n + 4)}));
    // What the order server was handed: the box's start time and doctor, the
    // patient's department as the ordering one.
    Recordset stored = store->execute(
        QStringLiteral("select start_time, enter_date_time, doctor, ordered_by, performed_by, order_status"
                       " from ordadm.orders where patient_id = 'P0001' and visit_id = 1 and order_no = ?"
                       " and order_sub_no = 1"),
        {n + 2});
    EXPECT_EQ(stored.Fields("start_time").Date(), QDateTime(QDate(2024, 3, 5), QTime(11, 30)));
    EXPECT_EQ(stored.Fields("enter_date_time").Date(), QDateTime(QDate(2024, 3, 5), QTime(11, 30)));
    EXPECT_EQ(stored.Fields("doctor").Text(), QStringLiteral("张建国"));
    EXPECT_EQ(stored.Fields("ordered_by").Text(), Demo::Dept1);
    EXPECT_EQ(stored.Fields("order_status").Lng(), 1);

    ASSERT_EQ(rows.added.size(), 5u);
    const std::pair<int, int> handed[] = {{n + 1, 1}, {n + 2, 1}, {n + 2, 2}, {n + 3, 1}, {n + 4, 1}};
    for (size_t i = 0; i < rows.added.size(); ++i) {
        EXPECT_EQ(rows.added[i].patientId, QStringLiteral("P0001"));
        EXPECT_EQ(rows.added[i].visitId, 1);
        EXPECT_EQ(std::make_pair(int(rows.added[i].orderNo), int(rows.added[i].subNo)), handed[i]) << i;
    }
    // The last order entered is the order list's current row.
    EXPECT_EQ(orderList.Row(), 5);
    EXPECT_EQ(orderList.RowSel(), 5);

    ASSERT_TRUE(gHasImportedOrders);
    QStringList record;
    for (const ImportedOrder& e : gImportedOrders)
        record << QStringList{e.TemplateNo.toString(), e.TemplateOrderNo.toString(), e.TemplateSubNo.toString(),
                              e.NewOrderNo.toString(), e.NewSubNo.toString()}
                      .join(QLatin1Char('/'));
    EXPECT_EQ(record, QStringList({QStringLiteral("1/1/1/%1/1").arg(n + 1), QStringLiteral("1/2/1/%1/1").arg(n + 2),
                                   QStringLiteral("1/2/2/%1/2").arg(n + 2), QStringLiteral("1/3/1/%1/1").arg(n + 3),
                                   QStringLiteral("1/4/1/%1/1").arg(n + 4)}));
    qint16 mainNo = 0;
    EXPECT_TRUE(GetImportedOrderNo(2, mainNo));
    EXPECT_EQ(mainNo, n + 2);

    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(ui.shown.empty()) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    EXPECT_TRUE(window->CmdUpdate->isEnabled());
}

// Every template of the demo ward, all its orders ticked and imported for
// the demo's patient, enters them all without a question or a refusal: the
// demo's own templates pass the import's own checks.
TEST_F(TemplateImportTest, EveryDemoTemplateImportsWhole)
{
    const int templates = scalar(QStringLiteral("select count(*) from ordadm.mise_ord_master where ward_code = ?"),
                                 {Demo::WardCode})
                              .toInt();
    ASSERT_GT(templates, 0);
    ASSERT_EQ(window->comMBMC->count(), templates);
    window->show();
    for (int i = 0; i < templates; ++i) {
        const QString name = window->comMBMC->itemText(i);
        SCOPED_TRACE(name.toStdString());
        ui.clear();
        choose(name);
        typeIntoBox(window->mskStartTime, QStringLiteral("2024-03-05 11:30"));
        const int orders = window->flxOrderList->Rows() - 1;
        ASSERT_GT(orders, 0);
        const int before = lastOrderNo();
        QTest::mouseClick(window->cmdSelect, Qt::LeftButton);
        QTest::mouseClick(window->cmdDaoRu, Qt::LeftButton);
        EXPECT_TRUE(ui.shown.empty()) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
        EXPECT_EQ(newOrders(before).size(), orders);
        EXPECT_TRUE(listed().isEmpty()) << listed().join(QLatin1Char(0x0a)).toStdString();
    }
}

// Pressing the import again, on the rows it was given or on a list that
// still shows them, enters nothing twice.
TEST_F(TemplateImportTest, ASecondRunOfTheSameRowsEntersNothing)
{
    choose(QStringLiteral("肺炎常规"));
    const std::vector<TemplateList::TemplateLine> all = allRowsTicked();
    const RunContext c = templateOneContext();
    const int before = lastOrderNo();

    const RunResult first = runImport(c, all, {}, [](const EnteredOrder&) { return true; });
    EXPECT_EQ(first.entered.size(), 5u);
    const QStringList entered = newOrders(before);
    const RunResult second = runImport(c, all, {}, [](const EnteredOrder&) { return true; });
    EXPECT_TRUE(second.entered.empty());
    EXPECT_TRUE(second.messages.isEmpty());
    EXPECT_EQ(newOrders(before), entered);

    // The window's list left the imported orders out; ticking what is left
    // and pressing again enters nothing either.
    window->optTypeAll_Click();
    window->cmdSelect_Click();
    window->cmdDaoRu_Click();
    EXPECT_EQ(newOrders(before), entered);
}

// What the store holds as imported for the visit (a run cut short, the
// window closed and opened again) is asked about before it is entered again:
// No, the default, enters only the rest, the sub-order under the order its
// main order became before; Yes enters them all again.
TEST_F(TemplateImportTest, OrdersImportedBeforeForTheVisitAreAskedAboutBeforeTheyAreEnteredAgain)
{
    struct Case {
        const char* what;
        std::optional<int> answer;  // none: the box's default button
        int newNumbers;             // order numbers the second import gives
        bool subOrderUnderTheFirst; // the sub-order went under the first run's main order
    } cases[] = {{"default", std::nullopt, 2, true}, {"No", vbNo, 2, true}, {"Yes", vbYes, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->execute(QStringLiteral("delete from ordadm.template_imports"), {});
        const int n = lastOrderNo();
        // The first run stopped after the first two orders (the main order
        // of the infusion, without its sub-order); the program ended.
        window->openFor(handOver(), &rows, nullptr);
        choose(QStringLiteral("肺炎常规"));
        window->show();
        clickTick(1);
        clickTick(2);
        window->flxOrderList->setTextMatrix(3, 0, QStringLiteral("False"));
        QTest::mouseClick(window->cmdDaoRu, Qt::LeftButton);
        ASSERT_EQ(lastOrderNo(), n + 2);
        const int salineNo = n + 2;
        window->close();
        resetImportedOrders();  // what a program ended part-way leaves
        ui.clear();

        window->openFor(handOver(), &rows, nullptr);
        choose(QStringLiteral("肺炎常规"));
        window->show();
        ASSERT_EQ(listed().size(), 5);  // the list itself offers all again
        QTest::mouseClick(window->cmdSelect, Qt::LeftButton);
        if (c.answer)
            ui.queueAnswer(*c.answer);
        QTest::mouseClick(window->cmdDaoRu, Qt::LeftButton);

        ASSERT_EQ(ui.shown.size(), 1u) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
        // Each row's own time: the two may fall either side of a minute.
        const auto when = [&](int orderNo) {
            return scalar(QStringLiteral("select import_time from ordadm.template_imports where new_order_no = ?"),
                          {orderNo})
                .toDateTime()
                .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        };
        EXPECT_EQ(ui.shown[0].text,
                  QStringLiteral("以下医嘱已为该病人本次住院导入过：\r\n"
                                 "第1行(二级护理)：%1导入为医嘱%2\r\n"
                                 "第2行(0.9%氯化钠注射液 250ml)：%3导入为医嘱%4\r\n"
                                 "再次导入将重复下达这些医嘱。是否再次导入？")
                      .arg(when(n + 1))
                      .arg(n + 1)
                      .arg(when(salineNo))
                      .arg(salineNo));
        EXPECT_EQ(ui.shown[0].icon, vbQuestion);
        EXPECT_EQ(ui.shown[0].defaultButton, vbDefaultButton2);
        EXPECT_EQ(lastOrderNo(), n + 2 + c.newNumbers);
        const int subOrders = scalar(QStringLiteral("select count(*) from ordadm.orders where patient_id = 'P0001'"
                                                    " and visit_id = 1 and order_no = ? and order_sub_no = 2"),
                                     {salineNo})
                                  .toInt();
        // Not entered again: the sub-order goes under the order its main
        // order became in the first run, and nothing is listed any more.
        EXPECT_EQ(subOrders, c.subOrderUnderTheFirst ? 1 : 0);
        EXPECT_TRUE(listed().isEmpty());
        window->close();
        resetImportedOrders();  // what a program ended part-way leaves
    }
}

// A store whose record of imports still names orders deleted since (one
// whose number is free, one whose number the next import takes) imports the
// template without a question or a failure, and then holds what the import
// entered.
TEST_F(TemplateImportTest, ImportsRecordedForOrdersDeletedSinceNeitherAskNorBlock)
{
    const int n = lastOrderNo();
    for (const auto& [templateOrder, newNo] : {std::pair{1, n + 1}, std::pair{2, n + 40}})
        store->execute(QStringLiteral("insert into ordadm.template_imports (patient_id, visit_id, new_order_no,"
                                      " new_order_sub_no, MisOrdTempNo, order_no, order_sub_no, import_time)"
                                      " values ('P0001', 1, ?, 1, '1', ?, 1, '2024-03-01 09:00:00')"),
                       {newNo, templateOrder});
    choose(QStringLiteral("肺炎常规"));
    window->show();
    QTest::mouseClick(window->cmdSelect, Qt::LeftButton);
    QTest::mouseClick(window->cmdDaoRu, Qt::LeftButton);

    EXPECT_TRUE(ui.shown.empty()) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    EXPECT_EQ(lastOrderNo(), n + 4);
    QStringList past;
    for (const PastImport& p : pastImports(QStringLiteral("P0001"), 1, QStringLiteral("1")))
        past << QStringLiteral("%1/%2>%3/%4").arg(p.templateOrderNo).arg(p.templateSubNo).arg(p.orderNo).arg(p.subNo);
    EXPECT_EQ(past, QStringList({QStringLiteral("1/1>%1/1").arg(n + 1), QStringLiteral("2/1>%1/1").arg(n + 2),
                                 QStringLiteral("2/2>%1/2").arg(n + 2), QStringLiteral("3/1>%1/1").arg(n + 3),
                                 QStringLiteral("4/1>%1/1").arg(n + 4)}));
}

// A template order imported for the visit after the nurse was shown what
// was imported (another workstation, at the same time) is not entered, and
// the row says what happened, not who did it.
TEST_F(TemplateImportTest, AnOrderImportedMeanwhileIsNotEnteredAndTheRowSaysWhen)
{
    choose(QStringLiteral("肺炎常规"));
    const std::vector<TemplateList::TemplateLine> all = allRowsTicked();
    clickTick(2);
    clickTick(3);
    window->cmdDaoRu_Click();
    const int before = lastOrderNo();
    ASSERT_TRUE(ui.shown.empty());

    resetImportedOrders();  // the other workstation's own record is its own
    const RunResult result = runImport(templateOneContext(), all, {}, [](const EnteredOrder&) { return true; });

    const QString when = scalar(QStringLiteral("select import_time from ordadm.template_imports where new_order_no = ?"
                                               " and new_order_sub_no = 1"),
                                {before})
                             .toDateTime()
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(result.messages,
              rowMessage(2, Saline, QStringLiteral("这条模板医嘱刚于%1为该病人导入为医嘱%2，未再次导入。").arg(when).arg(before))
                  + QStringLiteral("第3行：子医嘱的主医嘱还没导入。\r\n"));
    EXPECT_FALSE(result.messages.contains(QStringLiteral("工作站")));
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(before + 1),
                                              QStringLiteral("%1|1|化验|血常规|1|1").arg(before + 2),
                                              QStringLiteral("%1|1|检查|胸部正位片|1|1").arg(before + 3)}));
}

// Every row goes through its checks in their fixed order; a refused row
// adds its message and the run goes on; the messages come together, in row
// order, in one box; the rows that passed are entered.
TEST_F(ImportCasesTest, RowChecksCollectTheirMessagesInOneBoxAndThePassingRowsAreEntered)
{
    addOrder(1, 1, 1, 1);                                                          // passes
    addOrder(2, 1, 1, 1, {{"performed_by", QString()}});                           // no department
    addOrder(3, 1, 3, 1, {{"performed_by", QString()}, {"order_class", QString()}});  // the first check wins
    addOrder(4, 1, 2, 1, {{"administration", QString()}});                         // drug without route
    addOrder(5, 1, 1, 1, {{"frequency", QString()}});                              // long-term without frequency
    addOrder(6, 1, 4, 1, {{"repeat_indicator", 0}, {"frequency", QString()}});     // an examination needs none
    addOrder(7, 1, 1, 1, {{"freq_counter", 0}});
    addOrder(8, 1, 1, 1, {{"billing_attr", 0}});                                   // refused by the server
    addOrder(9, 1, 1, 1, {{"billing_attr", 2}});                                   // 自带药 on nursing
    addOrder(10, 1, 3, 1, {}, false);                                              // billed, no lines
    addOrder(11, 1, 1, 1);
    setLine(11, 1, "item_spec", QString());
    addOrder(12, 1, 1, 1, {{"duration", QVariant()}});                             // no duration given
    addOrder(13, 1, 2, 1);
    addOrder(13, 2, 2, 2);                                                         // main order not ticked
    addOrder(14, 1, 2, 1, {{"administration", QString()}});
    addOrder(14, 2, 2, 2);                                                         // main order not imported
    addOrder(15, 1, 1, 1, {{"order_text", QStringLiteral("不收费的护理")}, {"billing_attr", 3}});  // passes
    reopen();
    ASSERT_EQ(window->flxOrderList->Rows(), 18);
    window->cmdSelect_Click();
    window->flxOrderList->setTextMatrix(13, 0, QStringLiteral("False"));
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    ASSERT_EQ(ui.shown.size(), 1u) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    EXPECT_EQ(ui.shown[0].text,
              line(2, Nursing, "执行科室不对。") + line(3, BloodCount, "执行科室不对。")
                  + line(4, Saline, "药品的给药途径不正确。") + line(5, Nursing, "执行频率不正确。")
                  + line(7, Nursing, "系统执行频率字典出现问题，请确定后，重新输入执行频率解决。")
                  + line(8, Nursing, "在Quillan.OrdersRule中，由于计价属性只能是1、2或3")
                  + line(9, Nursing, "非药品的计价属性不能为自带药!")
                  + line(10, BloodCount, "计价方式为正常计价,而对应计价项目为空!")
                  + line(11, Nursing, "行计价项目中规格为空")
                  + line(12, Nursing, "模板医嘱的持续时间没有值。")
                  + QStringLiteral("第14行：子医嘱的主医嘱没有选定。\r\n")
                  + line(15, Saline, "药品的给药途径不正确。")
                  + QStringLiteral("第16行：子医嘱的主医嘱还没导入。\r\n"));
    EXPECT_EQ(ui.shown[0].icon, vbInformation);
    const int n = before;
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(n + 1),
                                              QStringLiteral("%1|1|检查|胸部正位片|0|1").arg(n + 2),
                                              QStringLiteral("%1|1|护理|不收费的护理|0|0").arg(n + 3)}));
    // The list offers again what was not entered, all types and classes.
    EXPECT_EQ(window->flxOrderList->Rows(), 18 - 3);
    EXPECT_EQ(window->CmbClass->currentIndex(), -1);
    EXPECT_TRUE(window->optTypeAll->isChecked());
}

// A charge line the template stores without a quantity or a price is the
// row's message, never a line billed at a quantity of 0 or at a made-up
// price; the rows after it are entered.
TEST_F(ImportCasesTest, AChargeLineWithoutQuantityOrPriceIsToldAndNotEntered)
{
    addOrder(1, 1, 1, 1);
    setLine(1, 1, "amount", QVariant());
    addOrder(2, 1, 1, 1);
    setLine(2, 1, "price", QVariant());
    addOrder(3, 1, 2, 1);
    setLine(3, 1, "amount", QVariant());
    addOrder(4, 1, 2, 1);
    setLine(4, 1, "price", QVariant());
    addOrder(5, 1, 1, 1);
    reopen();
    window->cmdSelect_Click();
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, line(1, Nursing, "行计价项目中数量为空") + line(2, Nursing, "计价项目的单价没有值。")
                                    + line(3, Saline, "行计价项目中数量为空")
                                    + line(4, Saline, "计价项目的单价没有值。"));
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(before + 1)}));
}

// A drug order without a dose above 0 is refused as the import editor
// refuses it; an order of another class goes without one.
TEST_F(ImportCasesTest, ADrugOrderWithoutADoseAboveZeroIsRefused)
{
    addOrder(1, 1, 2, 1, {{"dosage", QVariant()}});
    addOrder(2, 1, 2, 1, {{"dosage", 0}});
    addOrder(3, 1, 2, 1, {{"dosage", -250}});
    addOrder(4, 1, 1, 1, {{"dosage", QVariant()}, {"dose_per_unit", QVariant()}});  // nursing
    reopen();
    window->cmdSelect_Click();
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, line(1, Saline, "药品剂量不正确。") + line(2, Saline, "药品剂量不正确。")
                                    + line(3, Saline, "药品剂量不正确。"));
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(before + 1)}));
}

// A drug that may not be split leaves the pharmacy in whole packages (30
// bottles of saline): a temporary order of another amount is refused, a
// long-term one must not be billed.
TEST_F(ImportCasesTest, ADrugThatMayNotBeSplitIsDispensedInWholePackages)
{
    store->execute(QStringLiteral("update phamstorenew.pham_stock_table set undivide = 'true'"
                                  " where pham_code = 'Y0003' and pham_spec = '250ml'"));
    addOrder(1, 1, 2, 1, {{"repeat_indicator", 1}});
    addOrder(2, 1, 2, 1, {{"repeat_indicator", 1}});
    addOrder(3, 1, 2, 1);
    for (const auto& [no, amount] : {std::pair{1, 2}, std::pair{2, 30}, std::pair{3, 30}})
        store->execute(QStringLiteral("update ordadm.mise_order_costs set amount = ? where MisOrdTempNo = '99'"
                                      " and order_no = ? and item_code = 'Y0003'"),
                       {amount, no});
    reopen();
    window->cmdSelect_Click();
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("第1行药品［0.9%氯化钠注射液 250ml］剂量不为整包装!\r\n")
                                    + line(3, Saline, "不可拆分长期的计价属性应为不计价！"));
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|药品|0.9%氯化钠注射液 250ml|1|3").arg(before + 1)}));
}

// The charge lines of an imported order are priced as the order editor
// prices them: the drug at the pharmacy's price now (2.80, not the
// template's 3.00), the infusion at the list's price now.
TEST_F(ImportCasesTest, ImportedChargeLinesArePricedAsTheOrderEditorPricesThem)
{
    addOrder(1, 1, 2, 1, {{"repeat_indicator", 1}});
    addOrder(2, 1, 2, 1);
    store->execute(QStringLiteral("update ordadm.mise_order_costs set price = 3 where MisOrdTempNo = '99'"
                                  " and item_code = 'Y0003'"));
    store->execute(QStringLiteral("update ordadm.mise_order_costs set price = 99 where MisOrdTempNo = '99'"
                                  " and item_code = 'E0001'"));
    const double infusion =
        CDbl(scalar(QStringLiteral("select price from hiscomm.price_list where item_code = 'E0001'")));
    reopen();
    window->cmdSelect_Click();
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    ASSERT_TRUE(ui.shown.empty()) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    for (int no : {before + 1, before + 2}) {
        SCOPED_TRACE(no);
        const auto price = [&](const char* item) {
            return CDbl(scalar(QStringLiteral("select price from ordadm.order_costs where patient_id = 'P0001'"
                                              " and visit_id = 1 and order_no = ? and item_code = ?"),
                               {no, QString::fromLatin1(item)}));
        };
        EXPECT_DOUBLE_EQ(price("Y0003"), 2.8);
        EXPECT_DOUBLE_EQ(price("E0001"), infusion);
    }
}

// An imported drug order is stored as the template gives it, column by
// column: its dose (250) apart from its dose per unit (500), the frequency,
// schedule, note, duration and departments each in its own column, the
// import's start time and doctor. Each charge line is priced by its own
// item: the order's drug at the pharmacy's price now (2.80), another drug's
// line at its own price (3.00), never the order's drug's.
TEST_F(ImportCasesTest, AnImportedDrugOrderIsStoredColumnByColumnAsTheTemplateGivesIt)
{
    addOrder(1, 1, 2, 1, salineOwnValues());
    store->execute(QStringLiteral("insert into ordadm.mise_order_costs values ('99', 1, 1, 4, 'A', 'Y0004',"
                                  " '5%葡萄糖注射液', '250ml', '瓶', 1, 3, '0')"));
    reopen();
    typeIntoBox(window->mskStartTime, QStringLiteral("2024-03-05 11:30"));
    window->cmdSelect_Click();
    const int no = lastOrderNo() + 1;

    window->cmdDaoRu_Click();

    ASSERT_TRUE(ui.shown.empty()) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    const auto rows = [&](const QString& sql) { return storedColumns(*store, sql, {no}); };
    EXPECT_EQ(rows(QStringLiteral("select * from ordadm.orders where patient_id = 'P0001' and visit_id = 1"
                                  " and order_no = ? and order_sub_no = 1")),
              salineStored(no, QStringLiteral("2024-03-05 11:30"), QStringLiteral("张建国"),
                           scalar(QStringLiteral("select performed_by from ordadm.miseOrders"
                                                 " where MisOrdTempNo = '99'")).toString()));
    EXPECT_EQ(rows(QStringLiteral("select item_no, item_class, item_code, amount, price from ordadm.order_costs"
                                  " where patient_id = 'P0001' and visit_id = 1 and order_no = ?"
                                  " and order_sub_no = 1 order by item_no")),
              QStringList({"item_no=1", "item_class=A", "item_code=Y0003", "amount=2", "price=2.8",
                           "item_no=2", "item_class=E", "item_code=E0001", "amount=2", "price=6",
                           "item_no=3", "item_class=E", "item_code=E0007", "amount=2", "price=3.5",
                           "item_no=4", "item_class=A", "item_code=Y0004", "amount=1", "price=3"}));
}

// What the template holds goes where it belongs: the perform schedule and
// the doctor's note each into its own field; a normally billed radiology
// order goes in without charge lines, an examination does not.
TEST_F(ImportCasesTest, FieldsAndChargeLinesOfImportedOrdersAreTheTemplates)
{
    addOrder(1, 1, 1, 1, {{"perform_schedule", QStringLiteral("08:00")}, {"freq_detail", QStringLiteral("饭后")}});
    addOrder(2, 1, 4, 1, {{"order_class", QStringLiteral("放射")}}, false);
    addOrder(3, 1, 4, 1, {}, false);
    reopen();
    window->cmdSelect_Click();
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, line(3, QStringLiteral("胸部正位片"), "计价方式为正常计价,而对应计价项目为空!"));
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(before + 1),
                                              QStringLiteral("%1|1|放射|胸部正位片|1|0").arg(before + 2)}));
    Recordset nursing = store->execute(QStringLiteral("select perform_schedule, freq_detail from ordadm.orders"
                                                      " where patient_id = 'P0001' and visit_id = 1 and order_no = ?"),
                                       {before + 1});
    EXPECT_EQ(nursing.Fields("perform_schedule").Text(), QStringLiteral("08:00"));
    EXPECT_EQ(nursing.Fields("freq_detail").Text(), QStringLiteral("饭后"));
}

// A duration or a dose per unit the template stores as a text ("3天") is
// entered as the number it starts with, as the import reads those fields:
// no failure, no box, and every row of the run is entered.
TEST_F(ImportCasesTest, ANumberStoredAsATextIsEnteredAsItsLeadingNumber)
{
    struct Case
    {
        const char* column;
        QVariant stored;
        double entered;
    };
    const Case cases[] = {
        {"duration", QStringLiteral("3天"), 3},
        {"duration", QStringLiteral("12 小时"), 12},
        {"duration", QStringLiteral("天"), 0},
        {"duration", 5, 5},
        {"dose_per_unit", QStringLiteral("2.5片"), 2.5},
    };
    int no = 0;
    for (const Case& c : cases)
        addOrder(++no, 1, 1, 1, {{c.column, c.stored}});
    reopen();
    ASSERT_EQ(window->flxOrderList->Rows(), 1 + int(std::size(cases)));
    window->cmdSelect_Click();
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    EXPECT_TRUE(ui.shown.empty()) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    no = before;
    for (const Case& c : cases)
        EXPECT_EQ(scalar(QStringLiteral("select %1 from ordadm.orders where patient_id = 'P0001'"
                                        " and visit_id = 1 and order_no = ? and order_sub_no = 1")
                             .arg(QLatin1String(c.column)),
                         {++no})
                      .toDouble(),
                  c.entered)
            << c.column << " " << c.stored.toString().toStdString();
}

// A sub-order ticked without its main order (unticked, or another order's
// main order ticked) is not entered.
TEST_F(TemplateImportTest, ASubOrderTickedWithoutItsMainOrderIsNotEntered)
{
    choose(QStringLiteral("肺炎常规"));
    const std::vector<TemplateList::TemplateLine> all = allRowsTicked();
    std::vector<TemplateList::TemplateLine> subAlone = all;
    for (TemplateList::TemplateLine& line : subAlone)
        line.ticked = line.orderNo.toInt() == 2 && line.subNo.toInt() == 2;
    std::vector<TemplateList::TemplateLine> otherMain = subAlone;
    otherMain[0].ticked = true;  // order 1's main order
    const int before = lastOrderNo();

    const RunResult alone = runImport(templateOneContext(), subAlone, {}, [](const EnteredOrder&) { return true; });
    EXPECT_EQ(alone.messages, QStringLiteral("第3行：子医嘱的主医嘱没有选定。\r\n"));
    EXPECT_EQ(newOrders(before), QStringList());
    const RunResult other = runImport(templateOneContext(), otherMain, {}, [](const EnteredOrder&) { return true; });
    EXPECT_EQ(other.messages, QStringLiteral("第3行：子医嘱的主医嘱没有选定。\r\n"));
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(before + 1)}));

    // In the window a click cannot tick it alone.
    resetImportedOrders();
    window->optTypeAll_Click();
    clickTick(3);
    EXPECT_EQ(ticks(), QStringList(5, QStringLiteral("-")));
}

// The checks before the run: a box, the focus back, and nothing looked at.
TEST_F(TemplateImportTest, NoDoctorOrNoValidStartTimeStopsTheRunBeforeItStarts)
{
    struct Case {
        const char* doctor;
        const char* start;
        const char* box;
    } cases[] = {
        {"  ", "2024-03-05 11:30", "下医嘱医生不对"},
        {"张建国", "2024-13-01 08:00", "开始时间(YYYY-MM-DD HH:MM:SS)不正确"},
    };
    choose(QStringLiteral("肺炎常规"));
    const int before = lastOrderNo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ui.clear();
        window->cmdSelect_Click();
        // Set, not typed: the box's own lookup would keep a nurse in a
        // blanked doctor box, and it is the run's check asked here.
        window->txtEnterDoctor->setText(QString::fromUtf8(c.doctor));
        window->mskStartTime->setText(QString::fromUtf8(c.start));
        ServerTestHooks::setNotCreatable(QStringLiteral("DunmorrowVC.MisOrdorCostsVC"), true);
        window->cmdDaoRu_Click();
        ServerTestHooks::reset();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, QString::fromUtf8(c.box));
        EXPECT_EQ(newOrders(before), QStringList());
        EXPECT_EQ(ticks(), QStringList(5, QStringLiteral("x")));  // the list was not reloaded
    }
}

// A row the order server refuses (-1) gets its message and the run goes
// on; a failure of another kind ends the run, and the nurse still learns
// what was entered before it and what was refused.
TEST_F(ImportCasesTest, AFailingServerRowIsToldAndTheRunGoesOnOrStopsByItsKind)
{
    addOrder(1, 1, 1, 1);
    addOrder(2, 1, 1, 1, {{"repeat_indicator", 5}});   // a type the server refuses
    addOrder(3, 1, 3, 1);
    addOrder(4, 1, 1, 1, {{"performed_by", QString()}});
    addOrder(5, 1, 4, 1);
    reopen();
    window->cmdSelect_Click();
    const int before = lastOrderNo();
    // The fourth order written fails as a full disk would.
    auto failing = std::make_shared<FailingConnection>(store, QStringLiteral("insert into ordadm.dbo.orders"), 3);
    Database::install(failing);

    window->cmdDaoRu_Click();
    Database::install(store);

    ASSERT_EQ(ui.shown.size(), 2u) << shownTexts().join(QLatin1Char(0x0a)).toStdString();
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("写入失败"));
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
    EXPECT_TRUE(ui.shown[1].text.startsWith(QStringLiteral("第2行(二级护理)：在"))) << ui.shown[1].text.toStdString();
    EXPECT_TRUE(ui.shown[1].text.contains(QStringLiteral("医嘱类型只能是长期(0)或临时(1)")));
    EXPECT_TRUE(ui.shown[1].text.endsWith(QStringLiteral("本次已导入第1、3行的医嘱。"))) << ui.shown[1].text.toStdString();
    const int n = before;
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(n + 1),
                                              QStringLiteral("%1|1|化验|血常规|1|1").arg(n + 2)}));
    // Nothing of the failed order was left half-stored.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ordadm.order_costs where patient_id = 'P0001'"
                                    " and order_no > ?"),
                     {n + 2})
                  .toInt(),
              0);
    EXPECT_EQ(rows.added.size(), 2u);
}

// An order the list cannot show is stored all the same: it is recorded,
// and the nurse told it was saved but not shown.
TEST_F(TemplateImportTest, AnOrderTheListCannotShowIsRecordedAndToldAsSavedNotShown)
{
    choose(QStringLiteral("肺炎常规"));
    rows.failing = true;
    window->flxOrderList->setTextMatrix(1, 0, QStringLiteral("True"));
    const int before = lastOrderNo();

    window->cmdDaoRu_Click();

    EXPECT_EQ(newOrders(before).size(), 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, line(1, Nursing, "医嘱已保存，但未能显示在医嘱列表中，请重新读取病人医嘱。"));
    EXPECT_TRUE(isImportedOrderNo(1, 1));
    EXPECT_EQ(window->flxOrderList->Rows(), 5);
}

// The price and quantity of a charge line by its kind, as the order editor
// prices the same lines: the pharmacy's price now and the list's price now,
// not the template's. A price of 0 is sent as 1, and the fee rate is asked
// only for a line that is priced by it.
TEST(ImportLinePrice, ByTheKindOfLineAndTheChargeType)
{
    struct Case {
        const char* what;
        LineInput line;
        const char* chargeType;
        double price;
        double quantity;
        bool rateAsked;
    };
    DispenseAnswer answer;
    answer.inStock = true;
    answer.dispAmount = 4;
    answer.price = Currency::fromDouble(2.8);
    answer.purchasePrice = Currency::fromDouble(2.5);
    LineInput ownLong{.drugLine = true, .longTerm = true, .ownDrug = true, .linePrice = 3, .lineAmount = 2,
                      .answer = answer, .listed = std::nullopt};
    LineInput otherLong = ownLong;
    otherLong.ownDrug = false;
    LineInput temporary = ownLong;
    temporary.longTerm = false;
    LineInput zeroAnswer = ownLong;
    zeroAnswer.answer.price = Currency();
    zeroAnswer.answer.purchasePrice = Currency();
    PriceListEntry listed;
    listed.Price = Currency::fromDouble(20);
    PriceListEntry handPriced;
    LineInput other{.linePrice = 25, .lineAmount = 3, .answer = {}, .listed = listed};
    LineInput unlisted{.linePrice = 10, .lineAmount = 3, .answer = {}, .listed = std::nullopt};
    LineInput byHand{.linePrice = 10, .lineAmount = 3, .answer = {}, .listed = handPriced};
    LineInput zeroOther{.linePrice = 0, .lineAmount = 3, .answer = {}, .listed = std::nullopt};
    const Case cases[] = {
        {"own drug, long-term", ownLong, "自费", 2.8, 4, false},
        {"own drug, long-term, 济困", ownLong, "济困", 2.5, 4, false},
        {"own drug, no pharmacy price", zeroAnswer, "济困", 1, 4, false},
        {"another drug's line", otherLong, "济困", 3, 2, false},
        {"own drug, temporary", temporary, "自费", 2.8, 2, false},
        {"own drug, temporary, 济困", temporary, "济困", 2.5, 2, false},
        {"listed line", other, "自费", 16, 3, true},
        {"line no longer listed", unlisted, "自费", 8, 3, true},
        {"line priced by hand", byHand, "自费", 8, 3, true},
        {"other line, no price", zeroOther, "自费", 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        const LinePriced p = priceLine(c.line, QString::fromUtf8(c.chargeType), [&] {
            asked = true;
            return 0.8;
        });
        EXPECT_DOUBLE_EQ(p.price, c.price);
        EXPECT_DOUBLE_EQ(p.quantity, c.quantity);
        EXPECT_EQ(asked, c.rateAsked);
    }
}

}  // namespace
