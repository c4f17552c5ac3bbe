/*
 * Updates a ward patient's bed details. ModifyBedPatient opens one transaction on the shared
 * connection and runs three existence checks: the visit is in hospital, the nursing class is in
 * its dictionary, and the condition is in its dictionary. It then checks that the operation time
 * is valid, updates the visit's row and commits. A failed check throws through refuse before the
 * update is issued, so nothing is written.
 */
#include "servers/InpAdtRule.h"

#include "db/Connection.h"
#include "platform/AppError.h"

QString InpAdtRule::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// Every refusal carries error number -1 and this server's ProgId as its source.
[[noreturn]] void refuse(const QString& description)
{
    throw AppError(-1, QString::fromLatin1(InpAdtRule::ProgId), description);
}

// True when the query yields at least one row. The recordset is closed before the next statement
// runs on the same connection.
bool exists(Connection& c, const QString& sql, const QVariantList& params)
{
    Recordset rs = c.execute(sql, params);
    const bool found = !rs.Eof();
    rs.Close();
    return found;
}

}  // namespace

void InpAdtRule::ModifyBedPatient(const QString& patientId, qint16 visitId, const QString& nursingClass,
                                  const QString& condition, const QDateTime& lastOperation,
                                  const QString& doctor, const QDateTime& changedAt)
{
    // The store keeps the present state only; the time of the change has no
    // place there.
    Q_UNUSED(changedAt);
    Connection& c = Database::connection();
    Transaction t(c);
    // The visit is checked in the same transaction as the update, so a
    // patient discharged in between is refused rather than silently missed.
    if (!exists(c,
                QStringLiteral("select 1 from inpadm.dbo.pats_in_hospital"
                               " where patient_id = ? and visit_id = ?"),
                {patientId, int(visitId)}))
        refuse(QStringLiteral("ModifyBedPatient: 病人%1(住院次数%2)不在院").arg(patientId).arg(visitId));
    if (!exists(c,
                QStringLiteral("select 1 from hiscomm.dbo.nursing_class_dict where nursing_class_name = ?"),
                {nursingClass}))
        refuse(QStringLiteral("ModifyBedPatient: 护理等级“%1”不在护理等级字典中").arg(nursingClass));
    if (!exists(c,
                QStringLiteral("select 1 from hiscomm.dbo.patient_status_dict where patient_status_name = ?"),
                {condition}))
        refuse(QStringLiteral("ModifyBedPatient: 病情状态“%1”不在病情状态字典中").arg(condition));
    // This check comes after the lookups, so a visit that is not in hospital is reported first
    // even when the time is also invalid.
    if (!lastOperation.isValid())
        refuse(QStringLiteral("ModifyBedPatient: 手术时间无效"));

    // The row is matched on the same patient and visit as the first check. The doctor is stored as
    // given, with no dictionary check.
    c.execute(QStringLiteral("update inpadm.dbo.pats_in_hospital"
                             " set nursing_class = ?, patient_condition = ?, operating_date = ?,"
                             " doctor_in_charge = ?"
                             " where patient_id = ? and visit_id = ?"),
              {nursingClass, condition, lastOperation, doctor, patientId, int(visitId)});
    t.commit();
}
