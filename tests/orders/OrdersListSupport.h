#pragma once

#include "core/Dictionaries.h"
#include "db/DemoHospital.h"
#include "orders/windows/frmOrdersList.h"
#include "support/WardWorkstation.h"

#include <memory>

// The order list with the demo's first department chosen.
inline std::unique_ptr<frmOrdersList> firstDepartmentOrdersList()
{
    auto list = std::make_unique<frmOrdersList>();
    list->selectDeptItem(Demo::Dept1 + QLatin1Char('|') + GetDeptName(Demo::Dept1));
    return list;
}
