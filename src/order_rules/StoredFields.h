#pragma once

#include "db/ReadLock.h"
#include "db/Recordset.h"
#include "order_rules/OrderDraft.h"

#include <QString>
#include <optional>

// Reading the order servers' rows, whose optional columns come back Null:
// Null is empty text, or 0.
QString storedText(const Recordset& rs, const QString& field);
qint32 storedNumber(const Recordset& rs, const QString& field);
double storedDouble(const Recordset& rs, const QString& field);

// A stored order, read from the order data server's row and its charge-line
// rows, as a fresh draft. Every field the order does not fill comes back
// empty, so nothing of the order shown before survives into the next one
// (dose, route and duration included). Class names of the charge lines come
// from the price-class dictionary; each line's base quantity is its stored
// quantity divided back by the frequency's factor, so saving the order
// unchanged stores the quantities it was loaded with.
//
// The order row's fields: ordcls, StartDate, Doctor, OrdbyDept (through
// `deptName`), OrdStateS, RepIn, StopDoctor, stopDate, nurse, perbydept,
// OrdTxt, OrdCode, FreqDetail, BillingAttr, Dosage, DosageUnits, AdmStr,
// Duration, DuraUnits, Frequency, freqCounter, FreqInteval, FreqIntUnits,
// PerfSch, ordNo, OrdSubNo, DosePerUnit (when present). Charge lines:
// ItemClass, ItemName, ItemSpec, ItemUnit, Amount, ItemCode, Price.
// Department and class names come from the start-up dictionaries. The
// patient and the header are the list's to fill.
// The draft's `loadedFrom` is the stamp of both row sets.
//
// A template order (OrderEditor::Template, from DunmorrowVC.MiseOrdorsVc)
// has no start, ordering doctor, department, status, stop or nurse of its
// own: those fields stay empty.
OrderDraft storedOrderDraft(const Recordset& order, Recordset& costs,
                            OrderEditor editor = OrderEditor::Order);

// Every field of the order set's current row and of every charge-line row
// (the charge lines are read from the first and left at the first).
StoredOrderStamp storedOrderStamp(const Recordset& order, Recordset& costs);

// The order as the order data servers give it now (storedOrderDraft of its
// row and charge lines); nothing when it is no longer stored.
std::optional<OrderDraft> readStoredOrder(const QString& patientId, qint16 visitId, qint16 orderNo,
                                          qint16 orderSubNo);

// A template order as the template servers give it now (MiseOrdorsVc and
// MisOrdorCostsVC); nothing when it is no longer stored. With UntilCommit
// for a writer's check, as readStoredOrderStamp.
std::optional<OrderDraft> readStoredTemplateOrder(const QString& templateNo, qint16 orderNo,
                                                  qint16 orderSubNo, ReadLock lock = ReadLock::None);

// The stamp of the order as the order data servers give it now; nothing when
// it is no longer stored. A writer's check runs it inside its transaction
// with UntilCommit, so that what it read is still what the write replaces.
std::optional<StoredOrderStamp> readStoredOrderStamp(const QString& patientId, qint16 visitId,
                                                     qint16 orderNo, qint16 orderSubNo,
                                                     ReadLock lock = ReadLock::None);
