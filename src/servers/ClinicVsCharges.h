#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

// Tarvello.ClinicVsCharges: the charge items a clinic item (or an
// administration route's clinic item) brings with it.
class ClinicVsCharges : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.ClinicVsCharges";
    QString progId() const override;

    // The linked rows of one clinic item in their stored order: fields
    // charge_item_code, charge_item_class, charge_item_spec (texts, empty
    // when not stored) and Amount (the quantity of one execution). Amount
    // may be overwritten in the recordset by the caller; nothing is stored.
    Recordset Find(const QString& itemClass, const QString& itemCode);
};
