#include "servers/PhamBrug.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString PhamBrug::progId() const { return QString::fromLatin1(ProgId); }

Recordset PhamBrug::ClinicGetDispensePham(const QString& phamCode, const QString& phamSpec, const QString& deptCode,
                                          qint16 quantity)
{
    // The oldest usable batch prices the line; the whole usable stock of the
    // drug at the department must cover what is dispensed. A drug that may
    // not be split leaves the pharmacy in whole packages: the units asked for
    // are made up to the next whole package of the batch.
    return project(
        Database::connection().execute(
            QStringLiteral("select undivide, disp_amount, retail_price, purchase_price from ("
                           " select coalesce(b.undivide, '') as undivide,"
                           "  case when coalesce(b.undivide, '') = 'true' and b.package_amount > 1"
                           "   then ((? + b.package_amount - 1) / b.package_amount) * b.package_amount"
                           "   else ? end as disp_amount,"
                           "  b.retail_price, b.purchase_price, b.batch_time, b.batch_no,"
                           "  (select sum(s.usable_quantity) from phamstorenew.dbo.pham_stock_table s"
                           "   where s.storage = b.storage and s.pham_code = b.pham_code"
                           "   and s.pham_spec = b.pham_spec and s.supply_ind = 0) as usable"
                           " from phamstorenew.dbo.pham_stock_table b"
                           " where b.storage = ? and b.pham_code = ? and b.pham_spec = ?"
                           " and b.supply_ind = 0 and b.usable_quantity > 0) x"
                           " where usable >= disp_amount"
                           " order by batch_time, batch_no"),
            {int(quantity), int(quantity), deptCode.trimmed(), phamCode.trimmed(), phamSpec.trimmed()}),
        {
            {"undivide", text("undivide")},
            {"DispAmount", number("disp_amount")},
            {"Price", money("retail_price")},
            {"PurchasePrice", money("purchase_price")},
        });
}
