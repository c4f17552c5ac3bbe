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
        {QStringLiteral("Item_Code"), text(QStringLiteral("item_code"))},
        {QStringLiteral("Item_Name"), text(QStringLiteral("item_name"))},
        {QStringLiteral("Item_Spec"), text(QStringLiteral("item_spec"))},
        {QStringLiteral("units"), text(QStringLiteral("units"))},
        {QStringLiteral("Price"), money(QStringLiteral("price"))},
        {QStringLiteral("fee_type_mask"), integer(QStringLiteral("fee_type_mask"))},
        {QStringLiteral("Class_On_Outp_Rcpt"), text(QStringLiteral("class_on_outp_rcpt"))},
        {QStringLiteral("Class_On_Inp_Rcpt"), text(QStringLiteral("class_on_inp_rcpt"))},
        {QStringLiteral("Subj_Code"), text(QStringLiteral("subj_code"))},
        {QStringLiteral("Class_On_Reckoning"), text(QStringLiteral("class_on_reckoning"))},
        {QStringLiteral("Class_On_Mr"), text(QStringLiteral("class_on_mr"))},
        {QStringLiteral("performed_by"), text(QStringLiteral("performed_by"))},
    };
    return shape.project(Database::connection().execute(sql, params));
}
