#include "servers/SupplierCatalogs.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

namespace {

// The table name is one of the two fixed below, never a caller's text.
QString suppliersSql(const char* table)
{
    return QStringLiteral("select supplier_id, supplier from phamstorenew.dbo.") + QString::fromLatin1(table)
           + QStringLiteral(" order by supplier_id");
}

const Shape& supplierShape()
{
    static const Shape shape{
        {QStringLiteral("Supplier"), text(QStringLiteral("supplier"))},
        {QStringLiteral("Supplier_ID"), text(QStringLiteral("supplier_id"))},
    };
    return shape;
}

Recordset suppliersOf(const char* table)
{
    return supplierShape().project(Database::connection().execute(suppliersSql(table)));
}

void eachSupplierOf(const char* table, const std::function<void(ShapedRow& row)>& row)
{
    supplierShape().eachRow(Database::connection(), suppliersSql(table), {}, [](const QStringList&) {}, row);
}

}  // namespace

QString MaterialSupplierCatalog::progId() const { return QString::fromLatin1(ProgId); }
QString PhamSupplierCatalog::progId() const { return QString::fromLatin1(ProgId); }

Recordset MaterialSupplierCatalog::FindAll() { return suppliersOf("material_supplier_catalog"); }
Recordset PhamSupplierCatalog::FindAll() { return suppliersOf("pham_supplier_catalog"); }

void MaterialSupplierCatalog::EachAll(const std::function<void(ShapedRow& row)>& row)
{
    eachSupplierOf("material_supplier_catalog", row);
}

void PhamSupplierCatalog::EachAll(const std::function<void(ShapedRow& row)>& row)
{
    eachSupplierOf("pham_supplier_catalog", row);
}
