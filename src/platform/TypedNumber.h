#pragma once

#include "platform/NumericText.h"

#include <QString>
#include <optional>

// A number as a nurse types it into a box or a grid cell (a dose, a
// quantity, a price, a duration): blanks around it, a sign, digits with at
// most one decimal point, an exponent ("1E3"). The value rules read more
// forms than that, and not all alike: "1,000" is 1000 to IsNumeric and CDbl
// but 1 to Val, "¥5" is 5 to one and 0 to the other. A typed text in such a
// form is no number here, so no path takes a number other than the one the
// nurse sees. Too large a number is ±infinity (the caller says it is too
// large); nullopt when the text is no such number.
std::optional<double> typedNumber(const QString& text);
// The same number exactly, as its decimal digits: what money is read from,
// so that a typed price never passes through a double.
std::optional<DecimalNumber> typedDecimal(const QString& text);

// Whether the text holds a comma between digits: a number written with
// thousands separators, which typedNumber refuses.
bool hasDigitGrouping(const QString& text);
