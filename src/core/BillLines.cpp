#include "core/BillLines.h"

#include "core/Dictionaries.h"
#include "servers/InpBillDetails.h"
#include "servers/InpBilling.h"
#include "servers/RowShape.h"

#include <cmath>

QString billQuantityText(const BillLine& line)
{
    // A whole quantity (the most) as its digits, however large; any other
    // to the four places the account keeps.
    const double q = line.quantity;
    if (q == std::trunc(q) && std::abs(q) < 1e15)
        return QString::number(qint64(q));
    return BillQuantity::ofStored(q).toString();
}

QString billTimeText(const BillLine& line)
{
    return line.time.toString(u"yyyy-MM-dd HH:mm:ss");
}

BillLines readBillLines(InpBillDetails& server, const QString& patientId, qint16 visitId,
                                    const QDateTime& start, const QDateTime& end,
                                    const std::optional<QString>& classCode)
{
    // Finds' fields by position.
    enum { Class, Name, Spec, Unit, Amount, Costs, Charges, Performed, Ordered, Operator, Time, ItemNo, ItemCode,
           InpClass, Rcpt, RedNo, Price };
    BillLines read;
    auto name = [](QHash<QString, QString>& names, const QString& code, QString (*lookUp)(const QString&)) {
        if (!names.contains(code))
            names.insert(code, lookUp(code));
    };
    server.eachFind(patientId, visitId, start, end, classCode, [&](RowShape::ShapedRow& row) {
        BillLine& line = read.lines.emplace_back();
        // The fields in Finds' order, so that a failing one is met as the
        // set's reader meets it.
        line.classCode = row.Text(Class);
        name(read.names.classes, line.classCode, GetPriceClassName);
        line.itemName = row.Text(Name);
        line.itemSpec = row.Text(Spec);
        line.units = row.Text(Unit);
        line.quantity = row.Dbl(Amount);
        line.costs = row.Cur(Costs);
        line.charges = row.Cur(Charges);
        line.performedBy = row.Text(Performed);
        name(read.names.departments, line.performedBy, GetDeptName);
        line.orderedBy = row.Text(Ordered);
        name(read.names.departments, line.orderedBy, GetDeptName);
        line.operatorName = row.Text(Operator);
        line.time = row.Date(Time);
        line.itemNo = row.Lng(ItemNo);
        line.itemCode = row.Text(ItemCode);
        line.inpClass = row.Text(InpClass);
        line.rcptNo = row.Text(Rcpt);
        line.redNo = row.Lng(RedNo);
        line.price = billedUnitPrice(row.Cur(Price), line.costs, line.quantity);
    });
    return read;
}
