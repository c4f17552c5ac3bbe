#pragma once

#include "platform/Currency.h"

#include <QString>

#include <optional>

struct SysParam;

// Where a patient's usable balance stands against the hospital's two
// amounts. Below the minimum amount: Stop; below the warning amount: Alert;
// an amount equal to a limit is not below it. The order list's money panel
// and the charge checks both judge by this, so they never disagree. A balance
// that could not be read (none) is Unknown: below nothing and within nothing.
enum class MoneyState { Ok, Alert, Stop, Unknown };
MoneyState moneyState(const SysParam& params, std::optional<Currency> available);

// What a patient's orders will still bring (GetForcastTotals): long-term
// (Yc), temporary (Yl) and new (Yx) orders.
struct ForecastMoney
{
    Currency Yc;
    Currency Yl;
    Currency Yx;
    Currency total() const { return Yc + Yl + Yx; }
};

// The usable balance from a visit's valid money and its forecast, for a
// caller that has read both already (what Money_stop computes).
Currency balanceLessForecast(Currency validMoney, const ForecastMoney& forecast);

// The usable balance of a patient visit: the valid money (prepayments less
// charges) less what the patient's orders will still bring (long-term,
// temporary and new orders). 0 after a reported failure (the order server
// missing, a visit that is not in hospital). None when an amount of the
// account cannot be read: told as a stored value that does not convert (by
// the enclosing load, or here), the balance is unknown, not 0. A charge line
// of the orders that cannot be read is told the same way and left out: the
// balance is that of the lines read.
std::optional<Currency> Money_stop(const QString& patientId, qint16 visitId);

// Whether the charge sheet checks the balance: the parameter
// "护士工作站(设置3)" is present and not 1. False when it cannot be read.
bool GetSetting3Switch();

// Whether a charge may be entered for the patient (bed number for the
// messages only; amount text empty when only the balance matters). With the
// check switched on: a balance below the hospital's minimum amount or below
// its warning amount is refused with a message, and so is an amount larger
// than the balance. A balance that cannot be computed, or an amount that is
// not a number, is reported and refused.
bool CheckChargeBalance(const QString& patientId, qint16 visitId, const QString& bedNo,
                        const QString& amountText);
