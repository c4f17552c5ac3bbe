/*
 * Reads the inputs of a fee rate from the hospital database and stores the chosen multiplier in
 * gFeeRate. Each reader asks createOrRaise for a server object, runs one query and reads only the
 * first row, which FirstRow closes on every way out. CalcFeeRate wraps the readers in lambdas on
 * FeeRateSettings and hands them to feeRateBy, and only a value that feeRateBy returns replaces
 * gFeeRate. The mask and source readers fail silently with 0, while the percentage and coefficient
 * readers report what went wrong.
 */
#include "core/FeeRate.h"

#include "core/ErrorReporter.h"
#include "core/TextHelpers.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/ChargePriceSchedule.h"
#include "servers/CreateObject.h"
#include "servers/FeeRateRule.h"
#include "servers/SQLExcute.h"

#include <optional>

double gFeeRate = 0;

namespace {

// The first row of a statement; the recordset is closed on every path out.
struct FirstRow {
    Recordset rs;
    // The destructor runs during unwinding as well, so a throw from a field read closes the set
    // before the catch handler reports.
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
        // An exception from making the object, running the query or reading the field ends in the
        // catch below.
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetChargePriceIndicator"));
        // The charge type travels as a bound value, never as SQL.
        FirstRow row{sql->ExecuteSQLText(
            QStringLiteral("select * from hiscomm.dbo.charge_type_dict where charge_type_name=?"),
            {Trim(chargeType)})};
        // With no dictionary row the type counts as 100 percent.
        if (row.rs.Eof())
            return 100;
        return percentageOf(row.rs.Fields("charge_price_indicator").Text());
    } catch (...) {
        ShowError(currentError());
        // nullopt keeps a reported failure apart from a percentage that really reads 0, which
        // GetChargePriceIndicator cannot tell apart.
        return std::nullopt;
    }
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
        // With no parameter row the source is 1, but a failed read gives 0, so the two lead to
        // different rules.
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
        // With no schedule row or a Null coefficient the result is 1, which leaves the list price
        // as it is.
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
    // The lambdas hold references to this call's arguments, so settings must not outlive the call.
    FeeRateSettings settings;
    settings.feeTypeMask = [&] { return GetFeeTypeMask(itemClass, itemCode); };
    settings.rateSource = [] { return GetFeeRateSource(); };
    // This is the optional reader and not GetChargePriceIndicator, so feeRateBy can see a failed
    // read as nullopt rather than as 0.
    settings.percentage = [&] { return readChargePriceIndicator(chargeType); };
    settings.coefficient = [&] { return GetCoeff(chargeType, itemClass); };
    // A source the rule does not know leaves the rate as it was.
    if (const std::optional<double> rate = feeRateBy(chargeType, settings))
        gFeeRate = *rate;
}
