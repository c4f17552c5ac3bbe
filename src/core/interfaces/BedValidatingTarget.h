#pragma once

#include "core/interfaces/WindowTarget.h"

#include <QString>

// What start-up and peer windows set and call on function windows. Each
// window implements its subsystem's interface next to QWidget; the caller
// finds the window through the window registry and reaches these members by
// a cast (startupTarget), so no subsystem includes another. Every validation
// takes a cancel flag by reference, as the windows' own validate handlers do;
// start-up passes true and does not look at it afterwards.

// A window with the bed box mskBedNo and its public validation (charge sheet).
class BedValidatingTarget : public virtual WindowTarget
{
public:
    // The text of mskBedNo.
    virtual void setMskBedNoText(const QString& text) = 0;
    // Loads the bed's patient of the current ward.
    virtual void mskBedNo_Validate(bool& cancel) = 0;
};
