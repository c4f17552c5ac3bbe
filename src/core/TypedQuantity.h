#pragma once

#include "platform/Currency.h"

#include <QString>

// A quantity typed into a charge line, read the one way every grid that
// takes one reads it (the charge sheet, the order editors' charge lines, the
// charge-sheet templates), so what a nurse typed is refused, or taken as the
// number she sees, alike everywhere.
enum class QuantityFault {
    None,
    NotANumber,   // letters, or nothing but blanks
    Grouped,      // thousands commas: "1,000"
    NotPositive,  // 0 or below where the nurse may not enter that
    TooLarge,     // more than a bill line holds
};

struct QuantityReading
{
    QuantityFault fault = QuantityFault::None;
    double value = 0;  // when fault is None
};

// The typed text as a line's quantity. A bill line holds a quantity sent as
// a single and kept to four places: one beyond that range is too large.
QuantityReading readTypedQuantity(const QString& typed, bool nonPositiveAllowed);

// The hint line's refusal of a typed quantity, naming the quantity the line
// keeps; nonPositiveAllowed as the quantity was read.
QString quantityRefusedHint(const QString& kept, QuantityFault fault, bool nonPositiveAllowed = false);

// A unit price typed into a charge line (or an amount of money written into
// one), read the one way every grid that takes a price reads it: the charge
// sheet, the order editors' charge lines and the charge-sheet templates. The
// number is taken exactly as the nurse typed it, to the four places money
// keeps, never through a double and never as 0 in place of what cannot be
// held.
enum class PriceFault {
    None,
    NotANumber,  // letters, or nothing but blanks
    Grouped,     // thousands commas: "1,000"
    Negative,    // below 0 where only a price is taken
    TooLarge,    // past the money the accounts keep (moneyLimit)
};

struct PriceReading
{
    PriceFault fault = PriceFault::None;
    Currency value;  // when fault is None
};

// The typed text as money, rounded to four places (halves to even); an
// amount within the accounts' range either side of 0. negativeAllowed for an
// amount (a reversal's); a price is never below 0.
PriceReading readTypedPrice(const QString& typed, bool negativeAllowed = false);

// The hint line's refusal of a typed price.
QString priceRefusedHint(PriceFault fault);
