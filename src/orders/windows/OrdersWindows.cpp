#include "orders/windows/OrdersWindows.h"

#include "core/WindowRegistry.h"
#include "orders/windows/frmOrdersList.h"

void registerOrdersWindows()
{
    registerWindow(WindowId::frmOrdersList, {[] { return static_cast<QWidget*>(frmOrdersList::sharedInstance()); },
                                             [] {
                                                 auto* list = new frmOrdersList;
                                                 list->setAttribute(Qt::WA_DeleteOnClose);
                                                 return static_cast<QWidget*>(list);
                                             }});
}
