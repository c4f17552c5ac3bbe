#pragma once

#include "order_rules/OrderDraft.h"

#include <QString>

#include <array>

// What the order list shows of an order the editor has just saved.

// The dose as the order list shows it: the number and the unit, "0.###" below
// 1 ("0.5ml"); empty for a dose of 0 or less, which leaves the cell alone.
QString doseListText(float dosage, const QString& unit);

// What the order list's grid shows of a saved order (its 18 columns).
using SavedRowCells = std::array<QString, 18>;
struct SavedOrder {
    const OrderDraft& draft;
    float dosage = 0;          // as the checks read it
    qint32 orderNo = 0;        // as the server stored it
    qint32 orderSubNo = 0;
    QString orderedBy;         // the login department
};
enum class SavedRow { NewMainOrder, NewSubOrder, ChangedOrder };
// The row of a saved order, from the row it had (a change keeps its marker,
// numbers, status and department; a sub-order's type, class and start stay
// with the main order's row). Texts as the boxes show them; the dose only
// when there is one, so a change to no dose leaves the cell as it was.
SavedRowCells savedOrderCells(const SavedOrder& saved, SavedRow kind, const SavedRowCells& before);
