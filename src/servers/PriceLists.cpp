#include "servers/PriceLists.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString PriceLists::progId() const { return QString::fromLatin1(ProgId); }

Recordset PriceLists::FindByCode(const QString& itemClass, const QString& itemCode,
                                 const std::optional<QString>& itemSpec)
{
    QString sql = QStringLiteral(
        "select item_code, item_name, item_spec, units, price, fee_type_mask, class_on_outp_rcpt,"
        " class_on_inp_rcpt, subj_code, class_on_reckoning, class_on_mr, performed_by"
        " from hiscomm.dbo.price_list where item_class = ? and item_code = ?");
    QVariantList params{itemClass, itemCode};
    if (itemSpec) {
        sql += QStringLiteral(" and item_spec = ?");
        params << *itemSpec;
    }
    sql += QStringLiteral(" order by item_spec, units");
    static const Shape shape{
        {"Item_Code", text("item_code")},
        {"Item_Name", text("item_name")},
        {"Item_Spec", text("item_spec")},
        {"units", text("units")},
        {"Price", money("price")},
        {"fee_type_mask", integer("fee_type_mask")},
        {"Class_On_Outp_Rcpt", text("class_on_outp_rcpt")},
        {"Class_On_Inp_Rcpt", text("class_on_inp_rcpt")},
        {"Subj_Code", text("subj_code")},
        {"Class_On_Reckoning", text("class_on_reckoning")},
        {"Class_On_Mr", text("class_on_mr")},
        {"performed_by", text("performed_by")},
    };
    return shape.project(Database::connection().execute(sql, params));
}
