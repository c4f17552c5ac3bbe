#pragma once

#include "servers/ServerObject.h"

#include <QDateTime>
#include <QString>

// Quillan20VC.OrderRule: the nurse's side of stopping one order.
class OrderRule : public ServerObject
{
public:
    static constexpr const char* ProgId = "Quillan20VC.OrderRule";
    QString progId() const override;

    // Stops the executing long-term order orderNo at stopTime; its
    // sub-orders follow it. The stopping doctor must be a doctor of the staff
    // dictionary (with the code the dictionary's pick list gave, when one is
    // given); the operator is kept as the stopping nurse. Refused (-1): the
    // order not there, not executing or temporary, no doctor, no operator, an
    // invalid time.
    void StopOrderByNurse(const QString& stopDoctor, const QString& operatorName,
                          const QDateTime& stopTime, const QString& patientId, qint16 visitId,
                          qint16 orderNo, const QString& stopDoctorCode = QString());
};
