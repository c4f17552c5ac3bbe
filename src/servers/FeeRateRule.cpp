#include "servers/FeeRateRule.h"

#include "platform/VbValue.h"

namespace {

double byPercentage(const FeeRateSettings& settings)
{
    const std::optional<qint32> percent = settings.percentage();
    // A percentage that could not be read must not price the item at 0.
    if (!percent || *percent > 100 || *percent < 0)
        return 1;
    return CDbl(Format(double(*percent) / 100.0, QStringLiteral("0.00")));
}

// The coefficient as the decimal it was stored as: 0.9 stays 0.9 rather than
// becoming the nearest single-precision value 0.899999976…, which would lose
// cents on large amounts.
double coefficientAsDouble(float coeff)
{
    return QString::number(coeff, 'g', 7).toDouble();
}

}  // namespace

std::optional<double> feeRateBy(const QString& chargeType, const FeeRateSettings& settings)
{
    if (chargeType == QStringLiteral("新合") || settings.feeTypeMask() != 0)
        return 1.0;
    switch (settings.rateSource()) {
    case 0:
        return byPercentage(settings);
    case 1:
        return coefficientAsDouble(settings.coefficient());
    case 2: {
        const float coeff = settings.coefficient();
        return coeff < 1 ? coefficientAsDouble(coeff) : byPercentage(settings);
    }
    default:
        return std::nullopt;
    }
}

qint32 percentageOf(const QString& storedText)
{
    return CLng(Val(storedText));
}
