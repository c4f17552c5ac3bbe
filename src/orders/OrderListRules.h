#pragma once

#include "core/MoneyChecks.h"
#include "core/SharedRecords.h"
#include "db/ReadLock.h"
#include "platform/Currency.h"
#include "platform/OleColor.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <span>
#include <vector>

class SQLExcute;

// The rules of the order list that are not widget work: the queries, the
// cell texts of a grid row, the status and money colours, and what each
// order action changes in the grid. The window applies them.
namespace OrderList {

// Columns of the order grid (grdOrderList); every writer of the grid keeps them.
enum Column : int {
    ColMarker = 0,
    ColType = 1,        // 0 long-term, 1 temporary (shown through the column's list)
    ColClass = 2,       // empty on sub-order rows
    ColStart = 3,
    ColText = 4,
    ColDose = 5,
    ColDoseUnit = 6,    // hidden
    ColRoute = 7,
    ColFrequency = 8,
    ColStop = 9,
    ColOrderNo = 10,    // hidden
    ColSubNo = 11,      // hidden
    ColStatus = 12,     // hidden
    ColAppNo = 13,      // hidden
    ColBilled = 14,
    ColStopNurse = 15,
    ColSubmitted = 16,  // shown only with the submit-time switch on
    ColOrderedBy = 17,
    ColumnCount = 18,
};

enum Status : int { StatusNew = 1, StatusExecuting = 2, StatusStopped = 3, StatusCancelled = 4 };

inline const QString Marker = QStringLiteral("\u25CF");

// "YYYY-MM-DD HH:MM" of a line's time; empty for none (isNoDate).
QString gridTime(const QDateTime& time);
// The local date-time a grid time shows, to the minute; invalid for none.
QDateTime shownTime(const QDateTime& time);

// One row of the order grid: an order as it was read, with what the row
// shows. A sub-order's row shows no marker, type, class, start, route,
// frequency, submission or department, and only a stopped main order shows
// its stop: those fields are empty on the others. The list's actions change
// a row's status and times here before the row shows them.
struct OrderLine
{
    qint32 orderNo = 0;
    qint32 subNo = 0;
    std::optional<int> type;    // 0 long-term, 1 temporary
    std::optional<int> status;  // Status
    QString orderClass;         // empty on sub-order rows
    QDateTime start;
    QString orderText;
    QString freqDetail;
    std::optional<double> dosage;  // none: Null
    QString dosageUnit;
    QString route;
    QString frequency;
    QDateTime stop;
    QString appNo;
    double billingAttr = 0;     // Null reads as 0
    QVariant totalCosts;        // as the store gives it; read for a billed order (attribute 1) alone
    QString stopNurse;
    QDateTime submitted;
    QString orderedBy;
    // The nurse's mark on the row (a click on a new order's row toggles
    // it): the list's own, never stored.
    bool marked = false;

    // The row of a main order, as the rules that act on an order's rows tell
    // it: by its class cell.
    bool isMainOrder() const { return !orderClass.isEmpty(); }
    int statusValue() const { return status.value_or(0); }
};

// The text of a row's cell.
QString cellText(const OrderLine& line, int col);

// The colour of a main order's marker by its status and the text of its type
// cell ("0" long-term). A status outside 1 to 4 has no colour of its own:
// the marker then keeps the grid's text colour.
std::optional<OleColor> statusColor(const SysParam& params, int status, const QString& typeCell);
std::optional<OleColor> markerColor(const SysParam& params, const OrderLine& line);

// Column 4: the order text, with the frequency detail in 【】 behind it.
QString orderTextCell(const QString& orderText, const QString& freqDetail);
// Column 5: the dose followed by its unit; empty for none or a dose of 0 or
// below.
QString doseCell(const std::optional<double>& dosage, const QString& dosageUnit);
// Column 14: the amount billed, or 自带药 / 不计价 by the billing attribute.
QString billedCell(double billingAttr, const QVariant& totalCosts);

// The fields of an orders row the grid shows: a list asks for these alone.
const QStringList& gridFields();

// A statement with its values bound to the '?' markers, so that no patient
// id or class text ever becomes SQL.
struct BoundSql
{
    QString text;
    QVariantList params;
};

// The rows of an orders statement as the list shows them, read from the
// store as they come (the fields of ordadm.dbo.orders under the names the
// list reads). A row the list cannot show (a time that is no date) fails
// the read.
std::vector<OrderLine> readOrderLines(SQLExcute& sql, const BoundSql& query);

enum class TypeFilter { LongTerm, Temporary, Both };
// The order type of the type options: LoadOrders without argument is
// long-term only, 1 temporary only, anything else both.
TypeFilter typeFilterOf(std::optional<int> orderType);

// The patient's orders by type, status (none: every status) and class text
// ("全部" or blank: every class), sorted by order and sub number. An action's
// check reads them UntilCommit.
BoundSql ordersQuery(const QString& patientId, qint16 visitId, TypeFilter type, std::optional<int> status,
                     const QString& classText, ReadLock lock = ReadLock::None);
// One order of the patient by its order and sub number.
BoundSql oneOrderQuery(const QString& patientId, qint16 visitId, qint32 orderNo, qint32 subNo,
                       ReadLock lock = ReadLock::None);
// The orders started or stopped on the given day.
BoundSql todayOrdersQuery(const QString& patientId, qint16 visitId, const QDate& day);
// The orders that have returned-drug bill lines, once per such line.
BoundSql returnedDrugOrdersQuery(const QString& patientId, qint16 visitId);
// The operator's staff number and department, in the login department.
BoundSql operatorQuery(const QString& operatorName, const QString& deptCode);

// ---- money ----

// The button frame's colour of a money state (the state: moneyState).
OleColor moneyStateColor(const SysParam& params, MoneyState state);

// The money panel's texts ("#,###.00").
QString moneyText(Currency amount);

// ---- what the actions change ----

// The rows the own-department test lets an action touch: the ordering
// department (trimmed) equals the login department exactly.
bool ownDepartment(const QString& orderedByCell, const QString& deptCode);

// Verify one: every row of the order gets its new status (3 for a temporary
// main order, finished at once; 2 otherwise); the main row also gets the
// verification time and its marker.
struct StatusChange
{
    int row;
    int status;
    bool mainRow;
};
std::vector<StatusChange> verifyChanges(std::span<const OrderLine> rows, int firstRow, double orderNo);

// Stop all: the long-term executing main orders.
std::vector<int> stopAllRows(std::span<const OrderLine> rows, int firstRow);

// Delete: how many rows go from the selected one: a sub-order row alone; a
// main order with the sub-order rows that follow it.
int deleteSpan(std::span<const OrderLine> rows, int selectedIndex);

// ---- orders changed by another workstation ----

// The rows an action on the order orderNo/subNo writes: a main order's
// (sub-number 1) with every row of its sub-orders, a sub-order's alone.
std::vector<int> actedRows(std::span<const OrderLine> rows, int firstRow, double orderNo, double subNo);

// Whether a shown row still shows its order as the store holds it; `stored`
// is the line the list's own reader makes of the order read now. A new order
// is the one another workstation may still change: its status and every
// cell of its content count (type, class, start, text, dose, route,
// frequency, billing, ordering department). Past new only the status counts
// and only on a main order's row: the start, stop and stop nurse cells are
// written by the list itself after an action, and so is the status of the
// sub-order rows, where it is the list's guess (it marks the rows it acted
// on, while the servers change each sub-order by its own state).
bool showsAsStored(const OrderLine& shown, const OrderLine& stored);

}  // namespace OrderList
