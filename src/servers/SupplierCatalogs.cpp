#include "servers/SupplierCatalogs.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

namespace {

// The table name is one of the two fixed below, never a caller's text.
Recordset suppliersOf(const char* table)
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select supplier_id, supplier from phamstorenew.dbo.") + QString::fromLatin1(table)
        + QStringLiteral(" order by supplier_id"));
    static const Shape shape{
        {QStringLiteral("Supplier"), text(QStringLiteral("supplier"))},
        {QStringLiteral("Supplier_ID"), text(QStringLiteral("supplier_id"))},
    };
    return shape.project(std::move(raw));
}

}  // namespace

QString MaterialSupplierCatalog::progId() const { return QString::fromLatin1(ProgId); }
QString PhamSupplierCatalog::progId() const { return QString::fromLatin1(ProgId); }

Recordset MaterialSupplierCatalog::FindAll() { return suppliersOf("material_supplier_catalog"); }
Recordset PhamSupplierCatalog::FindAll() { return suppliersOf("pham_supplier_catalog"); }
