#include "charges/windows/ChargesWindows.h"

#include "core/WindowRegistry.h"

void registerChargesWindows()
{
}
