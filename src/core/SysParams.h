#pragma once

#include "core/SharedRecords.h"

#include <QString>

// Loads the system-parameter record: hospital limits and name, the registry
// settings, the colours, then the nurse-station rows. A registry value that
// does not convert to its setting's number or Boolean type takes the
// setting's default and the loading goes on. Any other failure is reported
// through ShowError and ends the loading at that step. The pharmacies, the
// listener host and the paper always go to gSysParam and gLaunch.
void GetSysParam(SysParam& R);

// The nurse-station rows of the parameter table into R.CostSheetOn and the
// switches. A row "equals 1" when its value reads as the number 1 (1, 1.0,
// " 1"); Null, another number, or a text that is no number counts as not 1,
// and the reading goes on with the next row. A server failure shows its
// description in a plain box titled with the program title; nothing is logged.
void GetNurseStationParams(SysParam& R);

// The rows 医嘱打印显示病案号 and 州医保智能处方审核接口, read as above; a
// missing row leaves its switch as it was. Failures go to ShowError.
void GetGlobalSwitches();

// Has the pinyin-input server copy its dictionaries from the shared input
// folder into the program folder; an empty input path copies nothing. A
// failure stops the later copies and goes to ShowError.
void TransferInput(const QString& inputPath, const QString& appPath);
