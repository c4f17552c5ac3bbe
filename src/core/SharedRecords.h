#pragma once

#include "platform/Currency.h"
#include "platform/OleColor.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

// The system-parameter record: the hospital's limits and name, the ward, the
// registry settings of print and paper, the colours. Built at start-up and
// again when the settings dialog saves; read by every window.
struct SysParam {
    Currency Alert_Limit;
    Currency Stop_Limit;
    QString Hospital;
    // Order-sheet settings (section 医嘱打印设置); PrintMode..CopyExecTime in this order.
    qint16 PrintMode = 0;
    qint16 PrintLines = 0;
    qint16 LongRule = 0;
    qint16 TempRule = 0;
    qint16 LongExecTime = 0;
    qint16 TempExecTime = 0;
    qint16 NoNurseSign = 0;
    qint16 NoDoctorSign = 0;
    qint16 NoCopyNurse = 0;
    qint16 PrintCopyColumn = 0;
    qint16 CopyExecTime = 0;
    QString Ward_Code;
    QString Ward_Name;
    QString WardDeptList;
    QString WardDeptLiteral;
    OleColor MoneyOkColor = 0;
    OleColor MoneyAlertColor = 0;
    OleColor MoneyStopColor = 0;
    OleColor NewOrderColor = 0;
    OleColor TempExecColor = 0;
    OleColor TempStopColor = 0;
    OleColor LongOrderColor = 0;
    OleColor CancelledColor = 0;
    // The order list's markers: executing and stopped long-term orders, and
    // temporary orders executing or stopped.
    OleColor LongExecColor = 0;
    OleColor LongStopColor = 0;
    OleColor TempOrderColor = 0;
    QString InputPath;
    QString AppPath;
    QString Inject;
    QString Transfusion;
    QString Dose;
    QString List1;
    QString Title1;
    QString List2;
    QString Title2;
    QString PrescOutp;
    QString PrescWest;
    qint16 PrescActualQty = 0;
    qint32 ExecSheetLines = 0;
    qint32 RegCardLines = 0;
    qint32 RegCardTitleLines = 0;
    qint32 InfCardLines = 0;
    qint32 InfCardTitleLines = 0;
    QString DispDeptName;
    QString DispDeptCode;
    bool DispDeptFlag = false;
    QString WestName;
    QString WestCode;
    bool WestFixed = false;
    QString ChineseName;
    QString ChineseCode;
    bool ChineseFixed = false;
    bool CostSheetOn = false;
    QString RegCardPrintNote;
    QString RegCardPaper;
    QString RegCardSwitch;
    QString InfCardThreeCols;
    QString PriceInputPath;
    QString PPaperHeight;
    QString PPaperWidth;
    QString PpaperLeft;
    QString pPaperRight;
    QString pPaperTop;
    QString pPaperBottom;
};

// The launch record: what the command line said, and what the order list adds.
struct LaunchInfo {
    QString DeptCode;
    QString DeptName;
    QString FuncTitle;
    QString BedNo;
    QString CostOperator;
    QString EmpNo;
    QString Operator;
    QString PatientId;
    QString VisitId;
    QString PrintVisitId;
    QString LsNurse;
};

// The current user. Only UserName and Rights (a string of rights letters) are
// read by the windows; start-up fills the record from the staff dictionary.
struct UserInfo {
    QString UserId;
    QString UserName;
    QString EmpNo;
    QString DeptCode;
    QString DeptName;
    QString Job;
    QString Title;
    QString InputCode;
    QString Rights;
};

// One template order that the template import turned into an order of the
// current patient.
struct ImportedOrder {
    QVariant TemplateNo;
    QVariant TemplateOrderNo;
    QVariant TemplateSubNo;
    QVariant NewOrderNo;
    QVariant NewSubNo;
};

extern SysParam gSysParam;
extern LaunchInfo gLaunch;
extern UserInfo gUser;
extern UserInfo gUserInfo;

// Nurse-station switches, read once at start-up (and again when the settings
// dialog saves).
extern bool gSwOrderDelete;
extern bool gSwOrderVerify;
extern bool gSwCostDept;
extern bool gSwCostRed;
extern bool gSwOrderCancel;
extern bool gSwPrescAdd;
extern bool gSwPrescCancel;
extern bool gSwOrderStop;
extern bool gSwOrderPrint;
extern bool gSwMaterialCost;
extern bool gSwSubmitTime;
extern bool gSwDischargeNotice;
extern bool gPrintMrNo;
extern bool gInsuranceAudit;

// Texts the readers expect; nothing fills them, so they stay empty.
extern QString gMsgTitle;
extern QString gStopDoctorName;
extern QString gHospitalCode;
// The department code of the patient the order list loaded last (the
// editors' performing department of nursing, diet and treatment items).
extern QString gPatDeptCode;
// "已下" when the patient the order list loaded by bed has a discharge
// order, "未下" otherwise.
extern QString gDischargeFlag;
extern std::vector<std::vector<QVariant>> gCodeNames;

// The record of imported template orders. After a reset it holds one empty
// entry, as the import window leaves it when it closes.
extern std::vector<ImportedOrder> gImportedOrders;
extern bool gHasImportedOrders;
void resetImportedOrders();

// Puts every global of this header back to its start-of-program state (tests).
void resetSharedRecords();
