/*
 * Tests the OrderList rules that colour, fill and choose rows of the order grid. The first half
 * calls them as plain functions on rows built by key and sampleRows, with a SysParam from colours.
 * The OrderQueries half runs the query builders and readOrderLines against the demo store. It
 * checks row counts with count or scalar over ordadm.orders for patient P0001, visit 1. Several of
 * those tests first rewrite stored rows, then read them back so the grid cells can be compared
 * with the recordset's own values.
 */
#include "orders/OrderListRules.h"

#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/SQLExcute.h"
#include "support/DemoStoreTest.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <ctime>
#include <limits>
#include <functional>
#include <optional>
#include <tuple>

using namespace OrderList;

namespace {

QDateTime at(const char* stored)
{
    // The parsed optional is dereferenced without a check, so callers pass only texts in the
    // stored format.
    return *DateText::parseStored(QString::fromLatin1(stored));
}

SysParam colours()
{
    // Each state gets its own colour, so a test can tell from the colour alone which branch
    // statusColor or moneyStateColor took. The money limits 500 and 100 are the bounds that
    // MoneyStateIsStrictAtTheLimits probes from both sides.
    SysParam p;
    p.NewOrderColor = rgbColor(255, 255, 255);
    p.LongExecColor = rgbColor(0, 200, 0);
    p.LongStopColor = rgbColor(255, 0, 0);
    p.TempOrderColor = rgbColor(255, 255, 0);
    p.CancelledColor = rgbColor(0, 0, 0);
    p.MoneyOkColor = SystemButtonFace;
    p.MoneyAlertColor = rgbColor(0, 0, 255);
    p.MoneyStopColor = rgbColor(255, 0, 0);
    p.Alert_Limit = Currency(500);
    p.Stop_Limit = Currency(100);
    return p;
}

TEST(OrderListRules, MarkerColourFollowsStatusAndType)
{
    struct Case
    {
        int status;
        const char* type;
        std::optional<OleColor> colour;
    };
    // Status 1 takes the new-order colour whatever the type. Status 2 with type "0" takes the
    // long-term executing colour. Status 3 with type "0" takes the long-term stop colour. For
    // status 2 and 3, any other type, even an empty one, falls to the temporary colour. Status 4
    // is always the cancelled colour, and statuses 0 and 5 give no colour at all.
    const Case cases[] = {
        {1, "0", rgbColor(255, 255, 255)}, {1, "1", rgbColor(255, 255, 255)},
        {2, "0", rgbColor(0, 200, 0)},     {2, "1", rgbColor(255, 255, 0)},
        {3, "0", rgbColor(255, 0, 0)},     {3, "1", rgbColor(255, 255, 0)},
        {3, "", rgbColor(255, 255, 0)},    {4, "0", rgbColor(0, 0, 0)},
        {4, "1", rgbColor(0, 0, 0)},       {0, "0", std::nullopt},
        {5, "1", std::nullopt},
    };
    const SysParam p = colours();
    for (const Case& c : cases)
        EXPECT_EQ(statusColor(p, c.status, QString::fromLatin1(c.type)), c.colour)
            << "status " << c.status << " type " << c.type;
}

TEST(OrderListRules, MoneyStateIsStrictAtTheLimits)
{
    struct Case
    {
        const char* available;
        MoneyState state;
        OleColor colour;
    };
    // Stop holds while the available money is below Stop_Limit (99.9999, and -20). Alert holds
    // from 100 up to just under Alert_Limit. Ok starts at exactly 500. Each limit itself therefore
    // falls into the milder state.
    const Case cases[] = {
        {"99.9999", MoneyState::Stop, rgbColor(255, 0, 0)},   {"100", MoneyState::Alert, rgbColor(0, 0, 255)},
        {"100.0001", MoneyState::Alert, rgbColor(0, 0, 255)}, {"499.9999", MoneyState::Alert, rgbColor(0, 0, 255)},
        {"500", MoneyState::Ok, SystemButtonFace},            {"-20", MoneyState::Stop, rgbColor(255, 0, 0)},
    };
    const SysParam p = colours();
    for (const Case& c : cases) {
        const MoneyState s = moneyState(p, Currency::fromString(QString::fromLatin1(c.available)));
        EXPECT_EQ(s, c.state) << c.available;
        EXPECT_EQ(moneyStateColor(p, s), c.colour) << c.available;
    }
}

TEST(OrderListRules, CellTexts)
{
    struct DoseCase
    {
        std::optional<double> dosage;
        const char* expected;
    };
    // The dose keeps at most three decimals and drops trailing zeros: 0.1234 gives "0.123ml" and
    // 2.0 gives "2ml". Zero, negative and missing doses leave the cell empty.
    const DoseCase doses[] = {
        {0.5, "0.5ml"}, {2.0, "2ml"}, {250.0, "250ml"}, {1.25, "1.25ml"}, {0.1234, "0.123ml"},
        {0.0, ""},      {-1.0, ""},   {std::nullopt, ""},
    };
    for (const DoseCase& c : doses)
        EXPECT_EQ(doseCell(c.dosage, QStringLiteral("ml")), u8(c.expected)) << c.dosage.value_or(-99);

    // A blank frequency detail returns the order text untouched, spaces included. Once a detail is
    // present, both parts are trimmed and the detail goes in brackets.
    EXPECT_EQ(orderTextCell(u8(" 阿莫西林 "), u8("  ")), u8(" 阿莫西林 "));
    EXPECT_EQ(orderTextCell(u8(" 阿莫西林 "), u8(" 饭后服 ")), u8("阿莫西林【饭后服】"));

    struct BilledCase
    {
        double attr;
        const char* expected;
    };
    // Only billing attribute 1 shows the cost. Attribute 2 shows the self-brought text, and 3 and
    // 0 alike show the not-charged text.
    const BilledCase billed[] = {
        {1, "12.5"}, {2, "自带药"}, {3, "不计价"}, {0, "不计价"},
    };
    for (const BilledCase& c : billed)
        EXPECT_EQ(billedCell(c.attr, 12.5), u8(c.expected)) << c.attr;

    // Seconds are cut, not rounded: 08:07:59 shows as 08:07. The date zero 1899-12-30 00:00 and an
    // invalid time both show an empty cell.
    EXPECT_EQ(gridTime(QDateTime(QDate(2024, 3, 5), QTime(8, 7, 59))), QStringLiteral("2024-03-05 08:07"));
    EXPECT_EQ(gridTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QString());
    EXPECT_EQ(gridTime(QDateTime()), QString());

    // An empty Currency prints ".00" with no leading zero. Larger amounts get thousands separators
    // and are rounded to two places, so 12345.678 becomes "12,345.68".
    EXPECT_EQ(moneyText(Currency()), QStringLiteral(".00"));
    EXPECT_EQ(moneyText(Currency::fromString(QStringLiteral("12345.678"))), QStringLiteral("12,345.68"));
    EXPECT_EQ(moneyText(Currency(-120)), QStringLiteral("-120.00"));
}

OrderLine key(std::optional<int> type, const char* cls, qint32 no, qint32 sub, int status)
{
    // Only the fields the span, verify and stop rules read are filled. Sub-order rows in
    // sampleRows pass an empty type and class.
    OrderLine line;
    line.type = type;
    line.orderClass = u8(cls);
    line.orderNo = no;
    line.subNo = sub;
    line.status = status;
    return line;
}

// Rows 1..: a long-term main order 3 with two sub-orders, a temporary order
// 4, a long-term order 5 executing, a new order 6, order 7 as the last main
// order with one sub-order at the end of the grid.
std::vector<OrderLine> sampleRows()
{
    // As vector indices these rows are 0 to 7. The rules that return row numbers count them from
    // 1: order 3's main row is row 1 and order 7's sub-order is row 8.
    return {
        key(0, "药品", 3, 1, 1), key({}, "", 3, 2, 1),   key({}, "", 3, 3, 1),
        key(1, "化验", 4, 1, 1), key(0, "护理", 5, 1, 2), key(1, "药品", 6, 1, 2),
        key(0, "药品", 7, 1, 2), key({}, "", 7, 2, 2),
    };
}

TEST(OrderListRules, DeleteTakesAMainOrderWithItsSubOrders)
{
    const std::vector<OrderLine> rows = sampleRows();
    struct Case
    {
        int index;
        int span;
    };
    // The index here is 0-based. Index 0, order 3's main row, spans its two sub-orders too, giving
    // 3. Index 6, order 7, gives 2. A sub-order row or a single-row order gives 1. Index 8, past
    // the end, and -1 both give 0.
    const Case cases[] = {{0, 3}, {1, 1}, {2, 1}, {3, 1}, {6, 2}, {7, 1}, {8, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(deleteSpan(rows, c.index), c.span) << "index " << c.index;
}

TEST(OrderListRules, VerifyFinishesTemporaryMainOrdersAtOnce)
{
    const std::vector<OrderLine> rows = sampleRows();
    // Verifying long-term order 3 sets all three of its rows to executing, and only the first is
    // flagged as the main row.
    const std::vector<StatusChange> long3 = verifyChanges(rows, 1, 3);
    ASSERT_EQ(long3.size(), 3u);
    EXPECT_EQ(long3[0].row, 1);
    EXPECT_EQ(long3[0].status, StatusExecuting);
    EXPECT_TRUE(long3[0].mainRow);
    EXPECT_EQ(long3[1].status, StatusExecuting);
    EXPECT_FALSE(long3[1].mainRow);
    EXPECT_EQ(long3[2].row, 3);

    // Temporary order 4 goes straight to stopped on verification. An order number not in the rows
    // gives no change.
    const std::vector<StatusChange> temp4 = verifyChanges(rows, 1, 4);
    ASSERT_EQ(temp4.size(), 1u);
    EXPECT_EQ(temp4[0].row, 4);
    EXPECT_EQ(temp4[0].status, StatusStopped);
    EXPECT_TRUE(verifyChanges(rows, 1, 99).empty());
}

TEST(OrderListRules, StopAllMarksLongTermExecutingMainOrdersOnly)
{
    // Only rows 5 and 7 qualify. Order 6 is executing but temporary, row 8 is order 7's sub-order,
    // and orders 3 and 4 are still new.
    EXPECT_EQ(stopAllRows(sampleRows(), 1), (std::vector<int>{5, 7}));
}

TEST(OrderListRules, AnActionWritesTheWholeOrderOrTheSubOrderAlone)
{
    const std::vector<OrderLine> rows = sampleRows();
    // Acting on sub-number 1 writes every row of the order, which here is rows 1 to 3. Acting on
    // any other sub-number writes that one row alone.
    EXPECT_EQ(actedRows(rows, 1, 3, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(actedRows(rows, 1, 3, 2), (std::vector<int>{2}));
    EXPECT_EQ(actedRows(rows, 1, 7, 1), (std::vector<int>{7, 8}));
    EXPECT_TRUE(actedRows(rows, 1, 99, 1).empty());
}

// A row's cells made of its line: a main order's marker, type, times and
// billing; a sub-order's row without what only its main order shows.
TEST(OrderListRules, ARowShowsItsLine)
{
    // A stopped long-term main order with every displayed field set. Its sub-order carries only
    // the dose and the billing attribute.
    OrderLine main = key(0, "药品", 12, 1, StatusStopped);
    main.start = at("2024-03-05 08:07:59");
    main.stop = at("2024-03-06 09:10:00");
    main.submitted = at("2024-03-05 07:59:00");
    main.orderText = u8(" 阿莫西林 ");
    main.freqDetail = u8(" 饭后服 ");
    main.dosage = 0.5;
    main.dosageUnit = QStringLiteral("g");
    main.billingAttr = 1;
    main.totalCosts = QVariant::fromValue(Currency::fromString(QStringLiteral("12.5")));
    main.route = u8("口服");
    main.stopNurse = u8("刘娟");
    main.orderedBy = QStringLiteral("0301");
    OrderLine sub = key({}, "", 12, 2, StatusStopped);
    sub.dosage = 500;
    sub.dosageUnit = QStringLiteral("mg");
    sub.billingAttr = 2;
    struct Case
    {
        const OrderLine& line;
        Column column;
        QString text;
    };
    // The dose unit column stays empty because the unit is already joined onto the dose cell.
    const Case cases[] = {
        {main, ColMarker, Marker},
        {main, ColType, QStringLiteral("0")},
        {main, ColStart, QStringLiteral("2024-03-05 08:07")},
        {main, ColText, u8("阿莫西林【饭后服】")},
        {main, ColDose, QStringLiteral("0.5g")},
        {main, ColStop, QStringLiteral("2024-03-06 09:10")},
        {main, ColOrderNo, QStringLiteral("12")},
        {main, ColSubNo, QStringLiteral("1")},
        {main, ColStatus, QStringLiteral("3")},
        {main, ColBilled, QStringLiteral("12.5")},
        {main, ColSubmitted, QStringLiteral("2024-03-05 07:59")},
        {main, ColDoseUnit, QString()},
        {sub, ColMarker, QString()},
        {sub, ColType, QString()},
        {sub, ColStart, QString()},
        {sub, ColDose, QStringLiteral("500mg")},
        {sub, ColSubNo, QStringLiteral("2")},
        {sub, ColBilled, u8("自带药")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellText(c.line, c.column), c.text) << "sub " << c.line.subNo << " column " << c.column;
    // Stopped with type "0", the marker takes the long-term stop colour from colours.
    EXPECT_EQ(markerColor(colours(), main), rgbColor(255, 0, 0));
    // The stop dialog's start: the minute the row shows.
    EXPECT_EQ(shownTime(main.start), QDateTime(QDate(2024, 3, 5), QTime(8, 7)));
    // A missing start and the date zero both give an invalid time, so the stop dialog gets no
    // start to check against.
    EXPECT_FALSE(shownTime(QDateTime()).isValid());
    EXPECT_FALSE(shownTime(dateZero()).isValid());
}

// A shown row against the same order read now: what another workstation may
// have changed counts, what the list itself writes after an action does not.
TEST(OrderListRules, ARowShowsItsOrderAsStoredUnlessChangedElsewhere)
{
    OrderLine newMain = key(0, "药品", 5, 1, StatusNew);
    newMain.start = at("2024-03-05 09:30:00");
    newMain.orderText = u8("硝苯地平片 10mg");
    newMain.dosage = 20.0;
    newMain.dosageUnit = QStringLiteral("mg");
    newMain.route = u8("口服");
    newMain.frequency = QStringLiteral("tid");
    newMain.billingAttr = 1;
    // The cost is a plain double here, not a Currency; no case changes it.
    newMain.totalCosts = 0.5;
    newMain.orderedBy = QStringLiteral("0301");
    OrderLine newSub = newMain;
    newSub.orderClass.clear();
    newSub.subNo = 2;
    OrderLine executingMain = newMain;
    executingMain.status = StatusExecuting;
    OrderLine executingSub = newSub;
    executingSub.status = StatusExecuting;

    using Change = std::function<void(OrderLine&)>;
    struct Case
    {
        const char* what;
        const OrderLine& shown;
        Change change;  // how the stored line differs
        bool same;
    };
    // A dose read back as the whole number 20 still equals 20.0. A start moved within the same
    // minute also counts as unchanged, because the grid shows minutes.
    const Case cases[] = {
        {"new order unchanged", newMain, [](OrderLine&) {}, true},
        {"same dose read as a whole number", newMain, [](OrderLine& l) { l.dosage = 20; }, true},
        {"dose changed", newMain, [](OrderLine& l) { l.dosage = 30.0; }, false},
        {"dose unit changed", newMain, [](OrderLine& l) { l.dosageUnit = QStringLiteral("g"); }, false},
        {"type changed", newMain, [](OrderLine& l) { l.type = 1; }, false},
        {"start changed", newMain, [](OrderLine& l) { l.start = at("2024-03-05 10:00:00"); }, false},
        {"start changed within its minute", newMain, [](OrderLine& l) { l.start = at("2024-03-05 09:30:59"); }, true},
        {"text changed", newMain, [](OrderLine& l) { l.orderText = u8("硝苯地平片 20mg"); }, false},
        {"route changed", newMain, [](OrderLine& l) { l.route = u8("舌下含服"); }, false},
        {"frequency changed", newMain, [](OrderLine& l) { l.frequency = QStringLiteral("bid"); }, false},
        {"billing changed", newMain, [](OrderLine& l) { l.billingAttr = 2; }, false},
        {"department changed", newMain, [](OrderLine& l) { l.orderedBy = QStringLiteral("0302"); }, false},
        {"verified elsewhere", newMain, [](OrderLine& l) { l.status = StatusExecuting; }, false},
        {"sub-order's dose changed", newSub, [](OrderLine& l) { l.dosage = 30.0; }, false},
        {"sub-order verified elsewhere", newSub, [](OrderLine& l) { l.status = StatusExecuting; }, false},
        {"stopped elsewhere", executingMain, [](OrderLine& l) { l.status = StatusStopped; }, false},
        // The list writes these itself: the verification time from its own
        // clock, the stop of a stop, and the sub-orders' status as it guessed it.
        {"verified here a minute apart", executingMain, [](OrderLine& l) { l.start = at("2024-03-05 10:01:00"); }, true},
        {"stop time written here", executingMain, [](OrderLine& l) { l.stop = at("2024-03-05 14:07:00"); }, true},
        {"stop nurse written here", executingMain, [](OrderLine& l) { l.stopNurse = u8("王护士"); }, true},
        {"sub-order stopped with its main order", executingSub, [](OrderLine& l) { l.status = StatusStopped; },
         true},
        {"submission time of a new order", newMain, [](OrderLine& l) { l.submitted = at("2024-03-05 09:31:00"); }, true},
    };
    for (const Case& c : cases) {
        // Each stored line is a copy of the shown one with the case's single change applied. The
        // result therefore isolates the one field the change touches.
        OrderLine stored = c.shown;
        c.change(stored);
        EXPECT_EQ(showsAsStored(c.shown, stored), c.same) << c.what;
    }
}

TEST(OrderListRules, OwnDepartmentTrimsTheCellOnly)
{
    // Only the cell, the first argument, is trimmed. A padded login department never matches, an
    // empty cell matches only an empty department, and two empty values count as the same
    // department.
    EXPECT_TRUE(ownDepartment(QStringLiteral(" 0301 "), QStringLiteral("0301")));
    EXPECT_FALSE(ownDepartment(QStringLiteral("0301"), QStringLiteral("0301 ")));
    EXPECT_FALSE(ownDepartment(QString(), QStringLiteral("0301")));
    EXPECT_TRUE(ownDepartment(QString(), QString()));
}

// ---- the queries on the demo store

class OrderQueries : public DemoStoreTest
{
protected:
    Recordset run(const BoundSql& q)
    {
        // The builder's SQL text runs with its bound parameters, never with values pasted into the
        // text.
        SQLExcute sql;
        return sql.ExecuteSQLText(q.text, q.params);
    }
    qint64 count(const QString& where)
    {
        // The where text is appended straight after "visit_id = 1", so every filter passed in must
        // begin with " and" or be empty.
        return scalar(QStringLiteral("select count(*) from ordadm.orders where patient_id = 'P0001' and visit_id = 1") +
                      where)
            .toLongLong();
    }
};

TEST_F(OrderQueries, FiltersSelectTheirRowsInOrderNumberOrder)
{
    struct Case
    {
        TypeFilter type;
        std::optional<int> status;
        const char* cls;
        const char* where;
    };
    // Each where text is the filter the builder's rows must match in number. The class "全部", an
    // empty class and a blank class all mean no class filter. The quoted text is bound as an
    // ordinary class value that no row has, so it must give the zero rows of "1 = 0".
    const Case cases[] = {
        {TypeFilter::Both, std::nullopt, "全部", ""},
        {TypeFilter::LongTerm, std::nullopt, "", " and repeat_indicator = 0"},
        {TypeFilter::Temporary, std::nullopt, "  ", " and repeat_indicator = 1"},
        {TypeFilter::Both, 1, "全部", " and order_status = 1"},
        {TypeFilter::Both, 4, "全部", " and order_status = 4"},
        {TypeFilter::LongTerm, 2, "药品", " and repeat_indicator = 0 and order_status = 2 and order_class = '药品'"},
        {TypeFilter::Both, std::nullopt, "化验", " and order_class = '化验'"},
        // A class text is a value, never SQL.
        {TypeFilter::Both, std::nullopt, "药品' or '1'='1", " and 1 = 0"},
    };
    // An action's check reads the same rows under its lock.
    for (const Case& c : cases) {
        // Both lock modes must give the same count and the same order.
        for (ReadLock lock : {ReadLock::None, ReadLock::UntilCommit}) {
            Recordset rs = run(ordersQuery(QStringLiteral("P0001"), 1, c.type, c.status, u8(c.cls), lock));
            EXPECT_EQ(rs.RecordCount(), count(u8(c.where))) << c.where << (lock == ReadLock::None ? "" : " locked");
            // Starting both at 0 requires the first row to have an order number above 0. From
            // there each row must come strictly after the one before, by order number and then by
            // sub-number.
            int lastNo = 0, lastSub = 0;
            for (; !rs.Eof(); rs.MoveNext()) {
                const int no = rs.Fields(QStringLiteral("order_no")).Value().toInt();
                const int sub = rs.Fields(QStringLiteral("order_sub_no")).Value().toInt();
                EXPECT_TRUE(no > lastNo || (no == lastNo && sub > lastSub)) << c.where;
                lastNo = no;
                lastSub = sub;
            }
        }
    }
    // Guards against a demo visit so small that every filter above passes with no rows.
    EXPECT_GT(count(QString()), 10);
}

TEST_F(OrderQueries, TodaysOrdersAreThoseStartedOrStoppedThatDay)
{
    Recordset rs = run(todayOrdersQuery(QStringLiteral("P0001"), 1, demoNow().date()));
    // The literal day in this count has to be demoNow's date for the two counts to match.
    const qint64 expected = count(QStringLiteral(" and (start_time like '2024-03-05%' or stop_time like '2024-03-05%')"));
    EXPECT_GT(expected, 0);
    EXPECT_EQ(rs.RecordCount(), expected);
    // A day with no orders gives an empty result.
    EXPECT_EQ(run(todayOrdersQuery(QStringLiteral("P0001"), 1, QDate(2020, 1, 1))).RecordCount(), 0);
}

TEST_F(OrderQueries, ReturnedDrugOrdersComeOncePerNegativeDrugLine)
{
    // Counts negative drug bill lines (item classes A and B) that carry an order number.
    const qint64 lines =
        scalar(QStringLiteral("select count(*) from inpbill.inp_bill_detail where patient_id = 'P0001' and visit_id = 1"
                              " and item_class in ('A','B') and amount < 0 and order_no > 0"))
            .toLongLong();
    // The patient id is padded with spaces, yet it must still find P0001's lines.
    Recordset rs = run(returnedDrugOrdersQuery(QStringLiteral(" P0001 "), 1));
    EXPECT_EQ(rs.RecordCount(), lines);
    // Another negative line of the same order lists it twice.
    if (lines > 0) {
        // This copies one negative line under a new item number, so the query's count rises by
        // one. The query returns one row per line, not one per order.
        store->execute(QStringLiteral("insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no, item_class,"
                                      " item_name, item_code, amount, order_no, order_sub_no)"
                                      " select patient_id, visit_id, 99999, item_class, item_name, item_code, amount,"
                                      " order_no, order_sub_no from inpbill.inp_bill_detail where patient_id = 'P0001'"
                                      " and item_class in ('A','B') and amount < 0 and order_no > 0 limit 1"));
        EXPECT_EQ(run(returnedDrugOrdersQuery(QStringLiteral("P0001"), 1)).RecordCount(), lines + 1);
    }
}

TEST_F(OrderQueries, OperatorOfTheLoginDepartment)
{
    Recordset rs = run(operatorQuery(Demo::OperatorName, Demo::Dept1));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(QStringLiteral("emp_no")).Text(), Demo::OperatorEmpNo);
    // The name with a quote trick is bound as a value, so no operator row matches it.
    EXPECT_TRUE(run(operatorQuery(Demo::OperatorName + QStringLiteral("' or '1'='1"), Demo::Dept1)).Eof());
}

TEST_F(OrderQueries, GridRowsOfMainAndSubOrders)
{
    const BoundSql q = ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString());
    Recordset rs = run(q);
    SQLExcute sql;
    // readOrderLines reads the same query, and the loop walks the recordset in step with it.
    // Comparing row by row relies on both reads returning rows in the same order.
    const std::vector<OrderLine> lines = readOrderLines(sql, q);
    ASSERT_EQ(qint64(lines.size()), rs.RecordCount());
    bool sawMain = false, sawSub = false, sawStopped = false;
    for (const OrderLine& line : lines) {
        auto c = [&line](int col) { return cellText(line, col); };
        const bool main = rs.Fields(QStringLiteral("order_sub_no")).Value().toInt() == 1;
        EXPECT_EQ(line.isMainOrder(), main);
        EXPECT_EQ(c(ColOrderNo), rs.Fields(QStringLiteral("order_no")).Text());
        EXPECT_EQ(c(ColSubNo), rs.Fields(QStringLiteral("order_sub_no")).Text());
        EXPECT_EQ(c(ColStatus), rs.Fields(QStringLiteral("order_status")).Text());
        if (main) {
            sawMain = true;
            EXPECT_EQ(c(ColMarker), Marker);
            EXPECT_EQ(c(ColClass), rs.Fields(QStringLiteral("order_class")).Text());
            EXPECT_EQ(c(ColStart), gridTime(rs.Fields(QStringLiteral("start_time")).Value().toDateTime()));
            // Sixteen characters is the "yyyy-MM-dd HH:mm" form that gridTime produces.
            EXPECT_EQ(c(ColStart).size(), 16) << c(ColStart).toStdString();
            EXPECT_FALSE(c(ColOrderedBy).isEmpty());
            if (c(ColStatus) == QLatin1String("3")) {
                sawStopped = true;
                // Temporary orders are finished on verification, without a stop time.
                EXPECT_EQ(c(ColStop).size(), c(ColType) == QLatin1String("0") ? 16 : 0);
            } else {
                EXPECT_TRUE(c(ColStop).isEmpty());
            }
        } else {
            sawSub = true;
            // Every column that belongs only to the main order must be blank on a sub-order row,
            // while its text and dose still show.
            for (int col : {ColMarker, ColType, ColClass, ColStart, ColRoute, ColFrequency, ColStop, ColStopNurse,
                            ColSubmitted, ColOrderedBy})
                EXPECT_TRUE(c(col).isEmpty()) << "column " << col;
            EXPECT_FALSE(c(ColText).isEmpty());
            EXPECT_FALSE(c(ColDose).isEmpty());
        }
        EXPECT_FALSE(c(ColBilled).isEmpty());
        rs.MoveNext();
    }
    EXPECT_TRUE(sawMain && sawSub && sawStopped);
}

// A line's times show as their date-times, here and in a zone that changes
// its clocks (a gap, a repeated hour, either side of them), for the date zero
// that shows nothing, and at a day's first and last second.
TEST_F(OrderQueries, GridTimesShowAsTheirDateTimes)
{
    // In the Europe/Berlin zone, 2024-03-31 02:30 falls in the spring gap and 2024-10-27 02:30 in
    // the repeated autumn hour. The neighbouring times sit just either side of these changes.
    const char* const times[] = {"2024-03-05 09:30:00", "2024-03-31 02:30:00", "2024-03-31 01:59:59",
                                 "2024-03-31 03:00:00", "2024-10-27 02:30:00", "2024-10-27 03:30:00",
                                 "1899-12-30 00:00:00", "2024-07-01 00:00:00", "2024-07-01 23:59:59",
                                 "1899-12-30 08:15:00"};
    Recordset orders = run(ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString()));
    std::vector<std::pair<qlonglong, qlonglong>> keys;
    for (; !orders.Eof(); orders.MoveNext())
        keys.emplace_back(orders.Fields(QStringLiteral("order_no")).Value().toLongLong(),
                          orders.Fields(QStringLiteral("order_sub_no")).Value().toLongLong());
    // At least ten rows are needed so that every listed time lands on some row.
    ASSERT_GE(keys.size(), std::size(times));
    SQLExcute sql;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Start and submission get the i-th time and stop gets the time three places on. Each main
        // row's columns therefore differ, and every time reaches every column somewhere.
        const QString at = QString::fromLatin1(times[i % std::size(times)]);
        const QString other = QString::fromLatin1(times[(i + 3) % std::size(times)]);
        sql.ExecuteSQLText(QStringLiteral("update ordadm.dbo.orders set start_time = ?, stop_time = ?, up_time = ?,"
                                          " order_status = 3 where patient_id = 'P0001' and visit_id = 1"
                                          " and order_no = ? and order_sub_no = ?"),
                           {at, other, at, keys[i].first, keys[i].second});
    }
    // The zone is saved now and restored after the loop, so the change does not leak into later
    // tests.
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // The empty zone leaves TZ as it is, so the first pass runs in the starting zone. tzset makes
    // the C library read TZ again before each pass.
    for (const char* zone : {"", "Europe/Berlin", "America/Santiago"}) {
        SCOPED_TRACE(zone);
        if (*zone)
            qputenv("TZ", zone);
        tzset();
        const BoundSql q = ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString());
        const std::vector<OrderLine> lines = readOrderLines(sql, q);
        Recordset rs = run(q);
        ASSERT_EQ(qint64(lines.size()), rs.RecordCount());
        int compared = 0;
        for (size_t r = 0; r < lines.size(); ++r, rs.MoveNext()) {
            if (!lines[r].isMainOrder())
                continue;
            for (auto [col, field] : {std::pair{ColStart, "start_time"}, std::pair{ColStop, "stop_time"},
                                      std::pair{ColSubmitted, "up_time"}}) {
                // A time in the gap of a change of the clocks is no date-time.
                QString asDateTime;
                try {
                    // CDate throws AppError for a time that falls in a clock-change gap. Such a
                    // cell has no date-time to compare against and is skipped.
                    asDateTime = gridTime(CDate(rs.Fields(QString::fromLatin1(field)).Value()));
                } catch (const AppError&) {
                    continue;
                }
                // The cell built by readOrderLines must equal gridTime applied to the same stored
                // value converted in the current zone.
                EXPECT_EQ(cellText(lines[r], col), asDateTime) << "row " << r << " column " << col;
                ++compared;
            }
        }
        // Ensures each zone compared at least one time, so the pass cannot succeed by skipping
        // everything.
        EXPECT_GT(compared, 0);
    }
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    tzset();
}

// The dose and the billed amount as stored: a whole number, a fraction and
// Null for the dose; each billing attribute, Null among them, with the
// amount shown for a billed order alone.
TEST_F(OrderQueries, DoseAndBilledCellsShowTheStoredValues)
{
    SQLExcute sql;
    const BoundSql q = ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString());
    // Rows come back in order-number order, so this is the first order, and the updates below
    // change only its main row.
    const qlonglong first = run(q).Fields(QStringLiteral("order_no")).Value().toLongLong();
    struct Case
    {
        QVariant dosage, attr, costs;
        const char* dose;
        const char* billed;
    };
    // A dose of zero with no costs empties both cells. A missing billing attribute gives the
    // not-charged text even when costs are stored.
    const Case cases[] = {
        {qlonglong(20), 1, 12.5, "20mg", "12.5"},
        {0.5, 2, 12.5, "0.5mg", "自带药"},
        {QVariant(), QVariant(), 12.5, "", "不计价"},
        {1.25, 3, QVariant(), "1.25mg", "不计价"},
        {0.0, 1, QVariant(), "", ""},
    };
    for (const Case& c : cases) {
        sql.ExecuteSQLText(QStringLiteral("update ordadm.dbo.orders set dosage = ?, dosage_unit = 'mg',"
                                          " billing_attr = ?, total_costs = ?"
                                          " where patient_id = 'P0001' and visit_id = 1 and order_no = ?"
                                          " and order_sub_no = 1"),
                           {c.dosage, c.attr, c.costs, first});
        const std::vector<OrderLine> lines = readOrderLines(sql, q);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(cellText(lines.front(), ColDose), u8(c.dose)) << c.dose;
        EXPECT_EQ(cellText(lines.front(), ColBilled), u8(c.billed)) << c.billed;
    }
    // A dose that is no number is a row the list cannot show: the read
    // fails, as for a time that is no date, before any cell is painted.
    sql.ExecuteSQLText(QStringLiteral("update ordadm.dbo.orders set dosage = 'abc'"
                                      " where patient_id = 'P0001' and visit_id = 1 and order_no = ?"
                                      " and order_sub_no = 1"),
                       {first});
    // The read throws on the whole recordset, so a single non-numeric dose produces no lines at
    // all.
    EXPECT_THROW(readOrderLines(sql, q), AppError);
}

// Texts shown as the store gives them: characters beyond the plane, a
// byte-order mark, malformed UTF-8 (as execute() reads each).
TEST_F(OrderQueries, LinesShowTheStoredTextsAsRead)
{
    SQLExcute sql;
    const BoundSql q = ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString());
    const qlonglong first = run(q).Fields(QStringLiteral("order_no")).Value().toLongLong();
    // The value is given as an SQL expression with its own parameters. The order number is added
    // as the last parameter to match the final placeholder.
    auto setText = [&](const QString& valueSql, const QVariantList& params) {
        sql.ExecuteSQLText(QStringLiteral("update ordadm.dbo.orders set order_text = ") + valueSql +
                               QStringLiteral(" where patient_id = 'P0001' and visit_id = 1 and order_no = ?"
                                              " and order_sub_no = 1"),
                           params + QVariantList{first});
    };
    // The first two cases bind a QString. The third stores raw bytes through a blob literal cast
    // to text, which a bound QString cannot produce.
    for (const auto& [what, valueSql, params] :
         {std::tuple{"four-byte UTF-8", QStringLiteral("?"), QVariantList{u8("青霉素\U0001F600")}},
          std::tuple{"byte-order mark", QStringLiteral("?"), QVariantList{QStringLiteral("\uFEFFtid")}},
          std::tuple{"malformed UTF-8", QStringLiteral("cast(x'ff6162fe' as text)"), QVariantList{}}}) {
        SCOPED_TRACE(what);
        setText(valueSql, params);
        const std::vector<OrderLine> lines = readOrderLines(sql, q);
        ASSERT_FALSE(lines.empty());
        // The cell must equal whatever the recordset's Text yields for the same column, however it
        // decodes those bytes, and that text must not be empty.
        const QString stored = run(q).Fields(QStringLiteral("order_text")).Text();
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(cellText(lines.front(), ColText), stored);
    }
}

}  // namespace
