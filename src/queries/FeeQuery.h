#pragma once

#include "platform/Currency.h"
#include "core/BillLines.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class InpBillDetails;
class Recordset;
namespace RowShape {
class ShapedRow;
}

// A patient's billed fees over whole days: the bill lines of a range (all
// classes or one price-item class) as the query window lists them and the
// fee list prints them, and the totals per in-patient fee class.

// First day from 00:00:00 to last day 23:59:59. A last day before the first
// raises (error 5, "终止日期不能早于起始日期").
struct FeeRange
{
    QDateTime start;
    QDateTime end;
};
FeeRange wholeDays(const QDate& first, const QDate& last);

// The range's bill lines of the visit; a class code restricts them to that
// price-item class. Failures of the server raise.
Recordset findFees(InpBillDetails& server, const QString& patientId, qint16 visitId, const FeeRange& range,
                   const std::optional<QString>& classCode);

// The query grid's lines, one per bill line, read once; the cells a line
// shows are made when the grid asks for them (feeCellText). `total` is the
// sum of the lines' charges.
struct FeeLines
{
    BillLines lines;
    Currency total;
};
// The visible cells: 类别, 项目名称, 规格, 单位, 单价, 数量, 金额, 执行科室,
// 申请科室, 划价员, 计价时间. Prices and amounts as plain number text (the
// grid's column formats show them), the price the one the line was billed
// at (billedUnitPrice), quantities to the account's four places; the
// hidden columns after them are empty.
enum : int { FeeCells = 11 };
QString feeCellText(const BillNames& names, const BillLine& line, int col);

// The range's lines. Failures of the server raise.
FeeLines feeLines(InpBillDetails& server, const QString& patientId, qint16 visitId, const FeeRange& range,
                  const std::optional<QString>& classCode);

// One row per in-patient fee class of FindTotal, with the sum of the field
// given (sumcosts or sumcharges), in the order delivered; and their total.
struct ClassTotal
{
    QString inpClass;
    Currency sum;
};
std::vector<ClassTotal> classTotals(Recordset& rows, const QString& sumField);
Currency totalOf(const std::vector<ClassTotal>& totals);

// Money as the fee documents print it: two decimals, no grouping.
QString money2(Currency amount);
// A total printed as a plain number: no grouping, no trailing zeros (1234.5, 100).
QString plainMoney(Currency amount);

// The itemised fee list's table body of one patient: the lines sorted by
// class code (stable, so each class keeps the server's order), the class name
// on the first row of each class only, then an empty row and the total row
// ("合 计" and the total with two decimals). Columns: 类别, 项目名称, 规格,
// 单位, 数量, 金额 (the unit price the line was billed at), 小计, 计价时间.
// The total is summed exactly.
struct ItemisedBody
{
    std::vector<QStringList> rows;
    Currency total;
};
ItemisedBody itemisedBody(Recordset& lines);

// The class totals document's body: one row per class (its name, the sum
// with two decimals), then "合计" and the total as a plain number.
std::vector<QStringList> classTotalsBody(const std::vector<ClassTotal>& totals);
