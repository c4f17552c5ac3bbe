#include "order_print/windows/OrderPrintWindows.h"

#include "core/WindowRegistry.h"
#include "order_print/windows/FrmDayPrint.h"

void registerOrderPrintWindows()
{
    registerWindowClass<FrmDayPrint>(WindowId::FrmDayPrint);
}
