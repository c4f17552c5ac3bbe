/*
 * Checks and state changes for a patient's orders, run on a connection the caller passes in.
 * findOrder reads one order row, and the require functions check an operator, a stop time and a
 * stopping doctor. Every failed check goes through refuse, which throws AppError -1 with the
 * caller's source, so code after a check runs only when it passed. stopOrder then marks the
 * order's executing rows as stopped.
 */
#include "servers/OrderStates.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/AppError.h"

namespace OrderStates {

void refuse(const QString& source, const QString& description)
{
    // Never returns, so no caller needs a fallback value after a refusal.
    throw AppError(-1, source, description);
}

OrderRow findOrder(Connection& db, const QString& source, const QString& patientId, qint16 visitId,
                   qint16 orderNo, qint16 orderSubNo)
{
    Recordset rs = db.execute(
        QStringLiteral("select order_sub_no, order_status, repeat_indicator, start_time, order_text"
                       " from ordadm.dbo.orders"
                       " where patient_id = ? and visit_id = ? and order_no = ? and order_sub_no = ?"),
        {patientId, int(visitId), int(orderNo), int(orderSubNo)});
    // No matching row is refused here, so callers never see a default OrderRow.
    if (rs.Eof())
        refuse(source, QStringLiteral("该条医嘱不存在或已被他人删除"));
    OrderRow row;
    row.subNo = rs.Fields("order_sub_no").Lng();
    row.status = rs.Fields("order_status").Lng();
    row.repeatIndicator = rs.Fields("repeat_indicator").Lng();
    // A null start_time leaves startTime invalid, and stopsBeforeStart then never refuses a stop
    // for this order.
    const QVariant start = rs.Fields("start_time").Value();
    if (start.isValid() && !start.isNull())
        row.startTime = start.toDateTime();
    row.orderText = rs.Fields("order_text").Value().toString();
    return row;
}

namespace {

QDateTime toMinute(const QDateTime& t)
{
    // Drops seconds and milliseconds: 08:30:45.500 becomes 08:30:00.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

}  // namespace

bool stopsBeforeStart(const QDateTime& stopTime, const QDateTime& startTime)
{
    // If either time is invalid, the stop is allowed. Example: stop 08:30:10 and start 08:30:50
    // both become 08:30, which is not less, so the stop passes.
    return stopTime.isValid() && startTime.isValid() && toMinute(stopTime) < toMinute(startTime);
}

QString stopBeforeStartMessage(const QDateTime& stopTime, const QDateTime& startTime,
                               const QString& orderText)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    return QStringLiteral("停止时间%1早于医嘱“%2”的开始时间%3，不能停止")
        .arg(stopTime.toString(format), orderText.trimmed(), startTime.toString(format));
}

void requireStopAfterStart(const QString& source, const QDateTime& stopTime, const OrderRow& order)
{
    if (stopsBeforeStart(stopTime, order.startTime))
        refuse(source, stopBeforeStartMessage(stopTime, order.startTime, order.orderText));
}

void requireOperator(const QString& source, const QString& operatorName)
{
    // A name of only spaces counts as none.
    if (operatorName.trimmed().isEmpty())
        refuse(source, QStringLiteral("没有操作员，不能修改医嘱"));
}

void requireStopDoctor(Connection& db, const QString& source, const QString& doctorName,
                       const QString& doctorCode)
{
    const QString name = doctorName.trimmed();
    if (name.isEmpty())
        refuse(source, QStringLiteral("请选择停医嘱医生"));
    QString sql = QStringLiteral("select emp_no from hiscomm.dbo.staff_dict where name = ? and job = ?");
    QVariantList params{name, QStringLiteral("医生")};
    // The department filter is added only for a non-blank code; without it, any staff row with
    // that name and job 医生 passes.
    if (!doctorCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" and dept_code = ?");
        params << doctorCode.trimmed();
    }
    if (db.execute(sql, params).Eof())
        refuse(source, QStringLiteral("医院无此医生: %1").arg(name));
}

void requireStop(Connection& db, const QString& source, const QString& operatorName,
                 const QDateTime& stopTime, const QString& doctorName, const QString& doctorCode)
{
    requireOperator(source, operatorName);
    if (!stopTime.isValid())
        refuse(source, QStringLiteral("停止时间输入错误"));
    requireStopDoctor(db, source, doctorName, doctorCode);
}

void stopOrder(Connection& db, const QString& patientId, qint16 visitId, qint16 orderNo,
               const QDateTime& stopTime, const QString& doctorName, const QString& nurseName)
{
    // order_sub_no is not in the condition, so every executing row of orderNo is stopped, while
    // rows in other states are left. No error is raised if nothing matches.
    db.execute(QStringLiteral("update ordadm.dbo.orders set order_status = ?, stop_time = ?,"
                              " stop_doctor = ?, stop_nurse = ?"
                              " where patient_id = ? and visit_id = ? and order_no = ?"
                              " and order_status = ?"),
               {int(Stopped), stopTime, doctorName.trimmed(), nurseName.trimmed(), patientId,
                int(visitId), int(orderNo), int(Executing)});
}

}  // namespace OrderStates
