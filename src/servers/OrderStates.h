#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

class Connection;

// The state changes that several order servers make on a patient's orders
// (verify, stop, cancel, delete), kept in one place so that every member
// moves an order through its life the same way. Each runs on the caller's
// connection inside the caller's transaction, and each refusal raises error
// -1 with the caller's source, as the order list expects of a refused action.
namespace OrderStates {

enum Status { New = 1, Executing = 2, Stopped = 3, Cancelled = 4 };

// The order's main row (sub number 1) or the given sub-order.
struct OrderRow
{
    int subNo = 0;
    int status = 0;
    int repeatIndicator = 0;  // 0 long-term, 1 temporary
    QDateTime startTime;
    QString orderText;
};

[[noreturn]] void refuse(const QString& source, const QString& description);

// The row of the order, refused when it is not there.
OrderRow findOrder(Connection& db, const QString& source, const QString& patientId, qint16 visitId,
                   qint16 orderNo, qint16 orderSubNo);

// The acting user's name must be given: an order change is always signed.
void requireOperator(const QString& source, const QString& operatorName);

// The stopping doctor must be a doctor of the staff dictionary. The code is
// the one the dictionary's pick list gives with the name (the doctor's
// department); when given, it must match too, so that two doctors of one
// name are told apart.
void requireStopDoctor(Connection& db, const QString& source, const QString& doctorName,
                       const QString& doctorCode);

// What every stop needs: an operator, a valid stop time and a stopping
// doctor of the dictionary (requireStopDoctor).
void requireStop(Connection& db, const QString& source, const QString& operatorName,
                 const QDateTime& stopTime, const QString& doctorName, const QString& doctorCode);

// Whether a stop falls before the order's start. Both are taken to the
// minute the nurse types, so a stop typed in the minute the order was
// verified is not refused for the seconds the verification carried.
bool stopsBeforeStart(const QDateTime& stopTime, const QDateTime& startTime);
// The refusal of such a stop, naming both times and the order.
QString stopBeforeStartMessage(const QDateTime& stopTime, const QDateTime& startTime,
                               const QString& orderText);
// Refuses (-1) a stop before the order's start.
void requireStopAfterStart(const QString& source, const QDateTime& stopTime, const OrderRow& order);

// Stops the executing order orderNo: the main row and its sub-orders, which
// follow their main order.
void stopOrder(Connection& db, const QString& patientId, qint16 visitId, qint16 orderNo,
               const QDateTime& stopTime, const QString& doctorName, const QString& nurseName);

}  // namespace OrderStates
