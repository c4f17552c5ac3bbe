/*
 * Registers each pharmacy window class with the registry under its WindowId, so the registry can
 * create the window when that id is asked for.
 */
#include "pharmacy/windows/PharmacyWindows.h"

#include "core/WindowRegistry.h"
#include "pharmacy/windows/frmPhamKJ.h"
#include "pharmacy/windows/frmPrescPrint.h"
#include "pharmacy/windows/frmQueryStock.h"
#include "pharmacy/windows/frmSetClinicPresc.h"
#include "pharmacy/windows/frmWJZSD.h"

void registerPharmacyWindows()
{
    // Each class is paired with the id of the same name; the registry calls run in order.
    registerWindowClass<frmQueryStock>(WindowId::frmQueryStock);
    registerWindowClass<frmPrescPrint>(WindowId::frmPrescPrint);
    registerWindowClass<frmWJZSD>(WindowId::frmWJZSD);
    registerWindowClass<frmPhamKJ>(WindowId::frmPhamKJ);
    registerWindowClass<frmSetClinicPresc>(WindowId::frmSetClinicPresc);
}
