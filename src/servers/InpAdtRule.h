#pragma once

#include "servers/ServerObject.h"

#include <QDateTime>
#include <QString>

// Kessaly.InpAdtRule: the in-patient business rules of the ward.
class InpAdtRule : public ServerObject
{
public:
    static constexpr const char* ProgId = "Kessaly.InpAdtRule";
    QString progId() const override;

    // Stores the patient visit's nursing class, condition, last operation
    // (the zero date 1899-12-30 for none) and doctor in charge, so that the
    // next bed and id lookups show them. Refused (raised, nothing stored)
    // when the visit is not in hospital or the class or the condition is
    // not one of the hospital's lists.
    void ModifyBedPatient(const QString& patientId, qint16 visitId, const QString& nursingClass,
                          const QString& condition, const QDateTime& lastOperation,
                          const QString& doctor, const QDateTime& changedAt);
};
