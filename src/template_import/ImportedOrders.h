#pragma once

#include <QString>
#include <QtGlobal>

// The readers and the writer of the record of imported template orders
// (gImportedOrders, core). The record belongs to the template chosen in the
// import window: the window empties it (resetImportedOrders) when another
// template is chosen and when it closes.
namespace TemplateImport {

// Appends one accepted template order with the numbers the order server gave
// it; the record's first entry when it held none.
void recordImported(const QString& templateNo, qint16 templateOrderNo, qint16 templateSubNo, qint32 newOrderNo,
                    qint32 newSubNo);

// Whether the template order of that template (numbers blank-trimmed) is in
// the record: the template order list leaves it out.
bool isOrderImported(const QString& templateNo, qint16 orderNo, qint16 subNo);

// Whether an entry holds that template order and sub number, whatever its
// template: the import run skips such a row.
bool isImportedOrderNo(qint16 orderNo, qint16 subNo);

}  // namespace TemplateImport
