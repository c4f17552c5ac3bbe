#include "orders/OrderListRules.h"

#include "db/DateText.h"
#include "db/PackedRows.h"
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
#include <variant>

using namespace OrderList;

namespace {

SysParam colours()
{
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
        QVariant dosage;
        const char* expected;
    };
    const DoseCase doses[] = {
        {0.5, "0.5ml"}, {2.0, "2ml"}, {250.0, "250ml"}, {1.25, "1.25ml"}, {0.1234, "0.123ml"},
        {0.0, ""},      {-1.0, ""},   {QVariant(), ""},
    };
    for (const DoseCase& c : doses)
        EXPECT_EQ(doseCell(c.dosage, QStringLiteral("ml")), u8(c.expected)) << c.dosage.toString().toStdString();

    EXPECT_EQ(orderTextCell(u8(" 阿莫西林 "), u8("  ")), u8(" 阿莫西林 "));
    EXPECT_EQ(orderTextCell(u8(" 阿莫西林 "), u8(" 饭后服 ")), u8("阿莫西林【饭后服】"));

    struct BilledCase
    {
        QVariant attr;
        const char* expected;
    };
    const BilledCase billed[] = {
        {1, "12.5"}, {2, "自带药"}, {3, "不计价"}, {0, "不计价"}, {QVariant(), "不计价"},
    };
    for (const BilledCase& c : billed)
        EXPECT_EQ(billedCell(c.attr, 12.5), u8(c.expected)) << c.attr.toString().toStdString();

    EXPECT_EQ(gridTime(QDateTime(QDate(2024, 3, 5), QTime(8, 7, 59))), QStringLiteral("2024-03-05 08:07"));
    EXPECT_EQ(gridTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QString());
    EXPECT_EQ(gridTime(QDateTime()), QString());

    EXPECT_EQ(moneyText(Currency()), QStringLiteral(".00"));
    EXPECT_EQ(moneyText(Currency::fromString(QStringLiteral("12345.678"))), QStringLiteral("12,345.68"));
    EXPECT_EQ(moneyText(Currency(-120)), QStringLiteral("-120.00"));
}

RowKey key(const char* type, const char* cls, const char* no, const char* sub, const char* status)
{
    return {u8(type), u8(cls), u8(no), u8(sub), u8(status)};
}

// Rows 1..: a long-term main order 3 with two sub-orders, a temporary order
// 4, a long-term order 5 executing, a new order 6, order 7 as the last main
// order with one sub-order at the end of the grid.
std::vector<RowKey> sampleRows()
{
    return {
        key("0", "药品", "3", "1", "1"), key("", "", "3", "2", "1"),   key("", "", "3", "3", "1"),
        key("1", "化验", "4", "1", "1"), key("0", "护理", "5", "1", "2"), key("1", "药品", "6", "1", "2"),
        key("0", "药品", "7", "1", "2"), key("", "", "7", "2", "2"),
    };
}

TEST(OrderListRules, DeleteTakesAMainOrderWithItsSubOrders)
{
    const std::vector<RowKey> rows = sampleRows();
    struct Case
    {
        int index;
        int span;
    };
    const Case cases[] = {{0, 3}, {1, 1}, {2, 1}, {3, 1}, {6, 2}, {7, 1}, {8, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(deleteSpan(rows, c.index), c.span) << "index " << c.index;
}

TEST(OrderListRules, VerifyFinishesTemporaryMainOrdersAtOnce)
{
    const std::vector<RowKey> rows = sampleRows();
    const std::vector<StatusChange> long3 = verifyChanges(rows, 1, 3);
    ASSERT_EQ(long3.size(), 3u);
    EXPECT_EQ(long3[0].row, 1);
    EXPECT_EQ(long3[0].status, StatusExecuting);
    EXPECT_TRUE(long3[0].mainRow);
    EXPECT_EQ(long3[1].status, StatusExecuting);
    EXPECT_FALSE(long3[1].mainRow);
    EXPECT_EQ(long3[2].row, 3);

    const std::vector<StatusChange> temp4 = verifyChanges(rows, 1, 4);
    ASSERT_EQ(temp4.size(), 1u);
    EXPECT_EQ(temp4[0].row, 4);
    EXPECT_EQ(temp4[0].status, StatusStopped);
    EXPECT_TRUE(verifyChanges(rows, 1, 99).empty());
}

TEST(OrderListRules, StopAllMarksLongTermExecutingMainOrdersOnly)
{
    EXPECT_EQ(stopAllRows(sampleRows(), 1), (std::vector<int>{5, 7}));
}

TEST(OrderListRules, AnActionWritesTheWholeOrderOrTheSubOrderAlone)
{
    const std::vector<RowKey> rows = sampleRows();
    EXPECT_EQ(actedRows(rows, 1, 3, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(actedRows(rows, 1, 3, 2), (std::vector<int>{2}));
    EXPECT_EQ(actedRows(rows, 1, 7, 1), (std::vector<int>{7, 8}));
    EXPECT_TRUE(actedRows(rows, 1, 99, 1).empty());
}

// A shown row against the same order read now: what another workstation may
// have changed counts, what the list itself writes after an action does not.
TEST(OrderListRules, ARowShowsItsOrderAsStoredUnlessChangedElsewhere)
{
    OrderGridRow newMain;
    for (const auto& [column, text] : std::initializer_list<std::pair<Column, const char*>>{
             {ColType, "0"}, {ColClass, "药品"}, {ColStart, "2024-03-05 09:30"}, {ColText, "硝苯地平片 10mg"},
             {ColDose, "20mg"}, {ColDoseUnit, "mg"}, {ColRoute, "口服"}, {ColFrequency, "tid"}, {ColOrderNo, "5"},
             {ColSubNo, "1"}, {ColStatus, "1"}, {ColBilled, "0.50"}, {ColOrderedBy, "0301"}})
        newMain.cells[column] = u8(text);
    newMain.cells[ColMarker] = Marker;
    OrderGridRow newSub = newMain;
    newSub.cells[ColMarker].clear();
    newSub.cells[ColClass].clear();
    newSub.cells[ColSubNo] = QStringLiteral("2");
    OrderGridRow executingMain = newMain;
    executingMain.cells[ColStatus] = QStringLiteral("2");
    OrderGridRow executingSub = newSub;
    executingSub.cells[ColStatus] = QStringLiteral("2");

    struct Case
    {
        const char* what;
        const OrderGridRow& shown;
        Column column;  // the stored row differs in this cell
        const char* stored;
        bool same;
    };
    const Case cases[] = {
        {"new order unchanged", newMain, ColDose, "20mg", true},
        {"dose changed", newMain, ColDose, "30mg", false},
        {"dose unit changed", newMain, ColDoseUnit, "g", false},
        {"type changed", newMain, ColType, "1", false},
        {"start changed", newMain, ColStart, "2024-03-05 10:00", false},
        {"text changed", newMain, ColText, "硝苯地平片 20mg", false},
        {"route changed", newMain, ColRoute, "舌下含服", false},
        {"frequency changed", newMain, ColFrequency, "bid", false},
        {"billing changed", newMain, ColBilled, "自带药", false},
        {"department changed", newMain, ColOrderedBy, "0302", false},
        {"verified elsewhere", newMain, ColStatus, "2", false},
        {"sub-order's dose changed", newSub, ColDose, "30mg", false},
        {"sub-order verified elsewhere", newSub, ColStatus, "2", false},
        {"stopped elsewhere", executingMain, ColStatus, "3", false},
        // The list writes these itself: the verification time from its own
        // clock, the stop of a stop, and the sub-orders' status as it guessed it.
        {"verified here a minute apart", executingMain, ColStart, "2024-03-05 10:01", true},
        {"stop time written here", executingMain, ColStop, "2024-03-05 14:07", true},
        {"stop nurse written here", executingMain, ColStopNurse, "王护士", true},
        {"sub-order stopped with its main order", executingSub, ColStatus, "3", true},
        {"submission time of a new order", newMain, ColSubmitted, "2024-03-05 09:31", true},
    };
    for (const Case& c : cases) {
        OrderGridRow stored = c.shown;
        stored.cells[c.column] = u8(c.stored);
        EXPECT_EQ(showsAsStored(c.shown, stored), c.same) << c.what;
    }
}

TEST(OrderListRules, OwnDepartmentTrimsTheCellOnly)
{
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
        SQLExcute sql;
        return sql.ExecuteSQLText(q.text, q.params);
    }
    qint64 count(const QString& where)
    {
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
        for (ReadLock lock : {ReadLock::None, ReadLock::UntilCommit}) {
            Recordset rs = run(ordersQuery(QStringLiteral("P0001"), 1, c.type, c.status, u8(c.cls), lock));
            EXPECT_EQ(rs.RecordCount(), count(u8(c.where))) << c.where << (lock == ReadLock::None ? "" : " locked");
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
    EXPECT_GT(count(QString()), 10);
}

TEST_F(OrderQueries, TodaysOrdersAreThoseStartedOrStoppedThatDay)
{
    Recordset rs = run(todayOrdersQuery(QStringLiteral("P0001"), 1, demoNow().date()));
    const qint64 expected = count(QStringLiteral(" and (start_time like '2024-03-05%' or stop_time like '2024-03-05%')"));
    EXPECT_GT(expected, 0);
    EXPECT_EQ(rs.RecordCount(), expected);
    EXPECT_EQ(run(todayOrdersQuery(QStringLiteral("P0001"), 1, QDate(2020, 1, 1))).RecordCount(), 0);
}

TEST_F(OrderQueries, ReturnedDrugOrdersComeOncePerNegativeDrugLine)
{
    const qint64 lines =
        scalar(QStringLiteral("select count(*) from inpbill.inp_bill_detail where patient_id = 'P0001' and visit_id = 1"
                              " and item_class in ('A','B') and amount < 0 and order_no > 0"))
            .toLongLong();
    Recordset rs = run(returnedDrugOrdersQuery(QStringLiteral(" P0001 "), 1));
    EXPECT_EQ(rs.RecordCount(), lines);
    // Another negative line of the same order lists it twice.
    if (lines > 0) {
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
    EXPECT_TRUE(run(operatorQuery(Demo::OperatorName + QStringLiteral("' or '1'='1"), Demo::Dept1)).Eof());
}

TEST_F(OrderQueries, GridRowsOfMainAndSubOrders)
{
    Recordset rs = run(ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString()));
    bool sawMain = false, sawSub = false, sawStopped = false;
    for (; !rs.Eof(); rs.MoveNext()) {
        const OrderGridRow row = gridRowOf(rs);
        const auto& c = row.cells;
        const bool main = rs.Fields(QStringLiteral("order_sub_no")).Value().toInt() == 1;
        EXPECT_EQ(row.isMainOrder(), main);
        if (main) {
            sawMain = true;
            EXPECT_EQ(c[ColMarker], Marker);
            EXPECT_EQ(c[ColStart].size(), 16) << c[ColStart].toStdString();
            EXPECT_FALSE(c[ColOrderedBy].isEmpty());
            if (c[ColStatus] == QLatin1String("3")) {
                sawStopped = true;
                // Temporary orders are finished on verification, without a stop time.
                EXPECT_EQ(c[ColStop].size(), c[ColType] == QLatin1String("0") ? 16 : 0);
            } else {
                EXPECT_TRUE(c[ColStop].isEmpty());
            }
        } else {
            sawSub = true;
            for (int col : {ColMarker, ColType, ColClass, ColStart, ColRoute, ColFrequency, ColStop, ColStopNurse,
                            ColSubmitted, ColOrderedBy})
                EXPECT_TRUE(c[size_t(col)].isEmpty()) << "column " << col;
            EXPECT_FALSE(c[ColText].isEmpty());
            EXPECT_FALSE(c[ColDose].isEmpty());
        }
        EXPECT_FALSE(c[ColOrderNo].isEmpty());
        EXPECT_FALSE(c[ColBilled].isEmpty());
    }
    EXPECT_TRUE(sawMain && sawSub && sawStopped);
}

// The list may read its dates as the digits of their stored texts; its cells must
// come out as from the date-times, here and in a zone that changes its
// clocks (a gap, a repeated hour, either side of them), for the date zero
// that shows nothing, and at a day's first and last second.
TEST_F(OrderQueries, GridTimesReadAsStoredTextsShowAsDateTimes)
{
    const char* const times[] = {"2024-03-05 09:30:00", "2024-03-31 02:30:00", "2024-03-31 01:59:59",
                                 "2024-03-31 03:00:00", "2024-10-27 02:30:00", "2024-10-27 03:30:00",
                                 "1899-12-30 00:00:00", "2024-07-01 00:00:00", "2024-07-01 23:59:59",
                                 "1899-12-30 08:15:00"};
    Recordset orders = run(ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString()));
    std::vector<std::pair<qlonglong, qlonglong>> keys;
    for (; !orders.Eof(); orders.MoveNext())
        keys.emplace_back(orders.Fields(QStringLiteral("order_no")).Value().toLongLong(),
                          orders.Fields(QStringLiteral("order_sub_no")).Value().toLongLong());
    ASSERT_GE(keys.size(), std::size(times));
    SQLExcute sql;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QString at = QString::fromLatin1(times[i % std::size(times)]);
        const QString other = QString::fromLatin1(times[(i + 3) % std::size(times)]);
        sql.ExecuteSQLText(QStringLiteral("update ordadm.dbo.orders set start_time = ?, stop_time = ?, up_time = ?,"
                                          " order_status = 3 where patient_id = 'P0001' and visit_id = 1"
                                          " and order_no = ? and order_sub_no = ?"),
                           {at, other, at, keys[i].first, keys[i].second});
    }
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* zone : {"", "Europe/Berlin", "America/Santiago"}) {
        SCOPED_TRACE(zone);
        if (*zone)
            qputenv("TZ", zone);
        tzset();
        const BoundSql q = ordersQuery(QStringLiteral("P0001"), 1, TypeFilter::Both, std::nullopt, QString());
        auto cellsOf = [&](bool asStored) {
            std::optional<DateText::StoredDateDigits> stored;
            if (asStored)
                stored.emplace();
            Recordset rs = sql.ExecuteSQLText(q.text, q.params, gridFields());
            std::vector<OrderGridRow> rows;
            int texts = 0;
            for (; !rs.Eof(); rs.MoveNext()) {
                texts += rs.Fields(QStringLiteral("start_time")).Value().metaType()
                         == QMetaType::fromType<DateText::StoredDigits>();
                // A time in the gap of a change of the clocks is no date-time:
                // the row fails either way, and an empty row stands for that.
                try {
                    rows.push_back(gridRowOf(rs));
                } catch (const AppError&) {
                    rows.emplace_back();
                }
            }
            EXPECT_EQ(texts > 0, asStored);
            return rows;
        };
        const std::vector<OrderGridRow> asDateTimes = cellsOf(false), asTexts = cellsOf(true);
        ASSERT_EQ(asTexts.size(), asDateTimes.size());
        for (size_t r = 0; r < asTexts.size(); ++r)
            for (int c : {ColStart, ColStop, ColSubmitted}) {
                EXPECT_EQ(asTexts[r].cells[size_t(c)], asDateTimes[r].cells[size_t(c)])
                    << "row " << r << " column " << c;
                EXPECT_EQ(asTexts[r].cells[size_t(c)].isNull(), asDateTimes[r].cells[size_t(c)].isNull());
            }
    }
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    tzset();
}

// A main row's own texts (its times, its order number) share one block of
// memory; each must still behave as a text of its own: changed without
// touching the others, kept after the row and the reader are gone, and
// terminated where a C API reads it.
TEST(OrderListRules, TextsOfARowStandAlone)
{
    QStringList names = gridFields();
    std::vector<QVariant> v(size_t(names.size()));
    auto set = [&](const char* field, const QVariant& value) { v[size_t(names.indexOf(QString::fromLatin1(field)))] = value; };
    set("order_sub_no", qlonglong(1));
    set("Order_CLass", u8("药品"));
    set("order_status", qlonglong(3));
    set("Repeat_Indicator", qlonglong(0));
    set("order_no", qlonglong(-1234));
    set("start_time", QDateTime(QDate(2024, 3, 5), QTime(8, 7)));
    set("stop_time", QDateTime(QDate(2024, 3, 6), QTime(9, 10)));
    set("Up_Time", QDateTime(QDate(10000, 1, 2), QTime(3, 4)));
    QString start, stop, number, submitted;
    {
        Recordset rs(names, {v});
        GridRowReader reader(rs);
        OrderGridRow row;
        reader.read(rs, row);
        start = row.cells[ColStart];
        stop = row.cells[ColStop];
        number = row.cells[ColOrderNo];
        submitted = row.cells[ColSubmitted];
    }
    EXPECT_EQ(start, QStringLiteral("2024-03-05 08:07"));
    EXPECT_EQ(stop, QStringLiteral("2024-03-06 09:10"));
    EXPECT_EQ(number, QStringLiteral("-1234"));
    EXPECT_EQ(submitted, gridTime(QDateTime(QDate(10000, 1, 2), QTime(3, 4))));
    for (const QString* text : {&start, &stop, &number})
        EXPECT_EQ(text->utf16()[text->size()], 0) << text->toStdString();
    QString changed = start;
    changed += QStringLiteral(" 起");
    stop.append(QStringLiteral("!"));
    number.replace(0, 1, QStringLiteral("#"));
    EXPECT_EQ(changed, u8("2024-03-05 08:07 起"));
    EXPECT_EQ(start, QStringLiteral("2024-03-05 08:07"));
    EXPECT_EQ(stop, QStringLiteral("2024-03-06 09:10!"));
    EXPECT_EQ(number, QStringLiteral("#1234"));
    start.clear();
    EXPECT_EQ(stop, QStringLiteral("2024-03-06 09:10!"));
}

// A main order's times and number are cut from one piece of the row's,
// sized to what the row shows: the stop time only on a stopped order, the
// number by its digits. Every status, with a stop time stored or not, and
// numbers of one digit up to the longest there are, read one after the
// other and each alone, show each text whole and terminated.
TEST(OrderListRules, MainOrderTimesAndNumbersAcrossStatuses)
{
    const QStringList names = gridFields();
    auto at = [&names](const char* field) { return size_t(names.indexOf(QString::fromLatin1(field))); };
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 7));
    const QDateTime stop(QDate(2024, 3, 6), QTime(9, 10));
    const QDateTime submitted(QDate(2024, 3, 5), QTime(7, 59));
    struct Case
    {
        qint64 status;
        qint64 orderNo;
        bool stopStored;
        const char* shownStop;
    };
    const Case cases[] = {
        {1, 7, false, ""},
        {1, 7, true, ""},
        {2, 2147483647, true, ""},
        {3, 12, true, "2024-03-06 09:10"},
        {3, std::numeric_limits<qint64>::min(), true, "2024-03-06 09:10"},
        {3, 5, false, ""},
        {4, std::numeric_limits<qint64>::max(), true, ""},
        {9, -1, true, ""},
    };
    std::vector<std::vector<QVariant>> rows;
    for (const Case& c : cases) {
        std::vector<QVariant> v(size_t(names.size()));
        v[at("order_sub_no")] = qlonglong(1);
        v[at("Repeat_Indicator")] = qlonglong(0);
        v[at("Order_CLass")] = u8("治疗");
        v[at("order_status")] = qlonglong(c.status);
        v[at("order_no")] = qlonglong(c.orderNo);
        v[at("start_time")] = start;
        if (c.stopStored)
            v[at("stop_time")] = stop;
        v[at("Up_Time")] = submitted;
        v[at("Order_Text")] = u8("换药");
        rows.push_back(std::move(v));
    }
    Recordset rs(names, rows);
    GridRowReader reader(rs);
    OrderGridRow read;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << ", order " << c.orderNo);
        reader.read(rs, read);
        const OrderGridRow alone = gridRowOf(rs);
        EXPECT_EQ(read.cells, alone.cells);
        EXPECT_EQ(read.cells[ColStart], QStringLiteral("2024-03-05 08:07"));
        EXPECT_EQ(read.cells[ColStop], QString::fromLatin1(c.shownStop));
        EXPECT_EQ(read.cells[ColOrderNo], QString::number(c.orderNo));
        EXPECT_EQ(read.cells[ColSubmitted], QStringLiteral("2024-03-05 07:59"));
        for (int col : {ColStart, ColStop, ColOrderNo, ColSubmitted}) {
            const QString& text = read.cells[size_t(col)];
            if (!text.isEmpty()) {
                EXPECT_EQ(text.utf16()[text.size()], 0) << "column " << col;
            }
        }
        rs.MoveNext();
    }
}

// The own texts (times, numbers) of many main rows read by one reader, of
// each status and with numbers of every length, kept past the reader, still
// read as each row read alone, each text terminated, and a text changed
// changes no other row's.
TEST(OrderListRules, OwnTextsOfManyRowsStandAlone)
{
    const QStringList names = gridFields();
    auto at = [&names](const char* field) { return size_t(names.indexOf(QString::fromLatin1(field))); };
    const qint64 numbers[] = {7, -1, 12345, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0};
    std::vector<std::vector<QVariant>> rows;
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        std::vector<QVariant> v(size_t(names.size()));
        v[at("order_sub_no")] = qlonglong(1);
        v[at("Repeat_Indicator")] = qlonglong(i % 2);
        v[at("Order_CLass")] = u8("治疗");
        v[at("order_status")] = qlonglong(1 + i % 4);
        // Added as the bits are: the extremes wrap round, as they may in the store.
        v[at("order_no")] = qlonglong(quint64(numbers[i % std::size(numbers)]) + quint64(i % 3 == 0 ? 0 : i));
        v[at("start_time")] = QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60));
        v[at("stop_time")] = QDateTime(QDate(2025, 1 + i % 12, 1 + i % 28), QTime(23 - i % 24, 59 - i % 60));
        v[at("Up_Time")] = QDateTime(QDate(2023, 12, 31), QTime(i % 24, 0));
        rows.push_back(std::move(v));
    }
    Recordset rs(names, rows);
    std::vector<OrderGridRow> kept;
    {
        GridRowReader reader(rs);
        for (; !rs.Eof(); rs.MoveNext()) {
            OrderGridRow row;
            reader.read(rs, row);
            kept.push_back(row);
        }
    }
    std::vector<int> changed;
    auto checkAll = [&] {
        rs.MoveFirst();
        for (int r = 0; r < count; ++r, rs.MoveNext()) {
            if (std::find(changed.begin(), changed.end(), r) != changed.end())
                continue;
            const OrderGridRow alone = gridRowOf(rs);
            for (int col : {ColStart, ColStop, ColOrderNo, ColSubmitted}) {
                const QString& text = kept[size_t(r)].cells[size_t(col)];
                ASSERT_EQ(text, alone.cells[size_t(col)]) << "row " << r << " column " << col;
                if (!text.isEmpty()) {
                    ASSERT_EQ(text.utf16()[text.size()], 0) << "row " << r << " column " << col;
                }
            }
        }
    };
    checkAll();
    for (const int r : {0, 1, count / 2, count - 1}) {
        SCOPED_TRACE(testing::Message() << "row " << r << " changed");
        OrderGridRow& row = kept[size_t(r)];
        const QString before = row.cells[ColStart];
        row.cells[ColStart].append(QStringLiteral("!"));
        row.cells[ColOrderNo].replace(0, 1, QStringLiteral("#"));
        EXPECT_EQ(row.cells[ColStart], before + QStringLiteral("!"));
        changed.push_back(r);
        checkAll();
        row = OrderGridRow();
        checkAll();
    }
}

// A reader kept over a whole set shares the texts of repeated values; each
// row must still read as a reader of that row alone reads it. The rows mix
// what may look alike and is not: a dose of the same value as an integer and
// as a real, the same dose in other units, the same amount under other billing
// attributes, more distinct doses than are kept, an order number on its
// sub-order rows and the next order's.
TEST(OrderListRules, RowsReadInOneGoReadAsEachRowAlone)
{
    const QStringList names = gridFields();
    auto at = [&names](const char* field) { return int(names.indexOf(QString::fromLatin1(field))); };
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 7, 59));
    std::vector<std::vector<QVariant>> rows;
    auto add = [&](int orderNo, int subNo, const QVariant& dosage, const char* unit, const QVariant& attr,
                   const QVariant& costs) {
        std::vector<QVariant> v(size_t(names.size()));
        v[size_t(at("order_sub_no"))] = qlonglong(subNo);
        v[size_t(at("Repeat_Indicator"))] = qlonglong(orderNo % 2);
        v[size_t(at("Order_CLass"))] = u8("药品");
        v[size_t(at("start_time"))] = start.addSecs(orderNo * 60);
        v[size_t(at("freq_detail"))] = QString();
        v[size_t(at("Order_Text"))] = u8("青霉素");
        v[size_t(at("Dosage"))] = dosage;
        v[size_t(at("dosage_unit"))] = u8(unit);
        v[size_t(at("order_no"))] = qlonglong(orderNo);
        v[size_t(at("order_status"))] = qlonglong(3);
        v[size_t(at("app_No"))] = QString();
        v[size_t(at("billing_attr"))] = attr;
        v[size_t(at("Total_Costs"))] = costs;
        v[size_t(at("Administration"))] = u8("口服");
        v[size_t(at("Frequency"))] = QStringLiteral("tid");
        v[size_t(at("stop_time"))] = start.addDays(1);
        v[size_t(at("stop_nurse"))] = u8("刘娟");
        v[size_t(at("Up_Time"))] = start;
        v[size_t(at("Ordered_by"))] = Demo::Dept1;
        rows.push_back(std::move(v));
    };
    const QVariant money = QVariant::fromValue(Currency::fromString(QStringLiteral("12.5")));
    add(300, 1, qlonglong(500), "ml", 1, money);
    add(300, 2, 500.0, "ml", 2, money);
    add(300, 3, qlonglong(500), "mg", 3, money);
    add(301, 1, 0.5, "ml", 1, QVariant::fromValue(Currency::fromString(QStringLiteral("0.5"))));
    add(302, 1, QVariant(), "ml", QVariant(), QVariant());
    add(302, 2, u8("2"), "ml", 1, 12.5);
    for (int i = 0; i < 40; ++i)
        add(303 + i, 1, 1.0 + (i % 20) / 4.0, "ml", 1, QVariant::fromValue(Currency(i % 20)));
    add(400, 1, qlonglong(500), "ml", 1, money);

    Recordset rs(names, rows);
    GridRowReader reader(rs);
    OrderGridRow read;
    int n = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++n) {
        reader.read(rs, read);
        const OrderGridRow alone = gridRowOf(rs);
        for (int c = 0; c < ColumnCount; ++c) {
            EXPECT_EQ(read.cells[size_t(c)], alone.cells[size_t(c)]) << "row " << n << " column " << c;
            EXPECT_EQ(read.cells[size_t(c)].isNull(), alone.cells[size_t(c)].isNull()) << "row " << n << " column " << c;
        }
        if (n == 1) {
            EXPECT_EQ(read.cells[ColDose], u8("500ml"));
        }
        if (n == 2) {
            EXPECT_EQ(read.cells[ColBilled], u8("不计价"));
        }
    }
    EXPECT_EQ(n, int(rows.size()));
    // Rows taken over from the set, their texts moved out, read the same.
    {
        Recordset again(names, rows);
        GridRowReader taker(again);
        std::vector<std::vector<QVariant>> taken = again.takeRows();
        ASSERT_EQ(taken.size(), rows.size());
        rs.MoveFirst();
        for (size_t i = 0; i < taken.size(); ++i, rs.MoveNext()) {
            taker.read(taken[i], read);
            EXPECT_EQ(read.cells, gridRowOf(rs).cells) << "row " << i;
        }
    }
    // Against the cell rules themselves.
    rs.MoveFirst();
    reader.read(rs, read);
    EXPECT_EQ(read.cells[ColStart], gridTime(start.addSecs(300 * 60)));
    EXPECT_EQ(read.cells[ColStop], gridTime(start.addDays(1)));
    EXPECT_EQ(read.cells[ColSubmitted], QStringLiteral("2024-03-05 08:07"));
    EXPECT_EQ(read.cells[ColOrderNo], QStringLiteral("300"));
    // A row read into cells that hold another row's texts leaves none of them.
    rs.MoveFirst();
    rs.MoveNext();
    OrderGridRow sub = gridRowOf(rs);
    rs.MoveFirst();
    reader.read(rs, read);
    rs.MoveNext();
    reader.read(rs, read);
    EXPECT_EQ(read.cells, sub.cells);
}

// A set read from the store keeps its rows as bytes, and the list reads its
// rows from those cells as kept, with no values made of them. Every cell
// must show as the same row read as values shows it, or fail as that fails:
// cells of every form the bytes take (short and long numbers, whole and
// fractional reals, amounts, a date's digits and date-times, texts kept
// once, past the first 64 and as their own UTF-8 or UTF-16, malformed
// UTF-8, characters beyond the plane) and of types a column does not hold
// (a number for a text, a text for a time), in rows that share one reader.
TEST(OrderListRules, RowsReadAsKeptReadAsTheirValues)
{
    using Put = std::function<void(RowPacker&)>;
    auto utf8 = [](QByteArray bytes) {
        return Put([bytes](RowPacker& p) { p.ownUtf8(bytes.constData(), int(bytes.size())); });
    };
    auto utf16 = [](QString text) { return Put([text](RowPacker& p) { p.ownText(text.constData(), text.size()); }); };
    auto shared = [](QString text) { return Put([text](RowPacker& p) { p.sharedText(text); }); };
    auto integer = [](qint64 v) { return Put([v](RowPacker& p) { p.integer(v); }); };
    auto real = [](double v) { return Put([v](RowPacker& p) { p.real(v); }); };
    auto money = [](qint64 raw) { return Put([raw](RowPacker& p) { p.money(Currency::fromRaw(raw)); }); };
    auto digits = [](quint64 v) { return Put([v](RowPacker& p) { p.digits(v); }); };
    auto when = [](QDateTime v) { return Put([v](RowPacker& p) { p.value(QVariant(v)); }); };
    auto other = [](QVariant v) { return Put([v](RowPacker& p) { p.other(v); }); };
    const Put null = [](RowPacker& p) { p.null(); };
    // Kept before the rows: the texts after them are named past one byte.
    const int keptBefore = 70;
    const Put pastFirst = [](RowPacker& p) { p.sharedIndex(keptBefore - 1); };

    const std::vector<Put> texts = {
        null, shared(u8("治疗")), shared(QString()), shared(QStringLiteral("")), pastFirst,
        utf16(u8("静脉滴注 ")), utf8(u8("口服").toUtf8()), utf8(QByteArray()), utf8("\xff\xfe" "a"),
        utf8("\xEF\xBB\xBF" "tid"), utf8("\xF0\x9F\x98\x80"), utf8(u8("护士").toUtf8().repeated(60)),
        integer(42), real(0.5), money(25000), digits(20240305080759ULL), other(QVariant(true)),
    };
    const std::vector<Put> numbers = {
        integer(1), null, integer(3), integer(0), integer(-16), integer(111), integer(112), integer(256),
        integer(qint64(1) << 40), integer(std::numeric_limits<qint64>::min()), real(1.0), real(1.5),
        real(-0.0), shared(QStringLiteral("1")), utf8(" 3 "), money(10000), integer(2), other(QVariant(1)),
    };
    const QDateTime start(QDate(2024, 3, 5), QTime(8, 7, 59));
    const std::vector<Put> times = {
        digits(20240305080759ULL), null, digits(18991230000000ULL), digits(123450101120000ULL),
        when(start), when(dateZero()), when(QDateTime(QDate(2024, 3, 5), QTime(8, 7), Qt::OffsetFromUTC, 3600)),
        utf8("2024-03-05 08:07"), integer(5), digits(20241231235959ULL),
    };
    const std::vector<Put> doses = {
        integer(500), null, integer(0), integer(-1), real(0.5), real(1.0 / 3), real(500.0), real(1e300),
        shared(QStringLiteral("2")), utf8("abc"), money(25000), real(0.5), integer(500),
        // The bits of a real as an integer, and of an amount: told apart by type.
        real(1.0), integer(0x3FF0000000000000LL), money(0x3FF0000000000000LL),
    };
    const std::vector<Put> costs = {
        money(125000), null, money(std::numeric_limits<qint64>::max()), real(12.5), integer(3),
        shared(QStringLiteral("x")), money(125000), money(-1),
    };

    const QStringList names = gridFields();
    const OrderFieldPlaces at{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const int rowCount = 500;
    auto packed = [&] {
        RowPacker packer(size_t(names.size()));
        for (int i = 0; i < keptBefore; ++i)
            packer.keep(QStringLiteral("k%1").arg(i));
        std::vector<Put> row(size_t(names.size()));
        for (int r = 0; r < rowCount; ++r) {
            auto pick = [r](const std::vector<Put>& from, int stride) { return from[size_t(r * stride + r / 11) % from.size()]; };
            // Most rows a main order's, every third stopped, as a list's are.
            row[size_t(at.subNo)] = r % 2 ? pick(numbers, 5) : integer(1);
            row[size_t(at.status)] = r % 3 ? pick(numbers, 7) : integer(3);
            row[size_t(at.repeat)] = pick(numbers, 3);
            row[size_t(at.orderNo)] = r % 4 ? integer(r / 3) : pick(numbers, 11);
            row[size_t(at.billingAttr)] = r % 5 ? integer(1 + r % 3) : pick(numbers, 13);
            row[size_t(at.totalCosts)] = pick(costs, 3);
            row[size_t(at.dosage)] = pick(doses, 7);
            int stride = 1;
            for (int place : {at.orderClass, at.freqDetail, at.text, at.dosageUnit, at.appNo, at.route, at.frequency,
                              at.stopNurse, at.orderedBy})
                row[size_t(place)] = pick(texts, stride += 2);
            for (int place : {at.start, at.stop, at.upTime})
                row[size_t(place)] = pick(times, stride += 2);
            for (const Put& put : row)
                put(packer);
            packer.endRow();
        }
        return Recordset::ofPacked(names, packer.finish());
    };

    using Shown = std::variant<std::array<QString, ColumnCount>, qint32>;
    auto shown = [](const std::function<void(OrderGridRow&)>& read) -> Shown {
        OrderGridRow row;
        try {
            read(row);
        } catch (const AppError& e) {
            return e.Number;
        }
        return row.cells;
    };
    Recordset each = packed();
    Recordset taken = packed();
    GridRowReader reader(taken);
    TakenRows rows(taken);
    ASSERT_TRUE(rows.packed());
    ASSERT_EQ(rows.size(), size_t(rowCount));
    OrderGridRow read;  // one row for all, as the list reads into
    int failed = 0;
    for (int r = 0; r < rowCount; ++r, each.MoveNext()) {
        const Shown alone = shown([&](OrderGridRow& row) { row = gridRowOf(each); });
        const Shown asKept = shown([&](OrderGridRow& row) {
            reader.read(rows.nextCells(), read);
            row = read;
        });
        failed += alone.index() == 1;
        ASSERT_EQ(asKept.index(), alone.index()) << "row " << r;
        if (alone.index() == 1) {
            EXPECT_EQ(std::get<1>(asKept), std::get<1>(alone)) << "row " << r;
            continue;
        }
        for (int c = 0; c < ColumnCount; ++c) {
            const QString& got = std::get<0>(asKept)[size_t(c)];
            const QString& want = std::get<0>(alone)[size_t(c)];
            EXPECT_EQ(got, want) << "row " << r << " column " << c;
            EXPECT_EQ(got.isNull(), want.isNull()) << "row " << r << " column " << c;
        }
    }
    // The table's odd cells fail some rows; most must read.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, rowCount / 2);
}

}  // namespace
