/*
 * Fills the order list's row for an order the editor has just saved, starting from the row's
 * previous cells so that cells a kind of save does not own stay as they were.
 */
#include "orders/SavedOrderRow.h"

#include "orders/OrderListRules.h"

QString doseListText(float dosage, const QString& unit)
{
    // The editor writes the row the list would fill from the stored order.
    return OrderList::doseCell(QVariant(dosage), unit);
}

// A new sub-order, for example, writes its text, dose, unit, route, frequency, numbers, status and
// ordering department and clears the stop cell, but keeps the type, class and start already in
// before; a change to sub number 1 also rewrites those three.
SavedRowCells savedOrderCells(const SavedOrder& saved, SavedRow kind, const SavedRowCells& before)
{
    using namespace OrderList;
    const OrderDraft& d = saved.draft;
    SavedRowCells cells = before;
    const bool changed = kind == SavedRow::ChangedOrder;
    if (kind == SavedRow::NewMainOrder || (changed && saved.orderSubNo == 1)) {
        cells[ColType] = QString::number(d.typeIndex);
        cells[ColClass] = d.orderClass;
        cells[ColStart] = d.startTimeText;
    }
    if (kind == SavedRow::NewMainOrder)
        cells[ColMarker] = QStringLiteral("●");
    cells[ColText] = d.orderText;
    const QString dose = doseListText(saved.dosage, d.dosageUnit);
    if (!dose.isEmpty())
        cells[ColDose] = dose;
    cells[ColDoseUnit] = d.dosageUnit;
    cells[ColRoute] = d.administration;
    cells[ColFrequency] = d.frequency;
    cells[ColStop] = QString();
    if (!changed) {
        cells[ColOrderNo] = QString::number(saved.orderNo);
        cells[ColSubNo] = QString::number(saved.orderSubNo);
        cells[ColStatus] = QString::number(StatusNew);
        cells[ColOrderedBy] = saved.orderedBy;
    }
    return cells;
}
