#pragma once

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "db/DemoHospital.h"
#include "orders/windows/frmOrdersList.h"

#include <memory>

// What start-up has loaded when it opens the order list for the demo's first
// department and operator: the shared records anew, the system parameters
// and the dictionaries.
inline void loadOrdersListStartup()
{
    resetSharedRecords();
    GetSysParam(gSysParam);
    loadStartupDictionaries();
    gLaunch.DeptCode = Demo::Dept1;
    gLaunch.Operator = Demo::OperatorName;
}

// The order list with the demo's first department chosen.
inline std::unique_ptr<frmOrdersList> firstDepartmentOrdersList()
{
    auto list = std::make_unique<frmOrdersList>();
    list->selectDeptItem(Demo::Dept1 + QLatin1Char('|') + GetDeptName(Demo::Dept1));
    return list;
}
