/*
 * Reads the pharmacies' stock lines with their drug-dictionary facts, narrowed by whichever
 * criteria are not blank. stockQuery builds the statement and its parameters, and stockColumns
 * gives the field names and conversions. QueryPhamStockTable gathers the whole result through
 * project, while eachStockLine hands lines to callbacks through eachRow. Because both build from
 * the same two helpers, they give the same rows under the same names in the same order.
 */
#include "servers/PhamStock.h"

#include "db/Connection.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString PhamStock::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// Keeps a statement and its positional parameters together, so the ? markers and their values stay
// in the same order.
struct StockQuery
{
    QString sql;
    QVariantList params;
};

StockQuery stockQuery(const QString& pharmacy, const QString& phamCode, const QString& phamSpec,
                      const QString& phamForm)
{
    // A line whose drug is missing from the drug dictionary still shows, so
    // that nothing on the shelf is left out of a stock count.
    StockQuery q{QStringLiteral(
        "select stk.pham_code, inf.pham_name, inf.medicare_class, stk.pham_spec, inf.pham_unit,"
        " inf.pham_form, stk.batch_time, stk.package_spec, stk.package_unit, stk.quantity,"
        " stk.usable_quantity, stk.pack_spec1, stk.pack_unit1, stk.pack_spec2, stk.pack_unit2,"
        " stk.package_amount, stk.purchase_price, stk.trade_price, stk.retail_price, stk.pr_rate,"
        " stk.firm_id, stk.batch_no, stk.expire_date, stk.location, stk.supply_ind"
        " from phamstorenew.dbo.pham_stock_table stk left join phamstorenew.dbo.pham_basic_info inf"
        " on stk.pham_code = inf.pham_code and stk.pham_spec = inf.pham_spec where 1 = 1"), {}};
    // Appends a condition and its trimmed value only for a non-blank criterion, so markers and
    // parameters stay matched one to one. Example: pharmacy "P1" with code, 规格 and form blank adds
    // only " and stk.storage = ?" with params {"P1"}, and all four blank leave "where 1 = 1"
    // alone.
    const auto criterion = [&](const QString& value, const char* condition) {
        if (value.trimmed().isEmpty())
            return;
        q.sql += QString::fromLatin1(condition);
        q.params << value.trimmed();
    };
    criterion(pharmacy, " and stk.storage = ?");
    criterion(phamCode, " and stk.pham_code = ?");
    criterion(phamSpec, " and stk.pham_spec = ?");
    // The form is tested on the joined dictionary column, so once a form is given, a stock line
    // with no dictionary row has a null form and drops out.
    criterion(phamForm, " and inf.pham_form = ?");
    q.sql += QStringLiteral(" order by inf.pham_name, stk.pham_code, stk.pham_spec, stk.package_spec,"
                            " stk.batch_time, stk.batch_no, stk.firm_id");
    return q;
}

// Built on the first call and then shared by both readers. Each pair maps the field name callers
// see to the column read and its conversion (text, number, integer, money or date-time).
const QList<Column>& stockColumns()
{
    static const QList<Column> columns = {
        {"pham_code", text("pham_code")},
        {"pham_name", text("pham_name")},
        {"medicare_class", text("medicare_class")},
        {"pham_spec", text("pham_spec")},
        {"Pham_Unit", text("pham_unit")},
        {"Pham_Form", text("pham_form")},
        {"batch_time", text("batch_time")},
        {"Package_Spec", text("package_spec")},
        {"Package_Unit", text("package_unit")},
        {"Quantity", number("quantity")},
        {"Usable_Quantity", integer("usable_quantity")},
        {"Pack_spec1", number("pack_spec1")},
        {"Pack_unit1", text("pack_unit1")},
        {"Pack_Spec2", number("pack_spec2")},
        {"Pack_Unit2", text("pack_unit2")},
        {"Package_Amount", integer("package_amount")},
        {"Purchase_price", money("purchase_price")},
        {"trade_price", money("trade_price")},
        {"Retail_Price", money("retail_price")},
        {"pr_rate", number("pr_rate")},
        {"firm_ID", text("firm_id")},
        {"Batch_no", text("batch_no")},
        {"Expire_date", dateTime("expire_date")},
        {"location", text("location")},
        {"supply_Ind", integer("supply_ind")},
    };
    return columns;
}

}  // namespace

Recordset PhamStock::QueryPhamStockTable(const QString& pharmacy, const QString& unused,
                                         const QString& phamCode, const QString& phamSpec,
                                         const QString& phamForm)
{
    Q_UNUSED(unused);
    // The unused argument plays no part, so this statement is the one eachStockLine builds from
    // the same criteria.
    const StockQuery q = stockQuery(pharmacy, phamCode, phamSpec, phamForm);
    return project(Database::connection().execute(q.sql, q.params), stockColumns());
}

void PhamStock::eachStockLine(const QString& pharmacy, const QString& phamCode, const QString& phamSpec,
                              const QString& phamForm, const std::function<void(const FieldNames& names)>& fields,
                              const std::function<void(ShapedRow& line)>& line)
{
    const StockQuery q = stockQuery(pharmacy, phamCode, phamSpec, phamForm);
    // Passes the same column list as QueryPhamStockTable, so the streamed lines carry the same
    // fields as the gathered set.
    eachRow(Database::connection(), q.sql, q.params, stockColumns(), fields, line);
}
