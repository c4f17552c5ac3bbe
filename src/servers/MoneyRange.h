#pragma once

#include "platform/Currency.h"

#include <QString>
#include <QVariant>
#include <optional>

class Connection;

// The money the accounts keep: amounts, totals and any sum of a visit's
// lines within ±200,000,000,000.00. The embedded store keeps an amount as a
// double, which holds every amount to the ten-thousandth below 2^38
// (274,877,906,944.00) so that it reads back as the amount written; past it
// a total such as 899,999,999,999,216.56 came back as …216.50. What the
// accounts write stays inside that, so an account reads back to the cent on
// every store. A patient whose account went past what the program holds
// could not be loaded any more, not even to reverse the line that took it
// there.
Currency moneyLimit();

// An amount the accounts compare and move: exact (Currency) wherever it is
// within the Currency range, else the number stored (an account already
// pushed past the limit, or past the Currency range, is still compared and
// can be moved back).
class AccountAmount
{
public:
    AccountAmount() = default;
    AccountAmount(Currency exact);
    // A stored value or a sent text; 0 for Null or what is no number.
    static AccountAmount stored(const QVariant& stored);
    // A figure beyond the Currency range, as a number.
    static AccountAmount beyond(long double number);

    const std::optional<Currency>& exact() const { return exact_; }
    long double number() const { return number_; }
    // How a write binds it: the Currency where exact, else the number.
    QVariant bound() const;
    // Its figure in a message, to the cent.
    QString text() const;

    AccountAmount operator-() const;
    AccountAmount operator+(const AccountAmount& o) const;
    AccountAmount operator-(const AccountAmount& o) const { return *this + -o; }

private:
    std::optional<Currency> exact_ = Currency();
    long double number_ = 0;
};

// Refuses (raises error -1 from `source`, before anything is written) a
// figure that a change takes from `before` to `after` past the limit: one
// that goes out of range, or further out. A figure already out of range may
// move towards it, so what took it there can still be reversed. `what` names
// the figure in the refusal ("病人费用总额").
void requireMoneyInRange(const char* source, const QString& what, const AccountAmount& before,
                         const AccountAmount& after);

// The account checks of a change of a visit's lines, on the connection of the
// change's transaction: a line of `costs` (应收) and `charges` (实收) added
// (negative amounts for a reversal, a deleted line's taken off with
// `removed`), checked for the line itself (unless it mirrors one stored),
// the visit's total charges, its prepayments less total charges, and (for
// a new line) the sums of its lines above and below zero, so that no total
// of any of its lines can leave the range either.
struct AccountChange
{
    AccountAmount costs;      // as stored, for a line taken off or mirrored
    AccountAmount charges;
    bool removed = false;     // a stored line deleted
    bool mirrorsLine = false; // a reversal: the line is the negative of a stored one
};
void requireAccountInRange(Connection& c, const char* source, const QString& patientId, qint16 visitId,
                           const AccountChange& change);

// Moves the visit's total charges by `charges`, in the caller's transaction,
// after requireAccountInRange: the new total is computed in Currency and
// written whole, so that it reads back exact (the row held for the
// transaction first, so no other workstation moves it between the read and the
// write); a total or line out of the
// Currency range moves as stored.
void addToAccount(Connection& c, const QString& patientId, qint16 visitId, const AccountAmount& charges);
