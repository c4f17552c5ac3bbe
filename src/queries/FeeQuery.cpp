/*
 * Turns a patient's bill lines and per-class totals into the texts that the fee query grid and the
 * fee documents show. wholeDays makes the time range, findFees and feeLines fetch through the
 * billing server, and feeCellText renders a grid cell on demand. itemisedBody and classTotalsBody
 * build finished table bodies from recordsets, with money2 and plainMoney as their money formats.
 * Running totals go through storedSum, and an empty result from it keeps the total as it was, so a
 * line whose addition overflows is left out of the sum.
 */
#include "queries/FeeQuery.h"

#include "core/Dictionaries.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/StoredValues.h"
#include "platform/VbValue.h"
#include "servers/InpBillDetails.h"
#include "servers/InpBilling.h"

#include <algorithm>

namespace {

// The error source named by the date checks in wholeDays.
const QString kFeeRules = QStringLiteral("frmbrfbcx");

QString fieldText(const Recordset& rs, const char* name)
{
    const Field f = rs.Fields(QString::fromLatin1(name));
    // A null field reads as an empty string.
    return f.IsNull() ? QString() : f.Text();
}

// A quantity to the four places the account keeps, without trailing zeros:
// a line stored in single precision (0.333000004291534) shows as typed.
QString amountText(double amount)
{
    return BillQuantity::ofStored(amount).toString();
}

}  // namespace

FeeRange wholeDays(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid())
        throw AppError(ErrNo::InvalidProcedureCall, kFeeRules, QStringLiteral("查询日期无效"));
    if (last < first)
        throw AppError(ErrNo::InvalidProcedureCall, kFeeRules, QStringLiteral("终止日期不能早于起始日期"));
    // The end is the last second of the last day, so first == last still covers that whole day,
    // 00:00:00 to 23:59:59.
    return {QDateTime(first, QTime(0, 0, 0)), QDateTime(last, QTime(23, 59, 59))};
}

Recordset findFees(InpBillDetails& server, const QString& patientId, qint16 visitId, const FeeRange& range,
                   const std::optional<QString>& classCode)
{
    // An engaged class code selects the class-restricted server query; an empty optional queries
    // all classes.
    if (classCode)
        return server.Finds(patientId, visitId, range.start, range.end, *classCode);
    return server.Finds(patientId, visitId, range.start, range.end);
}

QString feeCellText(const BillNames& names, const BillLine& line, int col)
{
    switch (col) {
    case 0: return names.className(line);
    case 1: return line.itemName;
    case 2: return line.itemSpec;
    case 3: return line.units;
    // The price cell stays empty whenever billAmountText gives no price text; otherwise it shows
    // the line's stored price through shownPrice.
    case 4: return billAmountText(line, BillLine::Price).isEmpty() ? QString() : shownPrice(line.price);
    case 5: return billQuantityText(line);
    case 6: return billAmountText(line, BillLine::Charges);
    case 7: return names.performedName(line);
    case 8: return names.orderedName(line);
    case 9: return line.operatorName;
    case 10: return billTimeText(line);
    // Columns from FeeCells on are the grid's hidden ones and always read empty.
    default: return QString();
    }
}

FeeLines feeLines(InpBillDetails& server, const QString& patientId, qint16 visitId, const FeeRange& range,
                  const std::optional<QString>& classCode)
{
    // The total starts at a zero Currency and is built line by line below.
    FeeLines fees{readBillLines(server, patientId, visitId, range.start, range.end, classCode), Currency()};
    // A line that would take the total past the money's range is told
    // and left out of it: the total is of the lines it could add.
    for (const BillLine& line : fees.lines.lines)
        fees.total = storedSum([&] { return fees.lines.chargesPlace; }, fees.total, line.charges).value_or(fees.total);
    return fees;
}

std::vector<ClassTotal> classTotals(Recordset& rs, const QString& sumField)
{
    std::vector<ClassTotal> totals;
    // The rows are read from the recordset's current position to its end, and the recordset is
    // left at Eof.
    for (; !rs.Eof(); rs.MoveNext())
        totals.push_back({fieldText(rs, "inp_class"), rs.Fields(sumField).Cur()});
    return totals;
}

Currency totalOf(const std::vector<ClassTotal>& totals)
{
    Currency sum;
    for (const ClassTotal& t : totals)
        sum += t.sum;
    return sum;
}

QString money2(Currency amount)
{
    // Fixed two decimals: 1234.5 prints as 1234.50.
    return Format(QVariant::fromValue(amount), QStringLiteral("0.00"));
}

QString plainMoney(Currency amount)
{
    return amount.toString();
}

ItemisedBody itemisedBody(Recordset& rs)
{
    struct Line
    {
        QString cls;
        QStringList cells;
        Currency charges;
    };
    std::vector<Line> lines;
    lines.reserve(size_t(rs.RecordCount()));
    // An overflow reports the column's origin in the database, falling back to the field name when
    // the recordset gives no origin.
    const QString origin = rs.columnOrigin(rs.columnIndex(QStringLiteral("Charges")));
    const QString chargesPlace = origin.isEmpty() ? QStringLiteral("Charges") : origin;
    for (; !rs.Eof(); rs.MoveNext()) {
        const double amount = rs.Fields(QStringLiteral("Amount")).Dbl();
        const Currency charges = rs.Fields(QStringLiteral("Charges")).Cur();
        // A line stored without a price and without a quantity prints 0.
        const Currency stored = rs.Fields(QStringLiteral("Price")).Cur();
        // Both a zero stored price and a zero quantity print "0"; any other line shows the unit
        // price derived from price, charges and quantity by billedUnitPrice.
        const QString price =
            stored == Currency() && amount == 0 ? QStringLiteral("0") : shownPrice(billedUnitPrice(stored, charges, amount));
        // Cell 0 is left blank here and filled below only on each class's first row.
        lines.push_back({fieldText(rs, "item_class"),
                         {QString(), fieldText(rs, "Item_Name"), fieldText(rs, "Item_Spec"), fieldText(rs, "Unit"),
                          amountText(amount), price, money2(charges),
                          DateText::format(rs.Fields(QStringLiteral("Billing_Time")).Date())},
                         charges});
    }
    // The comparison is on raw class codes, not on class names, and the stable sort keeps each
    // class's lines in recordset order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.cls < b.cls; });

    ItemisedBody body;
    QString previous;
    bool first = true;
    for (Line& line : lines) {
        // The first flag is needed because an empty class code would otherwise match the empty
        // initial previous and get no name.
        if (first || line.cls != previous) {
            line.cells[0] = GetPriceClassName(line.cls);
            previous = line.cls;
            first = false;
        }
        // A line that would take the total past the money's range is told
        // (or raised, naming where it is stored) and left out of it.
        body.total = storedSum([&] { return chargesPlace; }, body.total, line.charges).value_or(body.total);
        body.rows.push_back(std::move(line.cells));
    }
    // Eight blank cells form the spacer row, and the total goes in the 小计 column (index 6) under a
    // caption in column 1.
    body.rows.push_back(QStringList(8));
    QStringList total(8);
    total[1] = QStringLiteral("合 计");
    total[6] = money2(body.total);
    body.rows.push_back(total);
    return body;
}

std::vector<QStringList> classTotalsBody(const std::vector<ClassTotal>& totals)
{
    std::vector<QStringList> rows;
    rows.reserve(totals.size() + 1);
    for (const ClassTotal& t : totals)
        rows.push_back({GetInpClassName(t.inpClass), money2(t.sum)});
    // The total row uses plainMoney while each class row uses money2, so 100 prints as "100" but a
    // class sum of 100 prints as "100.00".
    rows.push_back({QStringLiteral("合计"), plainMoney(totalOf(totals))});
    return rows;
}
