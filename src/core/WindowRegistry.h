#pragma once

#include "core/SharedWindow.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// The function windows of the later subsystems, by the names start-up, the
// main menu and peer windows open them. Each subsystem exports one
// registerXxxWindows() that the program's composition root (src/app) calls,
// so core and the peers depend on no subsystem's windows.
enum class WindowId {
    frmbrfbcxNew,      // patient fee-detail query (start-up)
    frmbrfbcx,         // patient fee-detail query (main menu)
    FrmDayPrint,       // fee-list printing
    frmMiseList,       // order template list
    frmPrintOrder,     // order-sheet printing
    FrmOrderPrint,     // start window of order-sheet printing (main menu)
    frmQryMoneyDep,    // doctors' workload statistics
    frmQueryStock,     // drug stock query
    frmOrderCosts,     // charge sheet
    frmsetsheet,       // charge-sheet templates
    frmPrescPrint,     // dispensed-prescription printing
    frmPhamKJ,         // antibacterial-drug register
    frmOrdersList,     // single-patient order list
    frmWJZSD,          // critical-value query
    frmSetClinicPresc, // ward clinical prescriptions
    frmSysSet,         // settings dialog
    FrmMiseDaoRu,      // template import (the order list's F2)
};

struct WindowFactory {
    // The window's one shared instance, created (and loaded) on first use;
    // one opened before and closed since comes back as new.
    std::function<QWidget*()> sharedInstance;
    // A new instance for one opening; it deletes itself when closed.
    std::function<QWidget*()> newInstance;
};

void registerWindow(WindowId id, WindowFactory factory);
// nullptr while no later step has registered the window.
const WindowFactory* findWindow(WindowId id);
// The windows registered, in the order of their ids.
std::vector<WindowId> registeredWindows();
// Forgets every registration (tests).
void clearWindowRegistry();

// A window class under its id: the shared instance is the class's own
// T::sharedInstance(), as new when it was closed (the class is a
// ReopenedWindow); every other opening gets a new instance that deletes
// itself when closed, so openings never pile up hidden windows.
template <class T>
void registerWindowClass(WindowId id)
{
    registerWindow(id, WindowFactory{[]() -> QWidget* { return sharedWindowToOpen<T>(); },
                                     []() -> QWidget* {
                                         T* window = new T;
                                         window->setAttribute(Qt::WA_DeleteOnClose);
                                         return window;
                                     }});
}
