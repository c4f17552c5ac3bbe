#pragma once

#include <QString>
#include <functional>
#include <optional>

// Which multiple of an item's list price a patient of a charge type pays.
// The charge sheet prices its rows by it and the billing server charges the
// line it stores by it, each reading the hospital's settings its own way: the
// rule is one, so the two never come to different amounts.
struct FeeRateSettings
{
    // The item's fee_type_mask: not 0 exempts it from the rate.
    std::function<qint16()> feeTypeMask;
    // The hospital's rate source ("住院病人费率来源").
    std::function<qint16()> rateSource;
    // The charge type's percentage; nullopt when it could not be read.
    std::function<std::optional<qint32>()> percentage;
    // The charge-price schedule's coefficient for the type and the item's
    // class (1 when it has none).
    std::function<float()> coefficient;
};

// The rate, each setting read only when the rule comes to it:
// - 1 for the charge type "新合" and for an item exempt by its mask;
// - source 0: the percentage as "0.00" of percentage / 100 (1 when it could
//   not be read or lies outside 0 to 100);
// - source 1: the coefficient;
// - source 2: the coefficient when below 1, else as source 0;
// - nullopt for any other source, which sets no rate.
std::optional<double> feeRateBy(const QString& chargeType, const FeeRateSettings& settings);

// A stored percentage as the rule takes it: the number at the start of its
// text, to the nearest whole number (halves to even).
qint32 percentageOf(const QString& storedText);
