/*
 * Turns the text typed into a charge line into a checked quantity or price, each carrying a fault
 * code, and words the hint shown when one is refused. The checks run in a fixed order, so the
 * first one that fails names the fault.
 */
#include "core/TypedQuantity.h"

#include "platform/AppError.h"
#include "platform/TypedNumber.h"
#include "servers/InpBilling.h"
#include "servers/MoneyRange.h"

#include <cmath>

QuantityReading readTypedQuantity(const QString& typed, bool nonPositiveAllowed)
{
    const std::optional<double> number = typedNumber(typed);
    // Text that does not parse is Grouped when it holds digit grouping, as in "1,000", and
    // NotANumber otherwise.
    if (!number)
        return {hasDigitGrouping(typed) ? QuantityFault::Grouped : QuantityFault::NotANumber};
    // The test is written as not above 0, so both 0 and negatives are refused; a NaN would fail it
    // too.
    if (!nonPositiveAllowed && !(*number > 0))
        return {QuantityFault::NotPositive};
    // An infinity that gets this far is refused before it is narrowed to float.
    if (!std::isfinite(*number))
        return {QuantityFault::TooLarge};
    // Only whether BillQuantity::of raises AppError matters; the value it returns is discarded.
    try {
        // The bill line's own range, as the quantity is sent.
        (void)BillQuantity::of(float(*number));
    } catch (const AppError&) {
        return {QuantityFault::TooLarge};
    }
    return {QuantityFault::None, *number};
}

QString quantityRefusedHint(const QString& kept, QuantityFault fault, bool nonPositiveAllowed)
{
    QString why;
    switch (fault) {
    case QuantityFault::TooLarge:
        why = QStringLiteral("数量太大");
        break;
    case QuantityFault::Grouped:
        why = QStringLiteral("数量不能用逗号分位");
        break;
    case QuantityFault::NotANumber:
    case QuantityFault::NotPositive:
    case QuantityFault::None:
        // NotPositive always gets the greater-than-0 wording; the other faults get the plain "must
        // be a number" wording only where non-positive quantities were allowed.
        why = nonPositiveAllowed && fault != QuantityFault::NotPositive ? QStringLiteral("数量必须是数字")
                                                                         : QStringLiteral("数量必须是大于0的数字");
        break;
    }
    return why + QStringLiteral("，本行仍按原数量%1计").arg(kept.isEmpty() ? QStringLiteral("(空)") : kept);
}

namespace {

PriceReading refusedPrice(PriceFault fault)
{
    PriceReading read;
    read.fault = fault;
    return read;
}

}  // namespace

PriceReading readTypedPrice(const QString& typed, bool negativeAllowed)
{
    const std::optional<DecimalNumber> number = typedDecimal(typed);
    if (!number)
        return refusedPrice(hasDigitGrouping(typed) ? PriceFault::Grouped : PriceFault::NotANumber);
    // A typed "-0" counts as zero and passes even where negatives are refused.
    if (number->negative && !number->isZero() && !negativeAllowed)
        return refusedPrice(PriceFault::Negative);
    Currency value;
    // A decimal that Currency cannot hold comes back as TooLarge.
    try {
        value = Currency::fromDecimal(*number);
    } catch (const AppError&) {
        return refusedPrice(PriceFault::TooLarge);
    }
    // What a line holds is charged, summed and stored: past the accounts'
    // range it could never be saved.
    if (value > moneyLimit() || value < -moneyLimit())
        return refusedPrice(PriceFault::TooLarge);
    return {PriceFault::None, value};
}

QString priceRefusedHint(PriceFault fault)
{
    switch (fault) {
    case PriceFault::TooLarge:
        return QStringLiteral("单价太大");
    case PriceFault::Grouped:
        return QStringLiteral("单价不能用逗号分位");
    case PriceFault::Negative:
        return QStringLiteral("单价不能小于0");
    case PriceFault::NotANumber:
    case PriceFault::None:
        break;
    }
    return QStringLiteral("单价必须是数字");
}
