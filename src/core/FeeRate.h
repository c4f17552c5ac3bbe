#pragma once

#include <QString>

// The multiplier of an item's list price for the current patient, left by
// the last CalcFeeRate (0 before the first): charged price = list price ×
// gFeeRate.
extern double gFeeRate;

// Sets gFeeRate for a charge type and a price item:
// - 1 for the charge type "新合" and for an item whose fee_type_mask is not 0;
// - otherwise by the hospital's rate source (parameter "住院病人费率来源"):
//   0 the charge type's percentage (above 100 or below 0 counts as 1, a
//     charge type the dictionary lacks as 1),
//   1 the charge-price schedule's coefficient for the type and the item's
//     class (1 when the schedule has none),
//   2 the coefficient when it is below 1, else the percentage,
//   any other value leaves gFeeRate as it was.
// A percentage that cannot be read is reported once and the rate is 1.
void CalcFeeRate(const QString& chargeType, const QString& itemClass, const QString& itemCode);

// The item's fee_type_mask; 0 when the price list has no such item or the
// read fails (silently).
qint16 GetFeeTypeMask(const QString& itemClass, const QString& itemCode);
// The rate source; 1 when the parameter row is missing, 0 when the read
// fails (silently).
qint16 GetFeeRateSource();
// The charge type's percentage rounded to a whole number (halves to even);
// 100 for a charge type the dictionary lacks; 0 after a reported failure.
qint32 GetChargePriceIndicator(const QString& chargeType);
// The schedule's coefficient for the charge type and the item class; 1 when
// it has none (or holds Null) and after a reported failure.
float GetCoeff(const QString& chargeType, const QString& itemClass);
