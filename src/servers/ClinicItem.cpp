/*
 * Looks up one clinic item by its code and class and returns its row, with the names and input
 * code as texts and the performing department as stored.
 */
#include "servers/ClinicItem.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString ClinicItem::progId() const { return QString::fromLatin1(ProgId); }

Recordset ClinicItem::Find(const QString& itemCode, const QVariant& omitted, const QString& itemClass)
{
    Q_UNUSED(omitted);
    // performed_by goes through asIs, so a Null reaches the caller as Null rather than as the
    // empty text that text() would make of it.
    return project(Database::connection().execute(
                       QStringLiteral("select item_class, item_code, item_name, input_code, performed_by"
                                      " from hiscomm.dbo.clinic_item where item_code = ? and item_class = ?"),
                       {itemCode, itemClass}),
                   {
                       {"item_class", text("item_class")},
                       {"item_code", text("item_code")},
                       {"item_name", text("item_name")},
                       {"input_code", text("input_code")},
                       {"performed_by", asIs("performed_by")},
                   });
}
