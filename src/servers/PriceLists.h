#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

namespace RowShape {
class ShapedRow;
}

#include <QString>
#include <functional>
#include <optional>

// Tarvello.PriceLists: the price list, one row per 规格 and unit of
// an item.
class PriceLists : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.PriceLists";
    QString progId() const override;

    // The rows of one item class and code, ordered by 规格 and unit;
    // with a 规格, only that 规格's rows. Fields Item_Code,
    // Item_Name, Item_Spec, units, Price (Currency), fee_type_mask,
    // Class_On_Outp_Rcpt, Class_On_Inp_Rcpt, Subj_Code, Class_On_Reckoning,
    // Class_On_Mr, performed_by; texts are never Null.
    Recordset FindByCode(const QString& itemClass, const QString& itemCode,
                         const std::optional<QString>& itemSpec = std::nullopt);
    // The rows of FindByCode handed over one at a time, in its order, after
    // its field names.
    void EachByCode(const QString& itemClass, const QString& itemCode, const std::optional<QString>& itemSpec,
                    const std::function<void(const FieldNames& names)>& fields,
                    const std::function<void(RowShape::ShapedRow& row)>& row);
};
