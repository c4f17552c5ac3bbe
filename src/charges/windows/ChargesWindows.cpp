/*
 * Registers the charge windows frmOrderCosts and frmsetsheet with the window registry, each under
 * its own window id.
 */
#include "charges/windows/ChargesWindows.h"

#include "charges/windows/frmOrderCosts.h"
#include "charges/windows/frmsetsheet.h"
#include "core/WindowRegistry.h"

void registerChargesWindows()
{
    registerWindowClass<frmOrderCosts>(WindowId::frmOrderCosts);
    registerWindowClass<frmsetsheet>(WindowId::frmsetsheet);
}
