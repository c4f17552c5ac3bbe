#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// The insurance audit an insured patient's order goes through before it is
// saved, as the order editor's save calls it.
//
// The editor maps its controls onto the plain records below and calls
//
//   InsuranceOrder order = ...;  // its fields and charge lines
//   if (!passInsuranceGate(order, mode)) {
//       waitCursor.restore();    // the save ends here: nothing is written,
//       return;                  // the editor keeps its mode and fields
//   }
//   // ... EnterOrder
//
// after its own input checks and the charge quantities, with orderNo and
// orderSubNo as the save holds them at that point (0 and 0 for a new order
// that is not a sub-order). The gate shows every message itself (a refusal,
// an error through ShowError); the caller shows nothing further. The lower
// calls (visitKey, RequestInsuranceAudit, SendStaffMessage) are there for a
// caller that runs the steps itself.
//
// Everything runs on the window thread; the library call blocks until the
// library answers.

// One line of the editor's charge-line grid, with the texts the grid shows.
struct InsuranceChargeLine
{
    QString itemName;       // 计价项目
    QString itemSpec;  // 规格
    QString unit;           // 单位
    QString quantity;       // 数量: the number the text starts with is sent
    QString priceItemCode;  // the hospital's price-item code (hidden column)
    QString unitPrice;      // 单价: the number the text starts with is sent
};

// The order being saved.
struct InsuranceOrder
{
    QString patientId;
    qint16 visitId = 0;
    QString orderClass;        // the order's class name (药品, 化验, 检查 ...)
    qint16 orderNo = 0;
    qint16 orderSubNo = 0;
    QString billingAttribute;  // 正常计价, 自带药 or 不计价, as the box shows it
    QString chargeType;        // the patient's charge type
    std::vector<InsuranceChargeLine> chargeLines;  // in grid order
};

enum class OrderSaveMode { Add, Change };

// The visit key: the patient id followed directly by the visit number,
// spaces at both ends removed (P001 and 3 give P0013).
QString visitKey(const QString& patientId, qint16 visitId);

// Whether a save sends the insurance messages at all: normal billing
// (正常计价), a charge type containing 医保, and the switch gInsuranceAudit
// (parameter row 州医保智能处方审核接口) on.
bool insuranceAuditApplies(const QString& billingAttribute, const QString& chargeType);

// The gate of the editor's save. True when the save may go on: the audit does
// not apply, or it passed. A new order (Add) is audited; a changed order
// (Change) first sends the staff message and is audited only when that
// succeeded. False after a refusal or an error, which has been shown.
bool passInsuranceGate(const InsuranceOrder& order, OrderSaveMode mode);

// Transaction 2001: the order audit request for the order's charge lines,
// with the patient's registration and diagnoses (built first when they are
// not kept for this stay). True when the library's result is not negative.
// A negative result shows the library's answer in a plain box; any error is
// reported through ShowError. Both return False.
bool RequestInsuranceAudit(const QString& visitKey, const InsuranceOrder& order);

// Transaction 4001: the message to the medical staff for the stay. True when
// the library's result is not negative. A negative result shows the answer's
// FLAG and MSG in a critical box titled 智能审核; an answer that cannot be
// read that way, and any other error, is reported through ShowError. Both
// return False.
bool SendStaffMessage(const QString& visitKey);

// Builds both patient parts for the visit key from the insurance
// registration and diagnosis tables. True when both were built; a missing
// registration or diagnosis is told in a box, an error through ShowError.
bool BuildAuditPatientXml(const QString& visitKey);

// The patient parts kept for the run: the registration (HOSPITALMAIN) and the
// diagnoses (DIAGNOSES) of the stay last built. A request for the same stay
// sends them again without a query; one for another stay builds them afresh.
extern QString gAuditMainXml;
extern QString gAuditDiagXml;

// Tests fix the clock the messages take their times from (empty: the real one).
void setAuditClockForTests(std::function<QDateTime()> clock);
