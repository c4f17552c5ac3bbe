#pragma once

#include "db/Recordset.h"
#include "platform/Currency.h"
#include "servers/ServerObject.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The in-patient account: its bill lines (inpbill.inp_bill_detail) and the
// visit's total charges, which every line added, deleted or reversed moves in
// the same transaction, so the account and its lines never disagree and a
// second workstation's money check sees a line as soon as it is stored.

// A bill line's quantity as the account keeps it: fixed point with four
// decimal places. The charge sheet sends a quantity as a single-precision
// number, which widened gives 0.333000004291534 for a typed 0.333: the line
// takes the nearest ten-thousandth, which is the decimal typed, and both the
// sheet and the server compute the line's money from that.
class BillQuantity
{
public:
    constexpr BillQuantity() = default;
    static BillQuantity of(float sent);
    // A stored quantity (or a sum of them), to four places.
    static BillQuantity ofStored(double stored);

    constexpr qint64 tenThousandths() const { return tenThousandths_; }
    double toDouble() const { return double(tenThousandths_) / 10000.0; }
    // Plain decimal text without trailing zeros: 0.333, 2, -1.5.
    QString toString() const;
    constexpr bool operator==(const BillQuantity&) const = default;

private:
    qint64 tenThousandths_ = 0;
};

// What a bill line comes to: price × quantity × rate, rounded to the cent
// (halves away from zero), computed in decimals. The one place where a charge
// is rounded: the charge sheet prices its rows by it and the billing server
// checks and charges them by it, so both sides reach the same cent.
Currency billAmount(Currency price, BillQuantity quantity, double rate = 1.0);

// A line of a quantity other than 0 that comes to less than a cent: the
// account holds money to the cent, so it would be stored as nothing (or as
// ten-thousandths no total shows). The charge sheet refuses such a row and
// the billing server such a line, in these words.
bool underACent(Currency costs, BillQuantity quantity);
inline constexpr const char* kUnderACent = "金额为零(单价×数量不足0.01元)！";

// What the patient is charged for a line of the receivable `costs` (应收) at
// his fee rate (实收).
Currency chargedAmount(Currency costs, double feeRate);

// Kessaly30.InpBillBus: adds charges to an in-patient's account.
class InpBillBus : public ServerObject
{
public:
    static constexpr const char* ProgId = "Kessaly30.InpBillBus";
    QString progId() const override;

    // Stores one bill line and returns its item number (from 1 for each
    // visit). The quantity is kept to four places. Refused (raised, nothing
    // stored) when the visit is not in hospital or already settled, the item
    // is not in the price list under that class, 规格 and unit, the quantity
    // is 0 or below and the operator lacks the right "F", the line comes to
    // less than a cent (underACent), or a priced item
    // comes with an amount other than its list price × quantity (a drug may
    // come at the retail price of a usable batch of its pharmacy). Only an
    // item the price list prices at 0 is priced by hand: its amount is taken
    // as sent, when it gives a price above 0. The charged amount is the
    // server's own, from the amount and the patient's fee rate; the one sent
    // is not used. Refused too is a line whose amount or price, or the
    // account's total, its prepayments less total or the sum of the visit's
    // lines, would leave the money the accounts keep (servers/MoneyRange.h).
    // Arguments 3 and 4 are not given (0) and not used.
    qint32 AddPatsBill(const QString& patientId, qint16& visitId, qint16 notGiven1, qint16 notGiven2,
                       const QString& itemClass, const QString& itemName, const QString& itemCode,
                       const QString& itemSpec, float amount, const QString& units,
                       const QString& orderedBy, const QString& performedBy, Currency costs,
                       Currency charges, const QString& operatorName);
};

// Kessaly.InpAcctRule: the account rules of the in-patient office.
class InpAcctRule : public ServerObject
{
public:
    static constexpr const char* ProgId = "Kessaly.InpAcctRule";
    QString progId() const override;

    // Deletes a bill line of the visit and takes its amount off the account.
    // Refused when the visit has no such line, the line has a receipt (it has
    // been settled), has been reversed (or is a reversal), the visit is
    // settled, the operator neither entered the line nor holds the delete
    // right "D", or the account would go further out of the money range. A
    // line stored out of range is taken off as stored.
    void DeletePatsBill(const QString& patientId, qint16& visitId, qint32 itemNo, const QString& operatorName);
};

// The account's stored procedures: up_QueryHZCost (the class summary of a
// visit's lines) and Up_RedOrderCostBill (red reversal of one line).
void registerBillingProcedures();
