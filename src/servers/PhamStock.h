#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace RowShape {
class ShapedRow;
}

// Sollen20.PhamStock: the stock lines of the pharmacies.
class PhamStock : public ServerObject
{
public:
    static constexpr const char* ProgId = "Sollen20.PhamStock";
    QString progId() const override;

    // One row per stock line of the pharmacy, narrowed by drug code,
    // 规格 and dosage form; an empty criterion is not applied. The
    // second argument has no meaning and is not read. Lines of one drug name
    // come together, then by code, 规格, package and batch, the
    // oldest batch first. Fields pham_code, pham_name, medicare_class,
    // pham_spec, Pham_Unit, Pham_Form, batch_time, Package_Spec, Package_Unit,
    // Quantity, Usable_Quantity, Pack_spec1, Pack_unit1, Pack_Spec2,
    // Pack_Unit2, Package_Amount, Purchase_price, trade_price, Retail_Price
    // (prices per smallest unit, Currency), pr_rate, firm_ID, Batch_no,
    // Expire_date, location, supply_Ind; none of them Null.
    Recordset QueryPhamStockTable(const QString& pharmacy, const QString& unused, const QString& phamCode,
                                  const QString& phamSpec, const QString& phamForm);
    // The same lines handed over one at a time, as they are read, without a
    // set gathered (see RowShape::eachRow): `fields` gets the field names
    // above before the first line.
    void eachStockLine(const QString& pharmacy, const QString& phamCode, const QString& phamSpec,
                       const QString& phamForm, const std::function<void(const FieldNames& names)>& fields,
                       const std::function<void(RowShape::ShapedRow& line)>& line);
};
