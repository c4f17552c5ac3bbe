/*
 * Stops one long-term order for a nurse within a single transaction. It checks the stop data,
 * reads the order's line with sub-number 1, and refuses unless that line is executing, long-term
 * and started before the stop time. It then stops the order and commits.
 */
#include "servers/OrderRule.h"

#include "db/Connection.h"
#include "servers/OrderStates.h"

QString OrderRule::progId() const { return QString::fromLatin1(ProgId); }

void OrderRule::StopOrderByNurse(const QString& stopDoctor, const QString& operatorName,
                                 const QDateTime& stopTime, const QString& patientId,
                                 qint16 visitId, qint16 orderNo, const QString& stopDoctorCode)
{
    using namespace OrderStates;
    const QString source = progId();
    Connection& db = Database::connection();
    Transaction tx(db);
    requireStop(db, source, operatorName, stopTime, stopDoctor, stopDoctorCode);
    const OrderRow main = findOrder(db, source, patientId, visitId, orderNo, 1);
    if (main.status != Executing)
        refuse(source, QStringLiteral("只能停止正在执行的医嘱!"));
    if (main.repeatIndicator == 1)
        refuse(source, QStringLiteral("临时医嘱自动停止!操作失败"));
    requireStopAfterStart(source, stopTime, main);
    stopOrder(db, patientId, visitId, orderNo, stopTime, stopDoctor, operatorName);
    // Every refusal above throws before this line, so nothing is committed.
    tx.commit();
}
