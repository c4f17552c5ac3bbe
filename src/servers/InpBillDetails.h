#pragma once

#include "db/Recordset.h"
#include "platform/Currency.h"
#include "servers/ServerObject.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace RowShape {
class ShapedRow;
}

// The unit price a bill line shows: the price it was billed at; for a line
// stored without one, its money over its quantity (the money itself for a
// quantity of 0). Never a quotient where the price is known: an amount
// rounded to the cent over a fractional quantity is not the price charged.
Currency billedUnitPrice(Currency price, Currency money, double quantity);

// RambletVC.InpBillDetails: a patient's bill lines and their totals per
// in-patient fee class, over a range of billing times.
class InpBillDetails : public ServerObject
{
public:
    static constexpr const char* ProgId = "RambletVC.InpBillDetails";
    QString progId() const override;

    // The lines of the visit billed from start to end (both included), in
    // billing order (time, then line number); a reversed line and its
    // reversal both come. With a class code, only that price-item class:
    // an empty code finds the lines stored without a class. Fields:
    // item_class, Item_Name, Item_Spec, Unit, Amount, costs, Charges,
    // performed_by, Ordered_by, Operator_No, Billing_Time, Item_No,
    // Item_Code, inp_class, Rcpt_No, Item_Red_No, Price (the unit price the
    // line was billed at; 0 for a line stored without one).
    Recordset Finds(const QString& patientId, const qint16& visitId, const QDateTime& start, const QDateTime& end);
    Recordset Finds(const QString& patientId, const qint16& visitId, const QDateTime& start, const QDateTime& end,
                    const QString& classCode);
    // The same lines handed over one at a time, shaped as Finds shapes them
    // (fields by position in Finds' order), for a window that turns thousands
    // of lines into rows of its own; no class code: every class.
    void eachFind(const QString& patientId, qint16 visitId, const QDateTime& start, const QDateTime& end,
                  const std::optional<QString>& classCode,
                  const std::function<void(RowShape::ShapedRow& line)>& line);

    // One row per in-patient fee class the lines of the range carry, in
    // class-code order: inp_class, sumcosts, sumcharges (Currency, summed
    // exactly).
    Recordset FindTotal(const QString& patientId, const qint16& visitId, const QDateTime& start,
                        const QDateTime& end);
};
