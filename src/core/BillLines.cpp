/*
 * Reads a visit's bill lines from the InpBillDetails server into BillLine records and formats
 * their quantity, amounts and time as text. readBillLines builds the BillNames lookup once from
 * the dictionaries, then appends one line for each row that eachFind hands over, reading the
 * fields in the set's order and flagging each amount whose stored value did not convert. The text
 * helpers work on a finished line, and the amount text relies on the unread flags that
 * readBillLines set.
 */
#include "core/BillLines.h"

#include "core/Dictionaries.h"
#include "servers/InpBillDetails.h"
#include "servers/InpBilling.h"
#include "platform/StoredValues.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"

#include <cmath>

QString billQuantityText(const BillLine& line)
{
    // A whole quantity (the most) as its digits, however large; any other
    // to the four places the account keeps.
    const double q = line.quantity;
    // A whole value below 1e15 converts to qint64 exactly and prints as plain digits, so 3.0 gives
    // "3". A fraction such as 2.5, and NaN or infinity, each fail one of the two tests and go to
    // BillQuantity.
    if (q == std::trunc(q) && std::abs(q) < 1e15)
        return QString::number(qint64(q));
    return BillQuantity::ofStored(q).toString();
}

QString billAmountText(const BillLine& line, BillLine::Amount amount)
{
    if (line.isUnread(amount))
        return QString();
    switch (amount) {
    case BillLine::Price: return line.price.toString();
    case BillLine::Costs: return line.costs.toString();
    case BillLine::Charges: return line.charges.toString();
    }
    return QString();
}

QString billTimeText(const BillLine& line)
{
    if (!line.time.date.isValid())
        return QString();
    return line.time.date.toString(u"yyyy-MM-dd") + u' ' + line.time.time.toString(u"HH:mm:ss");
}

BillNames BillNames::ofDictionaries()
{
    BillNames names;
    // Where a class code appears more than once, the first name read is kept.
    for (const PriceClass& c : gPriceClasses)
        if (!names.classes.contains(c.ClassCode))
            names.classes.insert(c.ClassCode, c.ClassName);
    names.departments = deptNamesByCode();
    return names;
}

QString BillNames::departmentName(const QString& code) const
{
    if (Trim(code).isEmpty())
        return QString();
    // The keys are held in capitals, so a lower-case code still finds its name. The code is not
    // trimmed before the lookup, only tested for blanks.
    return departments.value(code.toUpper());
}

BillLines readBillLines(InpBillDetails& server, const QString& patientId, qint16 visitId,
                                    const QDateTime& start, const QDateTime& end,
                                    const std::optional<QString>& classCode)
{
    // Finds' fields by position.
    enum { Class, Name, Spec, Unit, Amount, Costs, Charges, Performed, Ordered, Operator, Time, ItemNo, ItemCode,
           InpClass, Rcpt, RedNo, Price };
    BillLines read;
    read.names = BillNames::ofDictionaries();
    server.eachFind(patientId, visitId, start, end, classCode, [&](RowShape::ShapedRow& row) {
        // The line is appended before its fields are read. A field that throws leaves it half
        // filled, but the exception leaves readBillLines and the list is never returned.
        BillLine& line = read.lines.emplace_back();
        // The fields in Finds' order, so that a failing one is met as the
        // set's reader meets it.
        line.classCode = row.Text(Class);
        line.itemName = row.Text(Name);
        line.itemSpec = row.Text(Spec);
        line.units = row.Text(Unit);
        line.quantity = row.Dbl(Amount);
        // An amount that does not convert reads 0 and is marked so.
        const auto amount = [&](int field, BillLine::Amount which) {
            // Comparing the count of noted conversion faults before and after the read tells
            // whether this one field failed, since row.Cur still answers a value.
            const quint64 noted = StoredValueFaults::notedCount();
            const Currency read = row.Cur(field);
            if (StoredValueFaults::notedCount() != noted)
                line.unread |= which;
            return read;
        };
        line.costs = amount(Costs, BillLine::Costs);
        line.charges = amount(Charges, BillLine::Charges);
        // Only the first row's place is kept and stands for where every line's charges are stored.
        if (read.chargesPlace.isEmpty())
            read.chargesPlace = row.place(Charges);
        line.performedBy = row.Text(Performed);
        line.orderedBy = row.Text(Ordered);
        line.operatorName = row.Text(Operator);
        line.time = row.DateParts(Time);
        line.itemNo = row.Lng(ItemNo);
        line.itemCode = row.Text(ItemCode);
        line.inpClass = row.Text(InpClass);
        line.rcptNo = row.Text(Rcpt);
        line.redNo = row.Lng(RedNo);
        const Currency price = amount(Price, BillLine::Price);
        line.price = billedUnitPrice(price, line.costs, line.quantity);
        // A price made of an amount that did not convert is none either.
        if (price == Currency() && line.isUnread(BillLine::Costs))
            line.unread |= BillLine::Price;
    });
    return read;
}
