/*
 * Tests the servers that move a patient's orders through verify, cancel, delete, stop one and stop
 * all, and the readers that give orders, charge lines and discharge state back to the windows.
 * Each action test sets the demo saline order to the status it needs through setOrder, calls the
 * server, then reads the rows back with row or status. Refusals go through expectRefused, which
 * also checks that no transaction is left open and that the stored orders are unchanged.
 * Table-driven tests rerun the fixture's SetUp and TearDown around each case, as the framework
 * does around a whole test.
 */
#include "support/DemoStoreTest.h"
#include "support/FailingConnection.h"
#include "support/Utf8.h"

#include "servers/OrderRule.h"
#include "servers/OrdersRule.h"
#include "servers/OrdersVC.h"

#include <functional>

// The servers that move a patient's orders through their life (verify, stop,
// cancel, delete) and the readers the order windows reload them with.

namespace {

// The demo operator; the refusal cases also pass this name as the doctor, to check that a nurse's
// name is not accepted as one.
const QString Nurse = Demo::OperatorName;
// The doctor the stop tests name; with Demo::Dept1 as the code the stop finds him, with
// Demo::Dept2 it refuses.
const QString Doctor = QStringLiteral("张建国");  // 医生 of 0301
// Fixed stop time, compared to the second with the stored stop_time.
const QDateTime StopAt(QDate(2024, 3, 5), QTime(11, 15));

class OrderActionsTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        // Demo patient P0001's saline infusion: long-term, executing, with
        // one sub-order; tests set it to the state they need.
        saline = orderNo(u8("0.9%氯化钠注射液 250ml"));
    }

    // Looks an order up by its text among the patient's main orders (order_sub_no 1). A text that
    // matches nothing records a failure but still returns, and the invalid QVariant converts to 0,
    // which callers would then use as an order number.
    qint16 orderNo(const QString& text, const QString& patient = Demo::PatientAllOrders)
    {
        const QVariant no = scalar(QStringLiteral("select order_no from ordadm.orders where patient_id = ?"
                                                  " and order_text = ? and order_sub_no = 1"),
                                   {patient, text});
        EXPECT_TRUE(no.isValid()) << text.toStdString();
        return qint16(no.toInt());
    }

    // Splices assignments into the SQL text as a literal SET list. There is no sub-number filter,
    // so every sub-order of that number gets the same values: "order_status = 1" makes both saline
    // rows new. Only visit 1 of the all-orders patient is touched.
    void setOrder(qint16 no, const QString& assignments)
    {
        store->execute(QStringLiteral("update ordadm.orders set ") + assignments
                           + QStringLiteral(" where patient_id = ? and visit_id = 1 and order_no = ?"),
                       {Demo::PatientAllOrders, int(no)});
    }

    // One stored row of visit 1, picked by order and sub number; an empty set if there is none.
    Recordset row(qint16 no, int sub, const QString& patient = Demo::PatientAllOrders)
    {
        return store->execute(QStringLiteral("select * from ordadm.orders where patient_id = ?"
                                             " and visit_id = 1 and order_no = ? and order_sub_no = ?"),
                              {patient, int(no), sub});
    }

    int status(qint16 no, int sub) { return row(no, sub).Fields("order_status").Lng(); }

    // Runs a call that must be refused: error -1 from the server with the
    // text the window shows the nurse, nothing changed in the store.
    void expectRefused(const char* what, const QString& source, const char* says,
                       const std::function<void()>& call)
    {
        // Snapshot taken before the call, so a refusal that still wrote something shows up in the
        // comparison at the end.
        const QStringList before = storedOrders();
        try {
            call();
            // Reached only if the call returned instead of throwing.
            ADD_FAILURE() << what << ": not refused";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, -1) << what;
            EXPECT_EQ(e.Source, source) << what;
            EXPECT_EQ(e.Description.toStdString(), says) << what;
        }
        // A refused call must not leave a transaction open, even when the refusal comes after the
        // server has begun one.
        EXPECT_FALSE(store->inTransaction()) << what;
        EXPECT_EQ(storedOrders(), before) << what;
    }

    // Set by SetUp from the order text, so the tests do not depend on the demo's numbering.
    qint16 saline = 0;
};

TEST_F(OrderActionsTest, EachServerIsCreatedByItsNameInAnyCase)
{
    // Each name in both its own case and a changed case; creation must match names without regard
    // to case.
    const char* names[] = {"Quillan20VC.OrderRule", "quillan20vc.orderrule", "DunmorrowVC.OrdersVC",
                           "dunmorrowvc.ordersvc", "DunmorrowVC.OrderCostsVc",
                           "DUNMORROWVC.ORDERCOSTSVC", "DunmorrowVC.PreDischagedPatsVC"};
    for (const char* name : names)
        EXPECT_NE(CreateObject(QString::fromLatin1(name)), nullptr) << name;
}

// ---------------------------------------------------------------- verify

TEST_F(OrderActionsTest, VerifyStartsTheOrderNowAndFinishesATemporaryOne)
{
    // Long-term orders go to status 2 and keep the zero stop_time; temporary ones go straight to 3
    // with stop_time equal to their start_time.
    const struct {
        const char* what;
        int repeat;
        int mainStatus;
        bool stopsNow;
    } cases[] = {
        {"long-term", 0, 2, false},
        {"temporary", 1, 3, true},
    };
    for (const auto& c : cases) {
        // Rerun so that each case starts from SetUp's state instead of the previous case's writes.
        SetUp();
        setOrder(saline, QStringLiteral("order_status = 1, repeat_indicator = %1").arg(c.repeat));
        // The server takes its time from the clock, so start_time and up_time are checked to fall
        // inside a window from one second before the call to one second after it.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        OrdersRule().VerifyOrdersOne(Demo::PatientAllOrders, 1, saline, Nurse);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        Recordset main = row(saline, 1);
        EXPECT_EQ(main.Fields("order_status").Lng(), c.mainStatus) << c.what;
        // The sub-order executes whatever its main order's type.
        EXPECT_EQ(status(saline, 2), 2) << c.what;
        for (const char* column : {"start_time", "up_time"}) {
            const QDateTime t = main.Fields(column).Date();
            EXPECT_TRUE(t >= before && t <= after) << c.what << " " << column;
        }
        EXPECT_EQ(main.Fields("nurse").Text(), Nurse) << c.what;
        const QDateTime stop = main.Fields("stop_time").Date();
        const QDateTime expectedStop =
            c.stopsNow ? main.Fields("start_time").Date() : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        EXPECT_EQ(stop, expectedStop) << c.what;
        TearDown();
    }
}

TEST_F(OrderActionsTest, VerifyRefusals)
{
    const qint16 stopped = orderNo(u8("头孢曲松钠 1g"));
    const qint16 newOrder = orderNo(u8("硝苯地平片 10mg"));
    const QString source = QStringLiteral("Quillan.OrdersRule");
    const struct {
        const char* what;
        QString patient;
        qint16 no;
        QString op;
        const char* says;
    } cases[] = {
        {"executing order", Demo::PatientAllOrders, saline, Nurse, "只有新开的医嘱才能校对"},
        {"stopped order", Demo::PatientAllOrders, stopped, Nurse, "只有新开的医嘱才能校对"},
        {"no such order", Demo::PatientAllOrders, 3000, Nurse, "该条医嘱不存在或已被他人删除"},
        {"another patient's number", Demo::PatientSettled, newOrder, Nurse,
         "该条医嘱不存在或已被他人删除"},
        {"no operator", Demo::PatientAllOrders, newOrder, QStringLiteral("  "),
         "没有操作员，不能修改医嘱"},
    };
    // "another patient's number" passes PatientSettled with a number that exists only for
    // PatientAllOrders, so the lookup must go by patient and number together; an operator of two
    // blanks is refused like an empty one.
    for (const auto& c : cases)
        expectRefused(c.what, source, c.says, [&] { OrdersRule().VerifyOrdersOne(c.patient, 1, c.no, c.op); });
    // After all the refusals the new order is still new.
    EXPECT_EQ(status(newOrder, 1), 1);
}

// ---------------------------------------------------------------- cancel

TEST_F(OrderActionsTest, CancelTakesSubOrdersWithTheirMainOrderButASubOrderGoesAlone)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20, 30));
    // Cancelling sub 1 takes the sub-order with it, whether the main order is new or executing;
    // cancelling sub 2 leaves the main order executing.
    const struct {
        const char* what;
        int fromStatus;
        int sub;
        int mainAfter;
        int subAfter;
    } cases[] = {
        {"new main order", 1, 1, 4, 4},
        {"executing main order", 2, 1, 4, 4},
        {"sub-order alone", 2, 2, 2, 4},
    };
    for (const auto& c : cases) {
        SetUp();
        setOrder(saline, QStringLiteral("order_status = %1").arg(c.fromStatus));
        // On success CancelOrder is expected to return false.
        EXPECT_FALSE(OrdersRule().CancelOrder(Demo::PatientAllOrders, 1, saline, qint16(c.sub), Nurse, now))
            << c.what;
        EXPECT_EQ(status(saline, 1), c.mainAfter) << c.what;
        EXPECT_EQ(status(saline, 2), c.subAfter) << c.what;
        // The row named by sub carries the cancel time and the operator as stop_nurse.
        Recordset cancelled = row(saline, c.sub);
        EXPECT_EQ(cancelled.Fields("stop_time").Date(), now) << c.what;
        EXPECT_EQ(cancelled.Fields("stop_nurse").Text(), Nurse) << c.what;
        TearDown();
    }
}

TEST_F(OrderActionsTest, CancelRefusals)
{
    const qint16 stopped = orderNo(u8("头孢曲松钠 1g"));
    const qint16 cancelled = orderNo(u8("持续低流量吸氧"));
    const QDateTime now(QDate(2024, 3, 5), QTime(10, 20));
    const struct {
        const char* what;
        qint16 no;
        qint16 sub;
        QString op;
        QDateTime at;
        const char* says;
    } cases[] = {
        {"stopped order", stopped, 1, Nurse, now, "已停止的医嘱不能作废"},
        {"cancelled order", cancelled, 1, Nurse, now, "该医嘱已作废"},
        {"no such order", 3000, 1, Nurse, now, "该条医嘱不存在或已被他人删除"},
        {"no such sub-order", saline, 7, Nurse, now, "该条医嘱不存在或已被他人删除"},
        {"no operator", saline, 1, QString(), now, "没有操作员，不能修改医嘱"},
        {"no time", saline, 1, Nurse, QDateTime(), "作废时间无效"},
    };
    // Every cancel refusal carries the same source; a sub number 7 gets the same text as a missing
    // order number.
    for (const auto& c : cases)
        expectRefused(c.what, QStringLiteral("Quillan.OrdersRule"), c.says, [&] {
            OrdersRule().CancelOrder(Demo::PatientAllOrders, 1, c.no, c.sub, c.op, c.at);
        });
}

// ---------------------------------------------------------------- delete

TEST_F(OrderActionsTest, DeleteRemovesTheOrderWithItsChargeLines)
{
    // Counts saline's rows in a table: sub 0 counts every sub-order, any other value one
    // sub-order; count("ordadm.order_costs", 2) counts the sub-order's charge lines.
    auto count = [&](const char* table, int sub) {
        return scalar(QStringLiteral("select count(*) from %1 where patient_id = ? and order_no = ?%2")
                          .arg(QLatin1String(table),
                               sub ? QStringLiteral(" and order_sub_no = %1").arg(sub) : QString()),
                      {Demo::PatientAllOrders, int(saline)})
            .toInt();
    };
    const struct {
        const char* what;
        int sub;
        int rowsLeft;
        bool mainLeft;
    } cases[] = {
        {"main order with its sub-order", 1, 0, false},
        {"sub-order alone", 2, 1, true},
    };
    for (const auto& c : cases) {
        SetUp();
        // Only new orders may be deleted, so both saline rows are made new first.
        setOrder(saline, QStringLiteral("order_status = 1"));
        // The sub-order must start with charge lines, or finding none afterwards would prove
        // nothing.
        ASSERT_GT(count("ordadm.order_costs", 2), 0);
        // Rows of every other order in the store, compared afterwards so that a delete reaching
        // beyond saline fails the test.
        const qint64 otherOrders = scalar("select count(*) from ordadm.orders").toLongLong() - count("ordadm.orders", 0);
        OrdersRule().DeleteOrder(Demo::PatientAllOrders, 1, saline, qint16(c.sub));
        // Deleting sub 1 leaves 0 saline rows; deleting sub 2 leaves the main order's row and its
        // charge lines.
        EXPECT_EQ(count("ordadm.orders", 0), c.rowsLeft) << c.what;
        EXPECT_EQ(count("ordadm.order_costs", 2), 0) << c.what;
        EXPECT_EQ(count("ordadm.order_costs", 1) > 0, c.mainLeft) << c.what;
        EXPECT_EQ(scalar("select count(*) from ordadm.orders").toLongLong() - count("ordadm.orders", 0), otherOrders)
            << c.what;
        TearDown();
    }
}

TEST_F(OrderActionsTest, DeleteRefusesOrdersOnceVerifiedOrMissing)
{
    const struct {
        const char* what;
        qint16 no;
        qint16 sub;
        const char* says;
    } cases[] = {
        {"executing order", saline, 1, "只有新开的医嘱才能删除"},
        {"executing sub-order", saline, 2, "只有新开的医嘱才能删除"},
        {"no such order", 3000, 1, "该条医嘱不存在或已被他人删除"},
    };
    // The executing sub-order is refused on its own status even when named alone, with the same
    // text as the main order.
    for (const auto& c : cases)
        expectRefused(c.what, QStringLiteral("Quillan.OrdersRule"), c.says,
                      [&] { OrdersRule().DeleteOrder(Demo::PatientAllOrders, 1, c.no, c.sub); });
}

// ---------------------------------------------------------------- stop

TEST_F(OrderActionsTest, StopByNurseStopsTheMainOrderAndItsSubOrders)
{
    // The doctor is looked up by name alone and by name with a code; both must succeed for the
    // doctor of Dept1.
    const struct {
        const char* what;
        QString code;
    } cases[] = {
        {"doctor by name", QString()},
        {"doctor by name and code", Demo::Dept1},
    };
    for (const auto& c : cases) {
        SetUp();
        // SetUp leaves saline executing and long-term, the one state a stop accepts.
        OrderRule().StopOrderByNurse(Doctor, Nurse, StopAt, Demo::PatientAllOrders, 1, saline, c.code);
        for (int sub : {1, 2}) {
            Recordset r = row(saline, sub);
            EXPECT_EQ(r.Fields("order_status").Lng(), 3) << c.what << sub;
            EXPECT_EQ(r.Fields("stop_time").Date(), StopAt) << c.what << sub;
            EXPECT_EQ(r.Fields("stop_doctor").Text(), Doctor) << c.what << sub;
            EXPECT_EQ(r.Fields("stop_nurse").Text(), Nurse) << c.what << sub;
        }
        TearDown();
    }
}

TEST_F(OrderActionsTest, StopByNurseRefusals)
{
    // An executing temporary order is refused with its own text, not the one for orders that are
    // not executing.
    const qint16 temporary = orderNo(u8("胸部正位片"));  // temporary, executing
    const qint16 newOrder = orderNo(u8("硝苯地平片 10mg"));
    const qint16 stopped = orderNo(u8("头孢曲松钠 1g"));
    // A code narrows the doctor lookup: the same doctor with Dept2 is refused as unknown, and a
    // blank name counts as no doctor.
    const struct {
        const char* what;
        QString doctor;
        QString code;
        QString op;
        QDateTime at;
        qint16 no;
        const char* says;
    } cases[] = {
        {"temporary order", Doctor, {}, Nurse, StopAt, temporary, "临时医嘱自动停止!操作失败"},
        {"new order", Doctor, {}, Nurse, StopAt, newOrder, "只能停止正在执行的医嘱!"},
        {"stopped order", Doctor, {}, Nurse, StopAt, stopped, "只能停止正在执行的医嘱!"},
        {"no such order", Doctor, {}, Nurse, StopAt, 3000, "该条医嘱不存在或已被他人删除"},
        {"no doctor", QStringLiteral(" "), {}, Nurse, StopAt, saline, "请选择停医嘱医生"},
        {"a nurse as doctor", Nurse, {}, Nurse, StopAt, saline, "医院无此医生: 周敏"},
        {"nobody of that name", u8("无名氏"), {}, Nurse, StopAt, saline, "医院无此医生: 无名氏"},
        {"doctor of another code", Doctor, Demo::Dept2, Nurse, StopAt, saline,
         "医院无此医生: 张建国"},
        {"no operator", Doctor, {}, QString(), StopAt, saline, "没有操作员，不能修改医嘱"},
        {"no time", Doctor, {}, Nurse, QDateTime(), saline, "停止时间输入错误"},
    };
    for (const auto& c : cases)
        expectRefused(c.what, QStringLiteral("Quillan20VC.OrderRule"), c.says, [&] {
            OrderRule().StopOrderByNurse(c.doctor, c.op, c.at, Demo::PatientAllOrders, 1, c.no, c.code);
        });
}

TEST_F(OrderActionsTest, StopAllStopsOnlyExecutingLongTermOrders)
{
    // Status and type of every row before, by order and sub number.
    struct Before { int no, sub, status, repeat; };
    // Every row of the patient's visit 1, taken before the stop, to decide row by row what should
    // have changed.
    std::vector<Before> rows;
    Recordset rs = store->execute(QStringLiteral("select order_no, order_sub_no, order_status,"
                                                 " repeat_indicator from ordadm.orders"
                                                 " where patient_id = ? and visit_id = 1"),
                                  {Demo::PatientAllOrders});
    for (; !rs.Eof(); rs.MoveNext())
        rows.push_back({rs.Fields(0).Lng(), rs.Fields(1).Lng(), rs.Fields(2).Lng(), rs.Fields(3).Lng()});
    // Rows of all other patients, those whose snapshot text does not start with the patient's id,
    // which the stop must leave alone.
    const QStringList otherPatients = [&] {
        QStringList all = storedOrders();
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const QString& r) { return r.startsWith(Demo::PatientAllOrders); }),
                  all.end());
        return all;
    }();

    OrdersVC().UpdateStopAll(Demo::PatientAllOrders, 1, StopAt, Doctor, Nurse, Demo::Dept1);

    int stoppedNow = 0;
    for (const Before& b : rows) {
        Recordset r = row(qint16(b.no), b.sub);
        // The rule checked: only rows with status 2 and repeat_indicator 0 stop; every other row
        // keeps its status.
        const bool stops = b.status == 2 && b.repeat == 0;
        stoppedNow += stops;
        EXPECT_EQ(r.Fields("order_status").Lng(), stops ? 3 : b.status) << b.no << "/" << b.sub;
        if (stops) {
            EXPECT_EQ(r.Fields("stop_time").Date(), StopAt) << b.no << "/" << b.sub;
            EXPECT_EQ(r.Fields("stop_nurse").Text(), Nurse) << b.no << "/" << b.sub;
            EXPECT_EQ(r.Fields("stop_doctor").Text(), Doctor) << b.no << "/" << b.sub;
        }
    }
    // More than one row must stop (saline's main order and its sub-order both qualify), so the
    // rule is checked on several rows.
    EXPECT_GT(stoppedNow, 1);
    QStringList after = storedOrders();
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const QString& r) { return r.startsWith(Demo::PatientAllOrders); }),
                after.end());
    EXPECT_EQ(after, otherPatients);
}

TEST_F(OrderActionsTest, StopAllRefusals)
{
    // Visit 2 of an existing patient is refused like a patient who does not exist, with a text
    // naming patient and visit.
    const struct {
        const char* what;
        QString patient;
        qint16 visit;
        QString doctor;
        QString op;
        QDateTime at;
        const char* says;
    } cases[] = {
        {"visit not in hospital", Demo::PatientAllOrders, 2, Doctor, Nurse, StopAt,
         "病人P0001(第2次住院)不在院"},
        {"unknown patient", QStringLiteral("NOBODY"), 1, Doctor, Nurse, StopAt,
         "病人NOBODY(第1次住院)不在院"},
        {"no doctor", Demo::PatientAllOrders, 1, QString(), Nurse, StopAt, "请选择停医嘱医生"},
        {"a nurse as doctor", Demo::PatientAllOrders, 1, Nurse, Nurse, StopAt,
         "医院无此医生: 周敏"},
        {"no operator", Demo::PatientAllOrders, 1, Doctor, QString(), StopAt,
         "没有操作员，不能修改医嘱"},
        {"no time", Demo::PatientAllOrders, 1, Doctor, Nurse, QDateTime(), "停止时间输入错误"},
    };
    for (const auto& c : cases)
        expectRefused(c.what, QStringLiteral("DunmorrowVC.OrdersVC"), c.says,
                      [&] { OrdersVC().UpdateStopAll(c.patient, c.visit, c.at, c.doctor, c.op); });
}

// A stop before the order's start is refused, by the stop of one order and
// by the stop of all, with the times and the order named; a stop in the
// minute the order started is not.
TEST_F(OrderActionsTest, StopBeforeTheOrdersStartIsRefusedNamingTheTimes)
{
    // The order starts at 11:20:30, seconds included.
    setOrder(saline, QStringLiteral("start_time = '2024-03-05 11:20:30'"));
    // The refusal text gives both times to the minute only.
    const QString message = u8("停止时间2024-03-05 11:19早于医嘱“0.9%氯化钠注射液 250ml”的开始时间"
                               "2024-03-05 11:20，不能停止");
    const QDateTime before(QDate(2024, 3, 5), QTime(11, 19, 59));
    // 11:20:00 is thirty seconds before the start but in the same minute, and must be accepted;
    // 11:19:59 is in the minute before and must be refused, so times are compared by the minute.
    const QDateTime sameMinute(QDate(2024, 3, 5), QTime(11, 20));
    const struct {
        const char* what;
        QString source;
        std::function<void(const QDateTime&)> stop;
    } cases[] = {
        {"one order", QStringLiteral("Quillan20VC.OrderRule"),
         [&](const QDateTime& at) {
             OrderRule().StopOrderByNurse(Doctor, Nurse, at, Demo::PatientAllOrders, 1, saline);
         }},
        {"all orders", QStringLiteral("DunmorrowVC.OrdersVC"),
         [&](const QDateTime& at) { OrdersVC().UpdateStopAll(Demo::PatientAllOrders, 1, at, Doctor, Nurse); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Description is compared as UTF-8 bytes, so the expected text goes through toUtf8.
        expectRefused(c.what, c.source, message.toUtf8().constData(), [&] { c.stop(before); });
        c.stop(sameMinute);
        EXPECT_EQ(status(saline, 1), 3);
        EXPECT_EQ(status(saline, 2), 3);
        // There is no SetUp between these cases, so both saline rows are set back to executing for
        // the next one.
        setOrder(saline, QStringLiteral("order_status = 2"));
    }
}

// A write that fails half-way (after its first statement) leaves the
// patient's orders as they were.
TEST_F(OrderActionsTest, AFailureHalfWayLeavesNothingHalfDone)
{
    // Each case names a statement prefix that fails on its second run: for verify, the update of
    // the sub-orders after the main order; for delete, the delete of the orders after that of
    // their charge lines; for stop all, the second order's update.
    const struct {
        const char* what;
        const char* failing;  // the statement that fails the second time it runs
        QString setUp;
        std::function<void()> call;
    } cases[] = {
        {"verify: the sub-orders after the main order", "update ordadm.dbo.orders", "order_status = 1",
         [&] { OrdersRule().VerifyOrdersOne(Demo::PatientAllOrders, 1, saline, Nurse); }},
        {"delete: the orders after their charge lines", "delete from ordadm.dbo.", "order_status = 1",
         [&] { OrdersRule().DeleteOrder(Demo::PatientAllOrders, 1, saline, 1); }},
        {"stop all: the second order", "update ordadm.dbo.orders", "order_status = 2",
         [&] { OrdersVC().UpdateStopAll(Demo::PatientAllOrders, 1, StopAt, Doctor, Nurse); }},
    };
    for (const auto& c : cases) {
        SetUp();
        setOrder(saline, c.setUp);
        const QStringList before = storedOrders();
        // Wraps the real store in a connection that fails the chosen statement, so the server runs
        // its first write and then meets an SQL error.
        Database::install(std::make_shared<FailingConnection>(store, QLatin1String(c.failing), 2));
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, ErrNo::SqlError) << c.what;
        }
        // The real connection goes back before the checks, so they read through it and not through
        // the failing one.
        Database::install(store);
        EXPECT_FALSE(store->inTransaction()) << c.what;
        // Identical rows mean the first statement was rolled back along with the failed one.
        EXPECT_EQ(storedOrders(), before) << c.what;
        TearDown();
    }
}

// ---------------------------------------------------------------- readers

TEST_F(OrderActionsTest, FindRGivesTheOrderUnderTheWindowsNames)
{
    OrdersVC vc;
    Recordset one = vc.FindR(Demo::PatientAllOrders, 1, saline, 1);
    ASSERT_EQ(one.RecordCount(), 1);
    // Each field is compared as text, so 250.0 is expected as "250" and an empty StopDoctor as an
    // empty string.
    const struct {
        const char* field;
        QVariant value;
    } fields[] = {
        {"ordNo", int(saline)},
        {"OrdSubNo", 1},
        {"RepIn", 0},
        {"ordcls", u8("药品")},
        {"OrdTxt", u8("0.9%氯化钠注射液 250ml")},
        {"OrdCode", QStringLiteral("Y0003")},
        {"Dosage", 250.0},
        {"DosageUnits", QStringLiteral("ml")},
        {"AdmStr", u8("静脉滴注")},
        {"Frequency", QStringLiteral("bid")},
        {"PerfSch", QStringLiteral("08-20")},
        {"OrdStateS", 2},
        {"BillingAttr", 1},
        {"Doctor", Doctor},
        {"nurse", Nurse},
        {"OrdbyDept", Demo::Dept1},
        {"perbydept", Demo::WestPharmacy},
        {"DosePerUnit", 250.0},
        {"freqCounter", 2},
        {"FreqInteval", 1},
        {"FreqIntUnits", u8("日")},
        {"StopDoctor", QString()},
    };
    for (const auto& f : fields)
        EXPECT_EQ(one.Fields(QLatin1String(f.field)).Text(), f.value.toString()) << f.field;
    EXPECT_EQ(one.Fields("StartDate").Date(), row(saline, 1).Fields("start_time").Date());
    // An executing order reads the zero date as its stopDate.
    EXPECT_EQ(one.Fields("stopDate").Date(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    // Without a sub number: the main order, then its sub-order.
    Recordset all = vc.FindR(Demo::PatientAllOrders, 1, saline);
    // Without a sub number both rows come, the main order first.
    ASSERT_EQ(all.RecordCount(), 2);
    EXPECT_EQ(all.Fields("OrdSubNo").Lng(), 1);
    EXPECT_EQ(all.Fields("BillingAttr").Lng(), 1);
    all.MoveNext();
    EXPECT_EQ(all.Fields("OrdSubNo").Lng(), 2);
    EXPECT_EQ(all.Fields("OrdTxt").Text(), u8("青霉素 80万U"));

    // A stopped order shows who stopped it and when.
    Recordset stopped = vc.FindR(Demo::PatientAllOrders, 1, orderNo(u8("头孢曲松钠 1g")), 1);
    EXPECT_EQ(stopped.Fields("StopDoctor").Text(), Doctor);
    // The demo order stopped at 08:00 on the demo's current date.
    EXPECT_EQ(stopped.Fields("stopDate").Date(), QDateTime(demoNow().date(), QTime(8, 0)));

    // A missing order number, a missing sub number (9) and another visit (2) each give an empty
    // set.
    EXPECT_TRUE(vc.FindR(Demo::PatientAllOrders, 1, 3000).Eof());
    EXPECT_TRUE(vc.FindR(Demo::PatientAllOrders, 1, saline, 9).Eof());
    EXPECT_TRUE(vc.FindR(Demo::PatientAllOrders, 2, saline, 1).Eof());
}

TEST_F(OrderActionsTest, FindRSeesWhatTheActionsStored)
{
    OrdersVC vc;
    // The reader must see what the stop stored: status 3, the stop time and the doctor.
    OrderRule().StopOrderByNurse(Doctor, Nurse, StopAt, Demo::PatientAllOrders, 1, saline);
    Recordset r = vc.FindR(Demo::PatientAllOrders, 1, saline, 1);
    EXPECT_EQ(r.Fields("OrdStateS").Lng(), 3);
    EXPECT_EQ(r.Fields("stopDate").Date(), StopAt);
    EXPECT_EQ(r.Fields("StopDoctor").Text(), Doctor);
}

TEST_F(OrderActionsTest, OrderCostsFindRGivesTheStoredLinesInOrder)
{
    Recordset lines = OrderCostsVc().FindR(Demo::PatientAllOrders, 1, saline, 1);
    Recordset raw = store->execute(QStringLiteral("select * from ordadm.order_costs where patient_id = ?"
                                                  " and visit_id = 1 and order_no = ? and order_sub_no = 1"
                                                  " order by item_no"),
                                   {Demo::PatientAllOrders, int(saline)});
    // More than one line, so the order of the lines is checked and not just one value.
    ASSERT_GT(raw.RecordCount(), 1);
    ASSERT_EQ(lines.RecordCount(), raw.RecordCount());
    // Both sets are walked together and compared field by field, the price as Currency.
    for (; !raw.Eof(); raw.MoveNext(), lines.MoveNext()) {
        EXPECT_EQ(lines.Fields("ItemClass").Text(), raw.Fields("item_class").Text());
        EXPECT_EQ(lines.Fields("ItemCode").Text(), raw.Fields("item_code").Text());
        EXPECT_EQ(lines.Fields("ItemName").Text(), raw.Fields("item_name").Text());
        EXPECT_EQ(lines.Fields("ItemSpec").Text(), raw.Fields("item_spec").Text());
        EXPECT_EQ(lines.Fields("ItemUnit").Text(), raw.Fields("item_unit").Text());
        EXPECT_EQ(lines.Fields("Amount").Dbl(), raw.Fields("amount").Dbl());
        EXPECT_EQ(lines.Fields("Price").Cur(), raw.Fields("price").Cur());
    }
    // The order's own drug comes first.
    lines.MoveFirst();
    // Y0003, the order's own drug, sorts first by item_no.
    EXPECT_EQ(lines.Fields("ItemCode").Text(), QStringLiteral("Y0003"));

    // The self-brought drug has no lines.
    EXPECT_TRUE(OrderCostsVc().FindR(Demo::PatientAllOrders, 1, orderNo(u8("阿莫西林胶囊 0.25g")), 1).Eof());
}

TEST_F(OrderActionsTest, FindWardRAnswersWhetherTheDischargeIsOrdered)
{
    const struct {
        const char* what;
        QString patient;
        qint16 visit;
        bool ordered;
    } cases[] = {
        {"discharge ordered", Demo::PatientDischarge, 1, true},
        {"staying", Demo::PatientAllOrders, 1, false},
        {"another visit", Demo::PatientDischarge, 2, false},
    };
    // A row comes back only for the visit whose discharge is ordered, so visit 2 of the same
    // patient gives none.
    for (const auto& c : cases)
        EXPECT_EQ(!PreDischagedPatsVC().FindWardR(c.patient, c.visit).Eof(), c.ordered) << c.what;
}

}  // namespace
