#pragma once

#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "platform/Currency.h"

#include <QDateTime>
#include <QList>
#include <limits>

// What two hand-priced lines of 特殊材料 at the money maximum left behind
// before the billing server kept its range: the lines, billed today, and
// the patient's account past what the program holds. Their item numbers.
inline QList<qint32> seedLinesPastTheMaximum(Connection& store, const QString& patientId)
{
    const QVariant max = Currency::fromRaw(std::numeric_limits<qint64>::max()).toDouble();
    const qint32 first =
        store.execute(QStringLiteral("select coalesce(max(item_no), 0) + 1 from inpbill.inp_bill_detail"
                                     " where patient_id = ? and visit_id = 1"),
                      {patientId})
            .Fields(0)
            .Lng();
    for (qint32 no : {first, first + 1})
        store.execute(QStringLiteral("insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no, item_class,"
                                     " item_name, item_code, item_spec, amount, unit, ordered_by, performed_by, costs,"
                                     " charges, operator_no, billing_time, inp_class, rcpt_no, item_red_no, order_no,"
                                     " order_sub_no, price)"
                                     " values (?, 1, ?, 'E', '特殊材料', 'E0008', '/', 1, '件', ?, ?, ?, ?, ?, ?, '', '',"
                                     " 0, 0, 0, ?)"),
                      {patientId, no, Demo::Dept1, Demo::Dept1, max, max, Demo::OperatorName,
                       QDateTime::currentDateTime().addSecs(-60), max});
    store.execute(QStringLiteral("update inpadm.pats_in_hospital set total_charges = total_charges + 2 * ?"
                                 " where patient_id = ? and visit_id = 1"),
                  {max, patientId});
    return {first, first + 1};
}

// The first charge line of the patient's first new order, its amount or
// price set as `set` says ("amount = 'x'"), the rest as the demo stored it:
// a line the money forecast counts that cannot be read.
inline void plantUnreadableChargeLine(Connection& store, const QString& patientId, const QString& set)
{
    const QString line = QStringLiteral("(select c.rowid from ordadm.order_costs c"
                                        " join ordadm.orders o on o.patient_id = c.patient_id"
                                        " and o.visit_id = c.visit_id and o.order_no = c.order_no"
                                        " and o.order_sub_no = c.order_sub_no"
                                        " where o.patient_id = ? and o.visit_id = 1 and o.order_status = 1"
                                        " order by c.order_no, c.order_sub_no, c.item_no limit 1)");
    store.execute(QStringLiteral("update ordadm.order_costs set ") + set + QStringLiteral(" where rowid = ") + line,
                  {patientId});
}

// The ways plantUnreadableChargeLine spoils the line (`set`), each with how
// the load names what it met (`told`).
struct UnreadableChargeLine
{
    const char* set;
    const char* told;
};
inline constexpr UnreadableChargeLine UnreadableChargeLines[] = {
    {"amount = 'x'", "ordadm.order_costs.amount：“x”（类型不匹配）"},
    {"price = 1e16", "ordadm.order_costs.price：“10000000000000000”（溢出）"},
};
