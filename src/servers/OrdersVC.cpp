/*
 * Read-side views of orders and their charge lines, plus one bulk stop. The FindR methods run a
 * parameterised select and pass the rows through RowShape's project, which renames each column to
 * the field name callers read and converts it as integer, text, number, date-time or money.
 * shapeChargeLines is the shared projection for charge lines and can keep empty amounts and prices
 * as null. UpdateStopAll stops a visit's executing long-term main orders in one transaction.
 */
#include "servers/OrdersVC.h"

#include "db/Connection.h"
#include "servers/OrderStates.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString OrdersVC::progId() const { return QString::fromLatin1(ProgId); }
QString OrderCostsVc::progId() const { return QString::fromLatin1(ProgId); }
QString PreDischagedPatsVC::progId() const { return QString::fromLatin1(ProgId); }

Recordset OrdersVC::FindR(const QString& patientId, qint16 visitId, qint16 orderNo,
                          std::optional<qint16> orderSubNo, ReadLock lock)
{
    // The lock argument becomes a table hint on the select. Without orderSubNo, every row of the
    // order is returned.
    QString sql = QStringLiteral("select * from ordadm.dbo.orders") + tableHint(lock)
                  + QStringLiteral(" where patient_id = ? and visit_id = ? and order_no = ?");
    QVariantList params{patientId, int(visitId), int(orderNo)};
    if (orderSubNo) {
        sql += QStringLiteral(" and order_sub_no = ?");
        params << int(*orderSubNo);
    }
    // Rows are sorted by sub-number, so a main order (sub-number 1) comes before its sub-orders.
    sql += QStringLiteral(" order by order_sub_no");
    Recordset raw = Database::connection().execute(sql, params);
    // Each output field is paired with its source column and a conversion. The caller sees only
    // these names, not the table's columns.
    return project(std::move(raw),
                   {
                       {"ordNo", integer("order_no")},
                       {"OrdSubNo", integer("order_sub_no")},
                       {"RepIn", integer("repeat_indicator")},
                       {"ordcls", text("order_class")},
                       {"OrdTxt", text("order_text")},
                       {"OrdCode", text("order_code")},
                       {"Dosage", number("dosage")},
                       {"DosageUnits", text("dosage_unit")},
                       {"AdmStr", text("administration")},
                       {"Frequency", text("frequency")},
                       {"FreqDetail", text("freq_detail")},
                       {"StartDate", dateTime("start_time")},
                       {"stopDate", dateTime("stop_time")},
                       {"OrdStateS", integer("order_status")},
                       {"BillingAttr", integer("billing_attr")},
                       {"Doctor", text("doctor")},
                       {"nurse", text("nurse")},
                       {"StopDoctor", text("stop_doctor")},
                       {"OrdbyDept", text("ordered_by")},
                       {"perbydept", text("performed_by")},
                       {"Duration", integer("duration")},
                       {"DuraUnits", text("duration_units")},
                       {"freqCounter", integer("freq_counter")},
                       {"FreqInteval", integer("freq_interval")},
                       {"FreqIntUnits", text("freq_interval_units")},
                       {"PerfSch", text("perform_schedule")},
                       {"DosePerUnit", number("dose_per_unit")},
                   });
}

void OrdersVC::UpdateStopAll(const QString& patientId, qint16 visitId, const QDateTime& stopTime,
                             const QString& stopDoctor, const QString& operatorName,
                             const QString& stopDoctorCode)
{
    using namespace OrderStates;
    const QString source = progId();
    Connection& db = Database::connection();
    Transaction tx(db);
    // The stop time, the stopping doctor and the operator are checked before the visit lookup and
    // before any row is read.
    requireStop(db, source, operatorName, stopTime, stopDoctor, stopDoctorCode);
    const QVariantList visit{patientId, int(visitId)};
    if (db.execute(QStringLiteral("select patient_id from inpadm.dbo.pats_in_hospital"
                                  " where patient_id = ? and visit_id = ?"),
                   visit)
            .Eof())
        refuse(source, QStringLiteral("病人%1(第%2次住院)不在院").arg(patientId).arg(visitId));

    // The executing long-term main orders, each stopped with its sub-orders
    // as a single stop would do it.
    Recordset mains = db.execute(QStringLiteral("select order_no, start_time, order_text from ordadm.dbo.orders"
                                                " where patient_id = ? and visit_id = ?"
                                                " and order_sub_no = 1 and repeat_indicator = 0"
                                                " and order_status = ?"),
                                 visit + QVariantList{int(Executing)});
    // One order that would stop before its start refuses the whole stop:
    // the nurse corrects the time rather than having some orders stopped.
    for (; !mains.Eof(); mains.MoveNext()) {
        // Only the start time and text are filled in, which is what requireStopAfterStart reads. A
        // null start_time leaves startTime unset.
        OrderRow order;
        const QVariant start = mains.Fields("start_time").Value();
        if (start.isValid() && !start.isNull())
            order.startTime = start.toDateTime();
        order.orderText = mains.Fields("order_text").Value().toString();
        // A throw here leaves the transaction uncommitted, so orders already passed to stopOrder
        // in this loop are not committed either.
        requireStopAfterStart(source, stopTime, order);
        // Only long-term main orders in Executing status were selected. New and temporary orders
        // are left as they are, and stopOrder is relied on for each main order's sub-orders.
        stopOrder(db, patientId, visitId, mains.Fields("order_no").Int(), stopTime, stopDoctor,
                  operatorName);
    }
    mains.Close();
    tx.commit();
}

// The charge lines of exactly one order row, in item_no order.
Recordset OrderCostsVc::FindR(const QString& patientId, qint16 visitId, qint16 orderNo,
                              qint16 orderSubNo, ReadLock lock)
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select * from ordadm.dbo.order_costs") + tableHint(lock)
            + QStringLiteral(" where patient_id = ? and visit_id = ? and order_no = ? and order_sub_no = ?"
                             " order by item_no"),
        {patientId, int(visitId), int(orderNo), int(orderSubNo)});
    // The default for empty numbers applies here, not the Null option.
    return shapeChargeLines(std::move(raw));
}

Recordset shapeChargeLines(Recordset raw, EmptyNumbers empty)
{
    // With EmptyNumbers::Null, an empty amount or price stays null; otherwise number and money
    // convert it. The other five fields are text either way.
    const bool keepNull = empty == EmptyNumbers::Null;
    return project(std::move(raw),
                   {
                       {"ItemClass", text("item_class")},
                       {"ItemName", text("item_name")},
                       {"ItemSpec", text("item_spec")},
                       {"ItemUnit", text("item_unit")},
                       {"Amount", keepNull ? numberOrNull("amount") : number("amount")},
                       {"ItemCode", text("item_code")},
                       {"Price", keepNull ? moneyOrNull("price") : money("price")},
                   });
}

// Returns the columns as stored, without projection. A visit with no pre-discharge row yields an
// empty recordset.
Recordset PreDischagedPatsVC::FindWardR(const QString& patientId, qint16 visitId)
{
    return Database::connection().execute(
        QStringLiteral("select patient_id, visit_id, discharge_order_time, doctor"
                       " from ordadm.dbo.pre_discharged_pats where patient_id = ? and visit_id = ?"),
        {patientId, int(visitId)});
}
