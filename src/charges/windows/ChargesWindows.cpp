#include "charges/windows/ChargesWindows.h"

#include "charges/windows/frmsetsheet.h"
#include "core/WindowRegistry.h"

void registerChargesWindows()
{
    registerWindowClass<frmsetsheet>(WindowId::frmsetsheet);
}
