#include "core/FeeRate.h"

#include "core/ErrorReporter.h"
#include "core/TextHelpers.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/ChargePriceSchedule.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <optional>

double gFeeRate = 0;

namespace {

// The first row of a statement; the recordset is closed on every path out.
struct FirstRow {
    Recordset rs;
    ~FirstRow()
    {
        if (rs.State() == 1)
            rs.Close();
    }
};

// The percentage, or nothing after the failure has been reported.
std::optional<qint32> readChargePriceIndicator(const QString& chargeType)
{
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetChargePriceIndicator"));
        // The charge type travels as a bound value, never as SQL.
        FirstRow row{sql->ExecuteSQLText(
            QStringLiteral("select * from hiscomm.dbo.charge_type_dict where charge_type_name=?"),
            {Trim(chargeType)})};
        if (row.rs.Eof())
            return 100;
        return CLng(Val(row.rs.Fields("charge_price_indicator").Text()));
    } catch (...) {
        ShowError(currentError());
        return std::nullopt;
    }
}

// The rate from the charge type's percentage: "0.00" of percentage / 100.
void applyIndicatorRule(const QString& chargeType)
{
    const std::optional<qint32> indicator = readChargePriceIndicator(chargeType);
    // A percentage that could not be read must not price the item at 0.
    if (!indicator || *indicator > 100 || *indicator < 0) {
        gFeeRate = 1;
        return;
    }
    gFeeRate = CDbl(Format(double(*indicator) / 100.0, QStringLiteral("0.00")));
}

// The coefficient as the decimal it was stored as: 0.9 stays 0.9 rather than
// becoming the nearest single-precision value 0.899999976…, which would lose
// cents on large amounts.
double coefficientAsDouble(float coeff)
{
    return QString::number(coeff, 'g', 7).toDouble();
}

}  // namespace

qint16 GetFeeTypeMask(const QString& itemClass, const QString& itemCode)
{
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetFeeTypeMask"));
        FirstRow row{sql->ExecuteSQLText(
            QStringLiteral("select * from hiscomm.dbo.price_list where item_class= ? and item_code=?"),
            {Trim(itemClass), itemCode})};
        if (row.rs.Eof())
            return 0;
        return row.rs.Fields("fee_type_mask").Int();
    } catch (...) {
        return 0;
    }
}

qint16 GetFeeRateSource()
{
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetFeeRateSource"));
        FirstRow row{sql->ExecuteSQLText(QStringLiteral(
            "select * from hiscomm.dbo.global_parame_setup where parame_name= '住院病人费率来源'"))};
        if (row.rs.Eof())
            return 1;
        return row.rs.Fields("parame_value").Int();
    } catch (...) {
        return 0;
    }
}

qint32 GetChargePriceIndicator(const QString& chargeType)
{
    return readChargePriceIndicator(chargeType).value_or(0);
}

float GetCoeff(const QString& chargeType, const QString& itemClass)
{
    try {
        auto schedule = createOrRaise<ChargePriceSchedule>(QStringLiteral("GetCoeff"));
        FirstRow row{schedule->Find(Trim(chargeType), Trim(itemClass))};
        if (row.rs.Eof())
            return 1;
        if (row.rs.Fields("price_coeff").IsNull())
            return 1;
        return float(row.rs.Fields("price_coeff").Dbl());
    } catch (...) {
        ShowError(currentError(), QStringLiteral("GetCoeff"));
        return 1;
    }
}

void CalcFeeRate(const QString& chargeType, const QString& itemClass, const QString& itemCode)
{
    const qint16 mask = GetFeeTypeMask(itemClass, itemCode);
    if (chargeType == QStringLiteral("新合") || mask != 0) {
        gFeeRate = 1;
        return;
    }
    switch (GetFeeRateSource()) {
    case 0:
        applyIndicatorRule(chargeType);
        break;
    case 1:
        gFeeRate = coefficientAsDouble(GetCoeff(chargeType, itemClass));
        break;
    case 2: {
        const float coeff = GetCoeff(chargeType, itemClass);
        if (coeff < 1)
            gFeeRate = coefficientAsDouble(coeff);
        else
            applyIndicatorRule(chargeType);
        break;
    }
    default:
        break;
    }
}
