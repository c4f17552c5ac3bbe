#include "core/TypedQuantity.h"

#include "platform/AppError.h"
#include "platform/TypedNumber.h"
#include "servers/InpBilling.h"

#include <cmath>

QuantityReading readTypedQuantity(const QString& typed, bool nonPositiveAllowed)
{
    const std::optional<double> number = typedNumber(typed);
    if (!number)
        return {hasDigitGrouping(typed) ? QuantityFault::Grouped : QuantityFault::NotANumber};
    if (!nonPositiveAllowed && !(*number > 0))
        return {QuantityFault::NotPositive};
    if (!std::isfinite(*number))
        return {QuantityFault::TooLarge};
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
        why = nonPositiveAllowed && fault != QuantityFault::NotPositive ? QStringLiteral("数量必须是数字")
                                                                         : QStringLiteral("数量必须是大于0的数字");
        break;
    }
    return why + QStringLiteral("，本行仍按原数量%1计").arg(kept.isEmpty() ? QStringLiteral("(空)") : kept);
}
