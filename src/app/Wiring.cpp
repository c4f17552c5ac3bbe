#include "app/Wiring.h"

#include "charges/windows/ChargesWindows.h"
#include "core/QtPickers.h"
#include "core/Startup.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "order_print/windows/OrderPrintWindows.h"
#include "orders/windows/OrdersWindows.h"
#include "pharmacy/windows/PharmacyWindows.h"
#include "platform/DialogParts.h"
#include "platform/Keys.h"
#include "platform/QtUiServices.h"
#include "queries/windows/QueriesWindows.h"
#include "template_import/windows/TemplateImportWindows.h"
#include "templates/windows/TemplatesWindows.h"

void wireProgram()
{
    // The rules reach dialogs and pick lists through interfaces; the
    // program's are Qt's.
    installQtUiServices();
    installQtPickers();
    // Every window opens whole on the ward's screen, however it is shown.
    keepWindowsInsideScreen();
    guardTextBoxes();
    keepAltAndCtrlKeysFromTyping();
    wireStore();
    // The stand-in servers are registered by start-up's first loading from
    // the store (runStartup), which a main menu runs once it is shown.

    registerProgramWindows();
}

void registerProgramWindows()
{
    // Each subsystem's windows: one registerXxxWindows() line per folder, in
    // the order of the subsystems. A window is reachable from start-up and the
    // main menu once its line is here.
    registerOrdersWindows();
    registerOrderPrintWindows();
    registerChargesWindows();
    registerPharmacyWindows();
    registerTemplatesWindows();
    registerTemplateImportWindows();
    registerQueriesWindows();
}

void wireStore()
{
    // Without a configured database the stand-in servers work on the
    // embedded store in the user's data folder, made with the demo hospital
    // on first use.
    Database::setStoreCreator([](Connection& c) {
        createStore(c);
        noteDemoStoreBuilt();
    });
}
