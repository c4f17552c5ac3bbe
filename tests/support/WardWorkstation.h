#pragma once

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "db/DemoHospital.h"
#include "support/DemoStoreTest.h"

// A workstation of the demo's ward as start-up leaves it, on the store
// installed: the shared records anew, the system parameters read, the
// dictionaries the title's start loads and no more (a window that needs the
// route and frequency lists loads them as it would), the demo's ward as the
// workstation's settings name it, and the demo's nurse signed in to its
// first department.
inline void loadWardWorkstation()
{
    resetSharedRecords();
    GetSysParam(gSysParam);
    gSysParam.Ward_Code = Demo::WardCode;
    gSysParam.Ward_Name = Demo::WardName;
    resetDictionaries();
    loadStartupDictionaries();
    gLaunch.DeptCode = Demo::Dept1;
    gLaunch.Operator = Demo::OperatorName;
}

// The demo store with the ward's workstation loaded, for each test; the
// shared records are emptied again after it.
class WardWorkstationTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        loadWardWorkstation();
    }

    void TearDown() override
    {
        resetSharedRecords();
        DemoStoreTest::TearDown();
    }
};
