#pragma once

#include "db/ReadLock.h"
#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QDateTime>
#include <QString>
#include <optional>

// DunmorrowVC.OrdersVC: a patient's orders under the short field names the
// order windows read (ordNo, OrdSubNo, ordcls, RepIn, OrdStateS, …).
class OrdersVC : public ServerObject
{
public:
    static constexpr const char* ProgId = "DunmorrowVC.OrdersVC";
    QString progId() const override;

    // With a sub number, that one order row; without, every row of the order
    // number (the main order first, then its sub-orders). Empty when there is
    // none. A writer's check reads them UntilCommit.
    Recordset FindR(const QString& patientId, qint16 visitId, qint16 orderNo,
                    std::optional<qint16> orderSubNo = std::nullopt, ReadLock lock = ReadLock::None);

    // Stops every executing long-term order of the patient visit at
    // stopTime, with its sub-orders, as the nurse's stop of one order does
    // (the same doctor check; the operator is the stopping nurse). Refused
    // (-1): the visit not in hospital, no doctor, no operator, an invalid
    // time. No executing order is not a refusal.
    void UpdateStopAll(const QString& patientId, qint16 visitId, const QDateTime& stopTime,
                       const QString& stopDoctor, const QString& operatorName,
                       const QString& stopDoctorCode = QString());
};

// DunmorrowVC.OrderCostsVc: the charge lines stored with a patient order.
class OrderCostsVc : public ServerObject
{
public:
    static constexpr const char* ProgId = "DunmorrowVC.OrderCostsVc";
    QString progId() const override;

    // The lines in stored order: ItemClass, ItemName, ItemSpec, ItemUnit,
    // Amount, ItemCode, Price. Empty when the order has none. A writer's
    // check reads them UntilCommit.
    Recordset FindR(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo,
                    ReadLock lock = ReadLock::None);
};

// Stored charge-line rows (of a patient order or a template order) under the
// names their callers read: ItemClass, ItemName, ItemSpec, ItemUnit, Amount,
// ItemCode, Price. An Amount or Price stored Null comes as 0, or as Null.
enum class EmptyNumbers { Zero, Null };
Recordset shapeChargeLines(Recordset raw, EmptyNumbers empty = EmptyNumbers::Zero);

// DunmorrowVC.PreDischagedPatsVC: patients whose discharge has been ordered.
class PreDischagedPatsVC : public ServerObject
{
public:
    static constexpr const char* ProgId = "DunmorrowVC.PreDischagedPatsVC";
    QString progId() const override;

    // A row when the patient visit has a discharge order, none otherwise.
    Recordset FindWardR(const QString& patientId, qint16 visitId);
};
