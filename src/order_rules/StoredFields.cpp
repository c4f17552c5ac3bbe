/*
 * Reads the order servers' rows into typed values and into an OrderDraft. Each accessor checks
 * presence first, so a missing or Null value yields empty text or 0. Values that fail to convert
 * go through readStored, with the column's origin as their place. storedOrderDraft first stamps
 * the current order row and every charge-line row, then fills the draft field by field and turns
 * the charge lines into ChargeLines. The read functions create the server objects, find the rows
 * with the requested lock and pass them to storedOrderDraft; readStoredOrderStamp reuses that path
 * and keeps only the stamp.
 */
#include "order_rules/StoredFields.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "order_rules/OrderQuantities.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/MiseOrders.h"
#include "servers/OrdersVC.h"

namespace {

// A value counts only when it was returned at all (valid) and is not Null.
bool present(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

// Where a field of a server's row is stored, for a value that does not convert.
QString placeOf(const Recordset& rs, const QString& field)
{
    // Falls back to the requested name when the recordset gives no origin for the column.
    const QString origin = rs.columnOrigin(rs.columnIndex(field));
    return origin.isEmpty() ? field : origin;
}

// A stored date as the time boxes show it; blank where it holds none, or
// where it is no date (told as StoredValueFaults tells).
QString storedTimeText(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    if (!present(v))
        return QString();
    // The empty QString passed here is the result when CDate fails, so a stored non-date leaves
    // the time box blank.
    return readStored(placeOf(rs, field), v, QString(), [&] { return timeBoxText(CDate(v)); });
}

}  // namespace

QString storedText(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    return present(v) ? CStr(v) : QString();
}

qint32 storedNumber(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    // Null gives 0 without any conversion; a value CLng cannot convert also gives 0 through
    // readStored.
    return present(v) ? readStored(placeOf(rs, field), v, 0, [&] { return CLng(v); }) : 0;
}

double storedDouble(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    return present(v) ? readStored(placeOf(rs, field), v, 0.0, [&] { return CDbl(v); }) : 0.0;
}

StoredOrderStamp storedOrderStamp(const Recordset& order, Recordset& costs)
{
    StoredOrderStamp stamp;
    // Only the order set's current row is taken, in column order; the charge lines follow with
    // every field of each row, so the order and its lines both enter the comparison.
    for (int f = 0; f < order.FieldCount(); ++f)
        stamp.values.push_back(order.Fields(f).Value());
    costs.MoveFirst();
    for (; !costs.Eof(); costs.MoveNext()) {
        for (int f = 0; f < costs.FieldCount(); ++f)
            stamp.values.push_back(costs.Fields(f).Value());
    }
    // Rewinding is needed because storedOrderDraft takes the stamp first and then reads the charge
    // lines from the current position. At the end position, that read would find no lines.
    costs.MoveFirst();
    return stamp;
}

namespace {

std::optional<OrderDraft> readOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo,
                                    ReadLock lock)
{
    auto orders = createOrRaise<OrdersVC>(QStringLiteral("GetOrder"));
    Recordset order = orders->FindR(patientId, visitId, orderNo, orderSubNo, lock);
    // With no order row there is no order, and the charge lines are not queried.
    if (order.Eof())
        return std::nullopt;
    auto costs = createOrRaise<OrderCostsVc>(QStringLiteral("GetOrder"));
    Recordset lines = costs->FindR(patientId, visitId, orderNo, orderSubNo, lock);
    return storedOrderDraft(order, lines);
}

}  // namespace

std::optional<OrderDraft> readStoredOrder(const QString& patientId, qint16 visitId, qint16 orderNo,
                                          qint16 orderSubNo)
{
    // Conversion faults met during this read are reported under the program title, labelled with
    // the patient, visit and order number.
    StoredFaultsTold faults(programTitle(), [&] {
        return QStringLiteral("病人%1(住院次数%2)的医嘱%3").arg(Trim(patientId)).arg(visitId).arg(orderNo);
    });
    return readOrder(patientId, visitId, orderNo, orderSubNo, ReadLock::None);
}

std::optional<OrderDraft> readStoredTemplateOrder(const QString& templateNo, qint16 orderNo, qint16 orderSubNo,
                                                  ReadLock lock)
{
    // A writer's check compares the stored values as they are: what does
    // not convert was told when the order was opened.
    std::optional<StoredValueFaults> compared;
    std::optional<StoredFaultsTold> opened;
    // A plain read reports conversion faults labelled with template and order; a locked read for a
    // writer's check sets up StoredValueFaults instead. The one emplaced lives until the function
    // returns.
    if (lock == ReadLock::None)
        opened.emplace(programTitle(),
                       [&] { return QStringLiteral("医嘱模板%1的医嘱%2").arg(Trim(templateNo)).arg(orderNo); });
    else
        compared.emplace();
    auto orders = createOrRaise<MiseOrdorsVc>(QStringLiteral("GetOrder"));
    Recordset order = orders->Find(templateNo, orderNo, orderSubNo, lock);
    if (order.Eof())
        return std::nullopt;
    auto costs = createOrRaise<MisOrdorCostsVC>(QStringLiteral("GetOrder"));
    Recordset lines = costs->FindR(templateNo, orderNo, orderSubNo, lock);
    return storedOrderDraft(order, lines, OrderEditor::Template);
}

std::optional<StoredOrderStamp> readStoredOrderStamp(const QString& patientId, qint16 visitId,
                                                     qint16 orderNo, qint16 orderSubNo, ReadLock lock)
{
    // The stamp is the stored values as they are: what does not convert was
    // told when the order was opened.
    StoredValueFaults compared;
    // Reads through the same path as an opened order, then moves the stamp out of the draft.
    if (auto order = readOrder(patientId, visitId, orderNo, orderSubNo, lock))
        return std::move(order->loadedFrom);
    return std::nullopt;
}

OrderDraft storedOrderDraft(const Recordset& order, Recordset& costs, OrderEditor editor)
{
    OrderDraft d;
    // This must come before the charge-line loop below, which runs costs to its end;
    // storedOrderStamp leaves costs at the first row for that loop.
    d.loadedFrom = storedOrderStamp(order, costs);
    d.orderSubNo = storedNumber(order, QStringLiteral("OrdSubNo"));
    d.orderNo = storedNumber(order, QStringLiteral("ordNo"));
    // Sub-number 1 is the main order; any higher sub-number marks a sub-order.
    d.subOrder = d.orderSubNo > 1;
    d.orderClass = storedText(order, QStringLiteral("ordcls"));
    d.typeIndex = storedNumber(order, QStringLiteral("RepIn"));
    // This default stays unless the stopped long-term case below finds a non-blank stop date.
    d.stopTimeText = StopTimeNone;
    if (editor != OrderEditor::Template) {
        d.startTimeText = storedTimeText(order, QStringLiteral("StartDate"));
        d.enterDoctor = storedText(order, QStringLiteral("Doctor"));
        d.orderDeptName = GetDeptName(storedText(order, QStringLiteral("OrdbyDept")));
        const qint32 status = storedNumber(order, QStringLiteral("OrdStateS"));
        // Only a stopped long-term order has a stop of its own; a temporary
        // order ends by itself.
        if (status == 3 && d.typeIndex == OrderLongTerm) {
            d.stopDoctor = storedText(order, QStringLiteral("StopDoctor"));
            if (const QString stop = storedTimeText(order, QStringLiteral("stopDate")); !stop.isEmpty())
                d.stopTimeText = stop;
        }
        d.nurse = storedText(order, QStringLiteral("nurse"));
    }
    d.performByCode = storedText(order, QStringLiteral("perbydept"));
    d.performByName = GetDeptName(d.performByCode);
    d.orderText = storedText(order, QStringLiteral("OrdTxt"));
    d.itemCode = storedText(order, QStringLiteral("OrdCode"));
    d.doctorNote = storedText(order, QStringLiteral("FreqDetail"));
    // This inverts the save's plus one: a stored 1 becomes index 0, and a Null, read as 0, becomes
    // -1.
    d.billingIndex = storedNumber(order, QStringLiteral("BillingAttr")) - 1;
    d.selfBrought = d.billingIndex == BillingSelfBrought;

    const double dosage = storedDouble(order, QStringLiteral("Dosage"));
    // A zero, Null or negative dose leaves the dose text empty; a positive one is shown after
    // narrowing to float, the type the server takes it in.
    if (dosage > 0)
        d.dosageText = CStr(QVariant(float(dosage)));
    d.dosageUnit = Trim(storedText(order, QStringLiteral("DosageUnits")));
    // A field the order leaves blank stays blank: nothing of the order shown
    // before may survive in the editor.
    const auto listed = [&](const QString& field) {
        const QString v = storedText(order, field);
        // Only the blank check trims; a non-blank value keeps its stored spacing.
        return Trim(v).isEmpty() ? QString() : v;
    };
    d.administration = listed(QStringLiteral("AdmStr"));
    // A duration that is no number ("3天") is shown as stored, for the
    // nurse to put right; saved, it goes as the number it starts with.
    const QString durationField = QStringLiteral("Duration");
    const QVariant duration = order[durationField];
    // When CLng converts, the text is the plain number, so a stored 5 shows "5"; when it does not,
    // the fallback is the stored text itself, e.g. "3天".
    d.durationText = readStored(placeOf(order, durationField), duration, storedText(order, durationField),
                                [&] { return QString::number(present(duration) ? CLng(duration) : 0); });
    d.durationUnits = listed(QStringLiteral("DuraUnits"));
    d.frequency = listed(QStringLiteral("Frequency"));
    // The frequency is read before the charge lines because each line's base quantity is derived
    // from it.
    d.freq.counter = storedNumber(order, QStringLiteral("freqCounter"));
    d.freq.interval = storedNumber(order, QStringLiteral("FreqInteval"));
    d.freq.intervalUnit = storedText(order, QStringLiteral("FreqIntUnits"));
    d.performSchedule = storedText(order, QStringLiteral("PerfSch"));
    // Only a drug order reads a dose per unit; other classes keep the draft's default.
    if (Trim(d.orderClass) == QStringLiteral("药品"))
        d.dosePerUnit = float(storedDouble(order, QStringLiteral("DosePerUnit")));

    for (; !costs.Eof(); costs.MoveNext()) {
        ChargeLine line;
        const QString itemClass = storedText(costs, QStringLiteral("ItemClass"));
        // The line keeps both the class code and its name from the price-class dictionary.
        line[CostClassName] = GetPriceClassName(itemClass);
        line[CostItemName] = storedText(costs, QStringLiteral("ItemName"));
        line[CostItemSpec] = storedText(costs, QStringLiteral("ItemSpec"));
        line[CostUnits] = storedText(costs, QStringLiteral("ItemUnit"));
        line[CostQuantity] = storedText(costs, QStringLiteral("Amount"));
        line[CostItemCode] = storedText(costs, QStringLiteral("ItemCode"));
        line[CostClassCode] = itemClass;
        line[CostPrice] = storedText(costs, QStringLiteral("Price"));
        // The base quantity is filled only when baseQuantityFromStored accepts the stored amount
        // with this frequency; otherwise that cell stays unset.
        if (baseQuantityFromStored(Val(line[CostQuantity]), d.freq))
            line[CostBaseQuantity] = baseQuantityText(Val(line[CostQuantity]), d.freq);
        d.lines.push_back(line);
    }
    return d;
}
