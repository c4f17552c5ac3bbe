#pragma once

#include "core/SharedRecords.h"

#include <QString>

// Loads the system-parameter record: hospital limits and name, the registry
// settings, the colours, then the nurse-station rows.
void GetSysParam(SysParam& R);
// The nurse-station rows of the parameter table into R.CostSheetOn and the switches.
void GetNurseStationParams(SysParam& R);
// The rows 医嘱打印显示病案号 and 州医保智能处方审核接口.
void GetGlobalSwitches();
// Has the pinyin-input server copy its dictionaries from the shared input folder.
void TransferInput(const QString& inputPath, const QString& appPath);
