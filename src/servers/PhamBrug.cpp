#include "servers/PhamBrug.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString PhamBrug::progId() const { return QString::fromLatin1(ProgId); }

Recordset PhamBrug::ClinicGetDispensePham(const QString& phamCode, const QString& phamSpec, const QString& deptCode,
                                          qint16 quantity)
{
    // The oldest usable batch prices the line; the whole usable stock of the
    // drug at the department must cover the units asked for.
    return project(
        Database::connection().execute(
            QStringLiteral("select coalesce(b.undivide, '') as undivide, ? as disp_amount,"
                           " b.retail_price, b.purchase_price"
                           " from phamstorenew.dbo.pham_stock_table b"
                           " where b.storage = ? and b.pham_code = ? and b.pham_spec = ?"
                           " and b.supply_ind = 0 and b.usable_quantity > 0"
                           " and (select sum(s.usable_quantity) from phamstorenew.dbo.pham_stock_table s"
                           "   where s.storage = b.storage and s.pham_code = b.pham_code"
                           "   and s.pham_spec = b.pham_spec and s.supply_ind = 0) >= ?"
                           " order by b.batch_time, b.batch_no"),
            {int(quantity), deptCode.trimmed(), phamCode.trimmed(), phamSpec.trimmed(), int(quantity)}),
        {
            {"undivide", text("undivide")},
            {"DispAmount", number("disp_amount")},
            {"Price", money("retail_price")},
            {"PurchasePrice", money("purchase_price")},
        });
}
