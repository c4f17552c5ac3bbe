#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <functional>

namespace RowShape {
class ShapedRow;
}

// The two supplier catalogues of the stores: one class each, under their own
// programmatic names, with the same member and fields.

// Thistrel20.Pham_Supplier_Catalog: suppliers of materials.
class MaterialSupplierCatalog : public ServerObject
{
public:
    static constexpr const char* ProgId = "Thistrel20.Pham_Supplier_Catalog";
    QString progId() const override;

    // Every supplier in id order: Supplier, Supplier_ID.
    Recordset FindAll();
    // The same rows handed over one at a time as FindAll shapes them (see
    // RowShape::eachRow), for a loader that keeps entries of its own.
    void EachAll(const std::function<void(RowShape::ShapedRow& row)>& row);
};

// Vendrel20.Pham_Supplier_Catalog: suppliers of drugs. Supplier_ID is what
// the drug stock lines carry as their firm id.
class PhamSupplierCatalog : public ServerObject
{
public:
    static constexpr const char* ProgId = "Vendrel20.Pham_Supplier_Catalog";
    QString progId() const override;

    // Every supplier in id order: Supplier, Supplier_ID.
    Recordset FindAll();
    // The same rows handed over one at a time as FindAll shapes them (see
    // RowShape::eachRow), for a loader that keeps entries of its own.
    void EachAll(const std::function<void(RowShape::ShapedRow& row)>& row);
};
