/*
 * Gives the material and pharmacy supplier catalogues, each read by its own fixed statement
 * ordered by supplier_id. Both go through one shared shape of two text columns, Supplier and
 * Supplier_ID, with Null read as "". FindAll gathers the shaped rows into a recordset, and EachAll
 * hands them over one at a time.
 */
#include "servers/SupplierCatalogs.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

namespace {

// The statements of the two catalogues, fixed texts: read at every start,
// and not put together anew each time.
const QString materialSuppliersSql = QStringLiteral("select supplier_id, supplier"
                                                    " from phamstorenew.dbo.material_supplier_catalog"
                                                    " order by supplier_id");
const QString phamSuppliersSql = QStringLiteral("select supplier_id, supplier"
                                                " from phamstorenew.dbo.pham_supplier_catalog"
                                                " order by supplier_id");

// Built once, on the first call, and shared by both catalogues and by both ways of reading.
const Shape& supplierShape()
{
    static const Shape shape{
        {QStringLiteral("Supplier"), text(QStringLiteral("supplier"))},
        {QStringLiteral("Supplier_ID"), text(QStringLiteral("supplier_id"))},
    };
    return shape;
}

Recordset suppliersOf(const QString& sql)
{
    return supplierShape().project(Database::connection().execute(sql));
}

// The output names are not needed here, so the fields callback does nothing. Shaping failures come
// only when the caller reads a field or calls check().
void eachSupplierOf(const QString& sql, const std::function<void(ShapedRow& row)>& row)
{
    supplierShape().eachRow(Database::connection(), sql, {}, [](const FieldNames&) {}, row);
}

}  // namespace

QString MaterialSupplierCatalog::progId() const { return QString::fromLatin1(ProgId); }
QString PhamSupplierCatalog::progId() const { return QString::fromLatin1(ProgId); }

Recordset MaterialSupplierCatalog::FindAll() { return suppliersOf(materialSuppliersSql); }
Recordset PhamSupplierCatalog::FindAll() { return suppliersOf(phamSuppliersSql); }

void MaterialSupplierCatalog::EachAll(const std::function<void(ShapedRow& row)>& row)
{
    eachSupplierOf(materialSuppliersSql, row);
}

void PhamSupplierCatalog::EachAll(const std::function<void(ShapedRow& row)>& row)
{
    eachSupplierOf(phamSuppliersSql, row);
}
