/*
 * Answers the in-patient lookup for one patient id by passing a where clause, its parameter and a
 * latest-visit-first order to inPatientRows.
 */
#include "servers/PatsInHospital.h"

#include "servers/OrdersAssistant.h"

QString PatsInHospital::progId() const { return QString::fromLatin1(ProgId); }

Recordset PatsInHospital::GetPatsWithID(const QString& patientId)
{
    return inPatientRows(QStringLiteral(" where p.patient_id = ? order by p.visit_id desc"), {patientId});
}
