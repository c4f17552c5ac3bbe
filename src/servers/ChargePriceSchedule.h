#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

// Tarvello.ChargePriceSchedule: the price coefficient a charge type pays on
// one item class.
class ChargePriceSchedule : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.ChargePriceSchedule";
    QString progId() const override;

    // At most one row: charge_type, item_class, price_coeff (Null as stored:
    // its reader takes Null as 1). No row when the schedule has none.
    Recordset Find(const QString& chargeType, const QString& itemClass);
};
