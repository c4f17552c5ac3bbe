/*
 * Answers price-list lookups by item class and code, optionally narrowed to one spec. byCode picks
 * the statement and its bound values, and byCodeColumns maps the result columns to the field names
 * callers read. FindByCode projects the whole result into a Recordset, while EachByCode hands the
 * field names and then each shaped row to callbacks through eachRow. Both use the same statement
 * and shape, so their rows, fields and order match.
 */
#include "servers/PriceLists.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString PriceLists::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// The shape is built once, on the first call, as a function-local static, and every later call
// returns the same object by reference.
const Shape& byCodeColumns()
{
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
    return shape;
}

// The statement of FindByCode and its values.
std::pair<QString, QVariantList> byCode(const QString& itemClass, const QString& itemCode,
                                        const std::optional<QString>& itemSpec)
{
    // Made once each: a lookup is asked for at every code typed.
    static const QString any = QStringLiteral(
        "select item_code, item_name, item_spec, units, price, fee_type_mask, class_on_outp_rcpt,"
        " class_on_inp_rcpt, subj_code, class_on_reckoning, class_on_mr, performed_by"
        " from hiscomm.dbo.price_list where item_class = ? and item_code = ?");
    // Both statements share the select and the class and code conditions, and both order by spec
    // and then units. The second adds only the spec condition.
    static const QString anySpec = any + QStringLiteral(" order by item_spec, units");
    static const QString oneSpec = any + QStringLiteral(" and item_spec = ? order by item_spec, units");
    // With a spec, three values are bound in the order of the placeholders: class, code, spec.
    // Without one, only class and code are bound.
    if (itemSpec)
        return {oneSpec, {itemClass, itemCode, *itemSpec}};
    return {anySpec, {itemClass, itemCode}};
}

}  // namespace

Recordset PriceLists::FindByCode(const QString& itemClass, const QString& itemCode,
                                 const std::optional<QString>& itemSpec)
{
    // Taking the statement and values from byCode keeps FindByCode and EachByCode on exactly the
    // same query.
    const auto [sql, params] = byCode(itemClass, itemCode, itemSpec);
    return byCodeColumns().project(Database::connection().execute(sql, params));
}

void PriceLists::EachByCode(const QString& itemClass, const QString& itemCode,
                            const std::optional<QString>& itemSpec,
                            const std::function<void(const FieldNames& names)>& fields,
                            const std::function<void(RowShape::ShapedRow& row)>& row)
{
    const auto [sql, params] = byCode(itemClass, itemCode, itemSpec);
    // The rows are handed to the callbacks as eachRow reads them from the connection, without
    // gathering them into a Recordset first.
    byCodeColumns().eachRow(Database::connection(), sql, params, fields, row);
}
