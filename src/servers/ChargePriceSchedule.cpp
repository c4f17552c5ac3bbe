/*
 * Reads the price coefficient that one charge type pays on one item class from the shared schedule
 * table, and hands the row back with the two keys as texts and the coefficient as stored.
 */
#include "servers/ChargePriceSchedule.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString ChargePriceSchedule::progId() const { return QString::fromLatin1(ProgId); }

Recordset ChargePriceSchedule::Find(const QString& chargeType, const QString& itemClass)
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select charge_type, item_class, price_coeff from hiscomm.dbo.charge_price_schedule"
                       " where charge_type = ? and item_class = ?"),
        {chargeType, itemClass});
    // price_coeff goes through asIs, so a Null reaches the reader untouched.
    return project(std::move(raw), {
                                       {"charge_type", text("charge_type")},
                                       {"item_class", text("item_class")},
                                       {"price_coeff", asIs("price_coeff")},
                                   });
}
