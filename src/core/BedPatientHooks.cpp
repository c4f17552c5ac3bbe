#include "core/BedPatients.h"

#include "core/FrmMain.h"
#include "core/Startup.h"

// With the windows: the hooks live in the main menu and in start-up, which
// show windows; the bed list itself is a rule (BedPatients.cpp).
void installBedPatientHooks()
{
    FrmMain::loadWardBedPatients = [] { GetPatWithBed(); };
    Startup::loadWardBedPatients = [] { GetPatWithBed(); };
}
