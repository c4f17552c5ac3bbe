/*
 * Binds the order list window's class to its identifier in the registry.
 */
#include "orders/windows/OrdersWindows.h"

#include "core/WindowRegistry.h"
#include "orders/windows/frmOrdersList.h"

void registerOrdersWindows()
{
    registerWindowClass<frmOrdersList>(WindowId::frmOrdersList);
}
