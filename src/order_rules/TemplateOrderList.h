#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <span>
#include <vector>

struct GridColumn;

// The rules of the template order list: which template orders it reads, how
// a row shows them, and which rows belong to a main order.
namespace TemplateList {

// Columns of the template order list (grdOrderList).
enum Column : int {
    ColType = 1,        // 长/临: 0 long-term, 1 temporary; main orders only
    ColClass = 2,       // 类别; empty on a sub-order's row
    ColStart = 3,
    ColText = 4,
    ColDose = 5,
    ColDoseUnit = 6,
    ColAdministration = 7,
    ColFrequency = 8,
    ColOrderNo = 9,
    ColSubNo = 10,
    ColCharged = 11,
    ColumnCount = 12,
};

// The list's columns as the windows lay them out: the template list hides
// column 0, the template import shows its ticks there.
std::span<const GridColumn> gridColumns(bool ticks);

// The type filter: long-term only (nullopt), temporary only (1), any other
// value every order.
struct Query {
    QString sql;
    QVariantList params;
};
// The template's orders of the type and class ("全部" or blank: every
// class), a main order's sub-orders right after it. Values are bound.
Query ordersQuery(const QString& templateNo, std::optional<int> type, const QString& classText);

// The dose cell: a dose of 1 or more as its number, below 1 with at most
// three decimals and a leading zero, each followed by the unit; empty for no
// dose (0 or less).
QString doseText(double dose, const QString& unit);

// The fields of the query's rows that a list row is made of.
const QStringList& gridFields();

// One template order as the list read it. The numbers are the store's
// values (a whole number as a rule, but the list shows whatever a row
// holds); a sub-order's row has no type, class, route or frequency.
struct TemplateLine {
    QVariant orderNo;
    QVariant subNo;
    QVariant type;
    QString orderClass;
    QString text;
    double dose = 0;
    QString doseUnit;
    QString administration;
    QString frequency;
    // The start and the unit of its own column, as the template editor
    // writes a row it stored; a list read leaves them empty.
    QString start;
    QString shownUnit;
    // Ticked for import (the template import's column 0).
    bool ticked = false;
};

// The text of a line's cell; column 0 (the tick column) is empty.
QString cellText(const TemplateLine& line, int col);

// The list's lines of the query's rows, read as they come. `leaveOut`
// (order, sub) drops an order's line. A line that fails (an order number
// out of range for leaveOut) stops the read: `lines` keeps those before it
// and the failure goes on, with `rows` counting the query's rows read.
void readLines(const Query& query, const std::function<bool(qint16 orderNo, qint16 subNo)>& leaveOut,
               std::vector<TemplateLine>& lines, int& rows);

// A list cell's order or sub number: its leading number, to the nearest
// whole number, in 16 bits (error 6 past them).
qint16 numberCell(const QString& text);
// The same of a line's number as the store gave it.
qint16 lineNumber(const QVariant& number);

// The rows a main order's deletion takes from the list: the row itself and
// the sub-order rows (empty class cell) right after it; a sub-order's row
// alone. classCell reads column 2 of a row; rows is the grid's row count.
int rowsToRemove(int row, int rows, const std::function<QString(int row)>& classCell);

// Where a new order's row goes: a main order at the end, a sub-order after
// the last sub-order of the selected row's main order (before the next main
// order below the selected row).
int newRowPosition(bool subOrder, int selectedRow, int rows,
                   const std::function<QString(int row)>& classCell);

}  // namespace TemplateList
