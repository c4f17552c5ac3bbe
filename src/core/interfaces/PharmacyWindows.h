#pragma once

#include "core/interfaces/WindowTarget.h"

#include <QString>
#include <QtGlobal>

// The ward clinical-prescription window.
class ClinicPrescTarget : public virtual WindowTarget
{
public:
    // The public PatientID and VisitID.
    virtual void setPatientID(const QString& patientId) = 0;
    virtual void setVisitID(qint16 visitId) = 0;
    // Finds the patient's bed and loads the patient into the window.
    virtual void GetBedNo() = 0;
};
