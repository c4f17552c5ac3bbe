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
    // The bed box txtBedNo and its validation, which loads the bed's patient
    // (the order list hands over its own bed this way).
    virtual void setTxtBedNoText(const QString& text) = 0;
    virtual void TxtBedNo_Validate(bool& cancel) = 0;
};
