#include "core/BillLines.h"

#include "core/CodeNames.h"
#include "core/Dictionaries.h"
#include "db/DateText.h"
#include "servers/InpBillDetails.h"
#include "servers/InpBilling.h"
#include "servers/RowShape.h"

#include <cmath>

QString billTimeText(const BillLine& line)
{
    return line.time.isValid() ? DateText::format(line.time) : QString();
}

QString billQuantityText(const BillLine& line)
{
    // A whole quantity (the most) as its digits, however large; any other
    // to the four places the account keeps.
    const double q = line.quantity;
    if (q == std::trunc(q) && std::abs(q) < 1e15)
        return QString::number(qint64(q));
    return BillQuantity::ofStored(q).toString();
}

std::vector<BillLine> readBillLines(InpBillDetails& server, const QString& patientId, qint16 visitId,
                                    const QDateTime& start, const QDateTime& end,
                                    const std::optional<QString>& classCode)
{
    // Finds' fields by position.
    enum { Class, Name, Spec, Unit, Amount, Costs, Charges, Performed, Ordered, Operator, Time, ItemNo, ItemCode,
           InpClass, Rcpt, RedNo, Price };
    // A long stay's lines carry a handful of codes; each is named once.
    CodeNames classNames(GetPriceClassName);
    CodeNames deptNames(GetDeptName);
    std::vector<BillLine> lines;
    server.eachFind(patientId, visitId, start, end, classCode, [&](RowShape::ShapedRow& row) {
        BillLine& line = lines.emplace_back();
        // The fields in Finds' order, so that a failing one is met as the
        // set's reader meets it.
        line.classCode = row.Text(Class);
        line.className = classNames.of(line.classCode);
        line.itemName = row.Text(Name);
        line.itemSpec = row.Text(Spec);
        line.units = row.Text(Unit);
        line.quantity = row.Dbl(Amount);
        line.costs = row.Cur(Costs);
        line.charges = row.Cur(Charges);
        line.performedBy = row.Text(Performed);
        line.performedName = deptNames.of(line.performedBy);
        line.orderedBy = row.Text(Ordered);
        line.orderedName = deptNames.of(line.orderedBy);
        line.operatorName = row.Text(Operator);
        line.time = row.Date(Time);
        line.itemNo = row.Lng(ItemNo);
        line.itemCode = row.Text(ItemCode);
        line.inpClass = row.Text(InpClass);
        line.rcptNo = row.Text(Rcpt);
        line.redNo = row.Lng(RedNo);
        line.price = billedUnitPrice(row.Cur(Price), line.costs, line.quantity);
    });
    return lines;
}
