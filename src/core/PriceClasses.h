#pragma once

#include "core/Dictionaries.h"

#include <QString>
#include <optional>
#include <vector>

// The price-item (charge) classes as the charge grids offer them: a grid
// row's class is picked by the class's position in the table, typed as a
// digit or letter in the order editors and as a number or a name in the
// charge sheet, and shown by name while the row keeps the code.

using ChargeClasses = std::vector<PriceClass>;

// The class table of Tarvello.PriceItems.FindAll, in the server's order.
ChargeClasses loadChargeClasses();

// The numbered hint: "1.name 2.name … 9.name A.name …", positions past nine
// by the letters from "A".
QString chargeClassHint(const ChargeClasses& classes);

// The class entry a text typed into the class cell names: a number 1 to 9
// (to the nearest whole number, halves to even) or, with ten classes or more,
// a letter from "A" to the last class's, case aside. nullopt when it names
// no class of the table: a digit beyond the table is refused like any other
// text that names nothing.
std::optional<std::size_t> typedChargeClass(const QString& typed, const ChargeClasses& classes);

// The charge sheet's way: a text starting with a number of at least 1 names
// the class at that position (1-based, the number to the nearest whole
// number, halves to even: 2.5 is the second class); a text that does not start with a number names the class of
// exactly that name. nullopt when it names none.
std::optional<std::size_t> numberedOrNamedClass(const QString& typed, const ChargeClasses& classes);

// The name of the first class with exactly this code; empty when none.
QString chargeClassName(const ChargeClasses& classes, const QString& code);

// Drug classes ("A", "B"): the pharmacy prices and measures their lines, so
// a nurse changes only their class.
bool isDrugChargeClass(const QString& classCode);
