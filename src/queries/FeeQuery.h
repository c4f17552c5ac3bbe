#pragma once

#include "platform/Currency.h"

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

// The visible cells of the query grid for one bill line: 类别, 项目名称, 规格,
// 单位, 单价, 数量, 金额, 执行科室, 申请科室, 划价员, 计价时间. Prices and
// amounts as plain number text (the grid's column formats show them), the
// price costs/amount or costs when the amount is 0.
struct FeeGridLine
{
    static constexpr int Cells = 11;
    QString cells[Cells];
    Currency charges;
};

// A query's grid lines in blocks: a long bill's lines are never moved as
// they are added, and the grid, filled in order, lets go of each block as
// soon as it has taken its lines, so that its own rows take that memory.
class FeeGridLines
{
public:
    FeeGridLine& emplace_back();
    size_t size() const { return size_; }
    FeeGridLine& operator[](size_t i) { return blocks_[i / Block][i % Block]; }
    // Frees the blocks whose lines all lie before `end`; those lines are gone.
    void letGoBefore(size_t end);

private:
    static constexpr size_t Block = 512;
    std::vector<std::vector<FeeGridLine>> blocks_;
    size_t size_ = 0;
    size_t released_ = 0;  // blocks let go of, from the first
};

// The range's lines as grid lines, each class and department code named once
// (a patient's lines carry a handful of them). Failures of the server raise.
FeeGridLines feeGridLines(InpBillDetails& server, const QString& patientId, qint16 visitId, const FeeRange& range,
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
// 单位, 数量, 金额 (unit price), 小计, 计价时间. The total is summed exactly.
struct ItemisedBody
{
    std::vector<QStringList> rows;
    Currency total;
};
ItemisedBody itemisedBody(Recordset& lines);

// The class totals document's body: one row per class (its name, the sum
// with two decimals), then "合计" and the total as a plain number.
std::vector<QStringList> classTotalsBody(const std::vector<ClassTotal>& totals);
