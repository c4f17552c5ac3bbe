/*
 * Builds the set of server classes and stored procedures the program can create or call by name.
 * registerAllServers adds each class directly or through a group function. registerAllProcedures
 * calls each group's procedure registration. Neither keeps any state of its own: a class or
 * procedure is available only if its call appears here or in a group function. Adding a class
 * takes its header include and one registerServerClass line.
 */
#include "servers/CreateObject.h"

#include "servers/FeeListProcedures.h"
#include "servers/InpBilling.h"
#include "servers/InpBillDetails.h"
#include "servers/LocalDeptInput.h"
#include "servers/MiseOrders.h"
#include "servers/OrdersAssistant.h"
#include "servers/OrdersRule.h"
#include "servers/OrderRule.h"
#include "servers/OrdersVC.h"
#include "servers/PrescManager.h"
#include "servers/RegistryGroups.h"
#include "servers/SQLExcute.h"
#include "servers/StaffS.h"
#include "servers/SupplierCatalogs.h"
#include "servers/TarvelloDicts.h"
#include "servers/TransfersFile.h"
#include "servers/WorkloadProcedures.h"

// The one place where stand-in classes join the name registry.
void registerAllServers()
{
    registerServerClass<SQLExcute>();
    registerServerClass<OrdersAssistant>();
    registerServerClass<OrdersRule>();
    registerServerClass<OrderRule>();
    registerServerClass<OrdersVC>();
    registerServerClass<OrderCostsVc>();
    registerServerClass<PreDischagedPatsVC>();
    registerServerClass<MiseOrdMasterVC>();
    registerServerClass<MiseOrdorsVc>();
    registerServerClass<MisOrdorCostsVC>();
    registerServerClass<StaffS>();
    registerServerClass<HospitalConfige>();
    registerServerClass<Depts>();
    registerServerClass<DeptVsWard>();
    registerServerClass<InpClasses>();
    registerServerClass<OrderClass>();
    registerServerClass<PriceItems>();
    registerServerClass<PerformFreq>();
    registerServerClass<Administration>();
    registerServerClass<PerformDefaultSchedule>();
    registerServerClass<MaterialSupplierCatalog>();
    registerServerClass<PhamSupplierCatalog>();
    registerServerClass<TransfersFile>();
    registerServerClass<LocalDeptInput>();
    registerServerClass<PrescManager>();
    registerServerClass<InpBillDetails>();
    registerServerClass<ReckItemClassDict>();
    registerServerClass<Subjects>();
    registerServerClass<MrFeeClass>();
    // These groups register their classes in their own files. registerLookupServers is in
    // RegistryLookups.cpp and registerItemServers is in RegistryItems.cpp.
    registerLookupServers();
    registerItemServers();
    registerPickerServers();
    registerPatientServers();
    // Two classes from InpBilling.h are registered directly, after all the groups.
    registerServerClass<InpBillBus>();
    registerServerClass<InpAcctRule>();
}

// Stored procedures of the embedded store, written in C++, are registered
// here under their qualified names (registerProcedure of the data layer).
void registerAllProcedures()
{
    // Each call installs one group of procedures written in C++. registerPrescProcedures, for
    // example, adds dispensedLines from PrescManager.cpp.
    registerFeeListProcedures();
    registerBillingProcedures();
    registerPrescProcedures();
    registerWorkloadProcedures();
    registerOrderSheetProcedures();
}
