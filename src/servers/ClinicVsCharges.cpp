/*
 * Lists the charge items linked to one clinic item, ordered by their serial number, with the
 * quantity that each execution brings.
 */
#include "servers/ClinicVsCharges.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString ClinicVsCharges::progId() const { return QString::fromLatin1(ProgId); }

Recordset ClinicVsCharges::Find(const QString& itemClass, const QString& itemCode)
{
    // The stored amount column is renamed Amount and read as a number; the three charge-item
    // columns become texts, so a missing one arrives empty.
    return project(Database::connection().execute(
                       QStringLiteral("select charge_item_code, charge_item_class, charge_item_spec, amount"
                                      " from hiscomm.dbo.clinic_vs_charge"
                                      " where clinic_item_class = ? and clinic_item_code = ? order by serial_no"),
                       {itemClass, itemCode}),
                   {
                       {"charge_item_code", text("charge_item_code")},
                       {"charge_item_class", text("charge_item_class")},
                       {"charge_item_spec", text("charge_item_spec")},
                       {"Amount", number("amount")},
                   });
}
