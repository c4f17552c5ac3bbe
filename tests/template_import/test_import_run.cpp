#include "TemplateImportSupport.h"

#include "support/FailingConnection.h"
#include "template_import/ImportRun.h"
#include "template_import/ImportedOrders.h"
#include "core/TextHelpers.h"

#include <QPushButton>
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
    window->mskStartTime->setText(QStringLiteral("2024-03-05 11:30"));
    FlexGrid orderList;
    orderList.setRows(9);
    window->openFor(handOver(), &rows, &orderList);
    choose(QStringLiteral("肺炎常规"));
    window->mskStartTime->setText(QStringLiteral("2024-03-05 11:30"));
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

// Pressing the import again, on the rows it was given or on a list that
// still shows them, enters nothing twice.
TEST_F(TemplateImportTest, ASecondRunOfTheSameRowsEntersNothing)
{
    choose(QStringLiteral("肺炎常规"));
    const std::vector<RunRow> all = allRowsTicked();
    const RunContext c = templateOneContext();
    const int before = lastOrderNo();

    const RunResult first = runImport(c, all, [](const EnteredOrder&) { return true; });
    EXPECT_EQ(first.entered.size(), 5u);
    const QStringList entered = newOrders(before);
    const RunResult second = runImport(c, all, [](const EnteredOrder&) { return true; });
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

// Another workstation that chose the same template for the same patient
// before this one imported from it enters none of the orders imported here
// since, and says so; the others it enters.
TEST_F(TemplateImportTest, AnotherWorkstationDoesNotEnterWhatThisOneImportedSinceItChoseTheTemplate)
{
    choose(QStringLiteral("肺炎常规"));
    RunContext other = templateOneContext();
    other.enterDoctor = QStringLiteral("李明");
    other.chosenAt = storeNow();
    const std::vector<RunRow> all = allRowsTicked();
    clickTick(2);
    clickTick(3);
    window->cmdDaoRu_Click();
    const int before = lastOrderNo();

    resetImportedOrders();  // the other workstation's own record is its own
    const RunResult result = runImport(other, all, [](const EnteredOrder&) { return true; });

    const QString elsewhere = QStringLiteral("这条模板医嘱已由其他工作站为该病人导入。");
    // Its sub-order then has no main order imported on that workstation.
    EXPECT_EQ(result.messages,
              rowMessage(2, Saline, elsewhere) + QStringLiteral("第3行：子医嘱的主医嘱还没导入。\r\n"));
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
    addOrder(12, 1, 1, 1, {{"duration", QVariant()}});                             // passes with none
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
                  + QStringLiteral("第14行：子医嘱的主医嘱没有选定。\r\n")
                  + line(15, Saline, "药品的给药途径不正确。")
                  + QStringLiteral("第16行：子医嘱的主医嘱还没导入。\r\n"));
    EXPECT_EQ(ui.shown[0].icon, vbInformation);
    const int n = before;
    EXPECT_EQ(newOrders(before), QStringList({QStringLiteral("%1|1|护理|二级护理|0|1").arg(n + 1),
                                              QStringLiteral("%1|1|检查|胸部正位片|0|1").arg(n + 2),
                                              QStringLiteral("%1|1|护理|二级护理|0|1").arg(n + 3),
                                              QStringLiteral("%1|1|护理|不收费的护理|0|0").arg(n + 4)}));
    // The list offers again what was not entered, all types and classes.
    EXPECT_EQ(window->flxOrderList->Rows(), 18 - 4);
    EXPECT_EQ(window->CmbClass->currentIndex(), -1);
    EXPECT_TRUE(window->optTypeAll->isChecked());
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

// The price and quantity of a charge line by its kind; a price of 0 is sent
// as 1, and the fee rate is asked only for a line that is priced by it.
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
    LineInput ownLong{.drugLine = true, .longTerm = true, .ownDrug = true, .linePrice = 3, .lineAmount = 2,
                      .dispAmount = 4, .answerPrice = 5, .purchasePrice = 4.5};
    LineInput otherLong = ownLong;
    otherLong.ownDrug = false;
    LineInput temporary = ownLong;
    temporary.longTerm = false;
    LineInput zeroAnswer = ownLong;
    zeroAnswer.answerPrice = 0;
    LineInput zeroTemporary = temporary;
    zeroTemporary.linePrice = 0;
    LineInput other{.linePrice = 10, .lineAmount = 3};
    LineInput zeroOther{.linePrice = 0, .lineAmount = 3};
    const Case cases[] = {
        {"own drug, long-term", ownLong, "自费", 5, 4, false},
        {"own drug, long-term, 济困", ownLong, "济困", 4.5, 4, false},
        {"own drug, long-term, no pharmacy price", zeroAnswer, "济困", 1, 4, false},
        {"another drug's line, long-term", otherLong, "济困", 3, 2, false},
        {"drug, temporary", temporary, "自费", 3, 2, false},
        {"drug, temporary, 济困", temporary, "济困", 4.5, 2, false},
        {"drug, temporary, no price", zeroTemporary, "济困", 1, 2, false},
        {"other line", other, "自费", 8, 3, true},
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
