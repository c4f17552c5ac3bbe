#pragma once

#include "platform/Currency.h"

#include <QString>
#include <QVariant>

class Connection;

// The money the accounts keep: amounts, totals and any sum of a visit's
// lines within ±900,000,000,000,000.00, inside the Currency range with room
// to spare: the store keeps an amount as a double, and the Currency maximum
// comes back from it one past the range. A patient whose account went past
// what the program holds could not be loaded any more, not even to reverse
// the line that took it there.
Currency moneyLimit();

// An amount as a number, for the figures above.
long double amountOf(Currency amount);

// A stored amount as a number, also where it is out of the Currency range
// (an account already pushed past the limit is still compared); 0 for Null
// or what is no number.
long double storedAmount(const QVariant& stored);

// Refuses (raises error -1 from `source`, before anything is written) a
// figure that a change takes from `before` to `after` past the limit: one
// that goes out of range, or further out. A figure already out of range may
// move towards it, so what took it there can still be reversed. `what` names
// the figure in the refusal ("病人费用总额").
void requireMoneyInRange(const char* source, const QString& what, long double before, long double after);

// The account checks of a change of a visit's lines, on the connection of the
// change's transaction: a line of `costs` (应收) and `charges` (实收) added
// (negative amounts for a reversal, a deleted line's taken off with
// `removed`), checked for the line itself (unless it mirrors one stored),
// the visit's total charges, its prepayments less total charges, and (for
// a new line) the sums of its lines above and below zero, so that no total
// of any of its lines can leave the range either.
struct AccountChange
{
    long double costs = 0;    // as stored, for a line taken off or mirrored
    long double charges = 0;
    bool removed = false;     // a stored line deleted
    bool mirrorsLine = false; // a reversal: the line is the negative of a stored one
};
void requireAccountInRange(Connection& c, const char* source, const QString& patientId, qint16 visitId,
                           const AccountChange& change);
