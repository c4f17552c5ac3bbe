#pragma once

#include "core/Dictionaries.h"
#include "core/SharedRecords.h"
#include "platform/UiServices.h"
#include "servers/PickerServices.h"

#include "../support/DemoStoreTest.h"

#include <QWidget>

#include <memory>

// The demo store with the ward's dictionaries loaded, as start-up leaves
// them for a title of this subsystem (department 0301, ward 0300), boxes and
// pick lists recorded.
class PharmacyTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        InitDeptArray();
        LoadPhamSuppliers();
        gLaunch.DeptCode = QStringLiteral("0301");
        gSysParam.Ward_Code = QStringLiteral("0300");
        ui = std::make_unique<UiRecorder>();
        pickers = std::make_unique<PickerRecorder>();
    }

    void TearDown() override
    {
        pickers.reset();
        ui.reset();
        gLaunch = LaunchInfo();
        DemoStoreTest::TearDown();
    }

    std::unique_ptr<UiRecorder> ui;
    std::unique_ptr<PickerRecorder> pickers;
};
