/*
 * Defines the shared records and switches that the windows read. Each starts empty, false or
 * default-constructed, and there are two ways to put them back.
 */
#include "core/SharedRecords.h"

SysParam gSysParam;
LaunchInfo gLaunch;
UserInfo gUser;
UserInfo gUserInfo;

bool gSwOrderDelete = false;
bool gSwOrderVerify = false;
bool gSwCostDept = false;
bool gSwCostRed = false;
bool gSwOrderCancel = false;
bool gSwPrescAdd = false;
bool gSwPrescCancel = false;
bool gSwOrderStop = false;
bool gSwOrderPrint = false;
bool gSwMaterialCost = false;
bool gSwSubmitTime = false;
bool gSwDischargeNotice = false;
bool gPrintMrNo = false;
bool gInsuranceAudit = false;

QString gMsgTitle;
QString gStopDoctorName;
QString gHospitalCode;
QString gPatDeptCode;
QString gDischargeFlag;
std::vector<std::vector<QVariant>> gCodeNames;

std::vector<ImportedOrder> gImportedOrders;
bool gHasImportedOrders = false;

void resetImportedOrders()
{
    // Leaves one default entry rather than an empty vector, the state in which the import window
    // leaves it on closing. resetSharedRecords instead clears it to no entries, as at program
    // start.
    gImportedOrders.assign(1, ImportedOrder{});
    gHasImportedOrders = false;
}

void resetSharedRecords()
{
    gSysParam = SysParam{};
    gLaunch = LaunchInfo{};
    gUser = UserInfo{};
    gUserInfo = UserInfo{};
    // Lists every switch the header declares, so that no switch keeps a value set by an earlier
    // test.
    for (bool* sw : {&gSwOrderDelete, &gSwOrderVerify, &gSwCostDept, &gSwCostRed, &gSwOrderCancel,
                     &gSwPrescAdd, &gSwPrescCancel, &gSwOrderStop, &gSwOrderPrint, &gSwMaterialCost,
                     &gSwSubmitTime, &gSwDischargeNotice, &gPrintMrNo, &gInsuranceAudit})
        *sw = false;
    gMsgTitle.clear();
    gStopDoctorName.clear();
    gHospitalCode.clear();
    gPatDeptCode.clear();
    gDischargeFlag.clear();
    gCodeNames.clear();
    gImportedOrders.clear();
    gHasImportedOrders = false;
}
