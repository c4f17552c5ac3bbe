#pragma once

#include "core/interfaces/BedValidatingTarget.h"

// The order-sheet printing window: bed box or patient-id box.
class PrintOrderTarget : public virtual BedValidatingTarget
{
public:
    // The text of mskPatientID.
    virtual void setMskPatientIDText(const QString& text) = 0;
    // Loads the in-patient by id and fills the bed box.
    virtual void mskPatientID_Validate(bool& cancel) = 0;
};
