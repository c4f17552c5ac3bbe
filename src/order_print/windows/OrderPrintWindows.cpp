/*
 * Registers the three order-printing window classes under their window ids, then installs the
 * order-sheet layouts the print preview draws with.
 */
#include "order_print/windows/OrderPrintWindows.h"

#include "core/WindowRegistry.h"
#include "order_print/windows/FrmDayPrint.h"
#include "order_print/windows/FrmOrderPrint.h"
#include "order_print/windows/frmPrintOrder.h"
#include "printing/OrderSheets.h"

void registerOrderPrintWindows()
{
    registerWindowClass<frmPrintOrder>(WindowId::frmPrintOrder);
    registerWindowClass<FrmOrderPrint>(WindowId::FrmOrderPrint);
    registerWindowClass<FrmDayPrint>(WindowId::FrmDayPrint);
    installOrderSheetLayouts();
}
