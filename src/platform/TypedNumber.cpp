/*
 * Accepts a number only when the trimmed text matches a plain form (a sign, digits with at most
 * one point, an optional exponent), so "1,000" and "¥5" give nullopt. It then reads the exact
 * digits, and typedNumber turns those into a double.
 */
#include "platform/TypedNumber.h"

#include "platform/NumericText.h"

#include <QRegularExpression>

std::optional<DecimalNumber> typedDecimal(const QString& text)
{
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!plain.match(trimmed).hasMatch())
        return std::nullopt;
    return parseNumericText(trimmed);
}

std::optional<double> typedNumber(const QString& text)
{
    const std::optional<DecimalNumber> number = typedDecimal(text);
    if (!number)
        return std::nullopt;
    return decimalToDouble(*number);
}

bool hasDigitGrouping(const QString& text)
{
    // Either the ASCII or the full-width comma counts.
    static const QRegularExpression grouped(QStringLiteral("[0-9][,，][0-9]"));
    return grouped.match(text).hasMatch();
}
