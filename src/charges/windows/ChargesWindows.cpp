#include "charges/windows/ChargesWindows.h"

#include "charges/windows/frmOrderCosts.h"
#include "core/WindowRegistry.h"

void registerChargesWindows()
{
    registerWindowClass<frmOrderCosts>(WindowId::frmOrderCosts);
}
