/*
 * Serves a visit's bill lines from inpbill.dbo.inp_bill_detail over an inclusive billing-time
 * range. linesQuery builds one SQL text and parameter list for both Finds overloads and for
 * eachFind, adding a class filter only when given a code pointer. billLines runs the query and
 * projects the whole result through lineColumns, while eachFind streams rows shaped by the same
 * column list. FindTotal reads the same range without a class filter and groups costs and charges
 * per inp_class itself, in Currency. billedUnitPrice is a free helper for the price a line shows.
 */
#include "servers/InpBillDetails.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

#include <map>

using namespace RowShape;

// A nonzero price wins. With price 0, money 10.00 and quantity 4 the result is 2.50; with quantity
// 0 it is 10.00, which avoids a division by zero.
Currency billedUnitPrice(Currency price, Currency money, double quantity)
{
    if (price != Currency())
        return price;
    return quantity == 0 ? money : money / quantity;
}

QString InpBillDetails::progId() const { return QString::fromLatin1(ProgId); }

namespace {

struct LinesQuery
{
    QString sql;
    QVariantList params;
};

LinesQuery linesQuery(const QString& patientId, qint16 visitId, const QDateTime& start, const QDateTime& end,
                      const QString* classCode)
{
    LinesQuery q{QStringLiteral(
                     "select item_class, item_name, item_spec, unit, amount, costs, charges, performed_by, ordered_by,"
                     " operator_no, billing_time, item_no, item_code, inp_class, rcpt_no, item_red_no, price"
                     " from inpbill.dbo.inp_bill_detail"
                     " where patient_id = ? and visit_id = ? and billing_time >= ? and billing_time <= ?"),
                 {patientId, visitId, start, end}};
    // A null pointer leaves the class unfiltered. Any non-null code, an empty one included, adds
    // the equality test.
    if (classCode) {
        q.sql += QStringLiteral(" and item_class = ?");
        q.params << *classCode;
    }
    // Ordering by time and then item_no gives a fixed order to lines billed at the same instant.
    q.sql += QStringLiteral(" order by billing_time, item_no");
    return q;
}

const QList<Column>& lineColumns()
{
    // Built once, on first call, and shared. Each entry pairs the field name callers see, in its
    // mixed case, with the stored column and its conversion. eachFind's callers read fields by
    // position in this order, so reordering it changes what they get.
    static const QList<Column> columns{
        {"item_class", text("item_class")},
        {"Item_Name", text("item_name")},
        {"Item_Spec", text("item_spec")},
        {"Unit", text("unit")},
        {"Amount", number("amount")},
        {"costs", money("costs")},
        {"Charges", money("charges")},
        {"performed_by", text("performed_by")},
        {"Ordered_by", text("ordered_by")},
        {"Operator_No", text("operator_no")},
        {"Billing_Time", dateTime("billing_time")},
        {"Item_No", integer("item_no")},
        {"Item_Code", text("item_code")},
        {"inp_class", text("inp_class")},
        {"Rcpt_No", text("rcpt_no")},
        {"Item_Red_No", integer("item_red_no")},
        {"Price", money("price")},
    };
    return columns;
}

Recordset billLines(const QString& patientId, qint16 visitId, const QDateTime& start, const QDateTime& end,
                    const QString* classCode)
{
    const LinesQuery q = linesQuery(patientId, visitId, start, end, classCode);
    // Passing the raw result through project with lineColumns gives Finds the same field names and
    // order as eachFind.
    return project(Database::connection().execute(q.sql, q.params), lineColumns());
}

}  // namespace

Recordset InpBillDetails::Finds(const QString& patientId, const qint16& visitId, const QDateTime& start,
                                const QDateTime& end)
{
    return billLines(patientId, visitId, start, end, nullptr);
}

Recordset InpBillDetails::Finds(const QString& patientId, const qint16& visitId, const QDateTime& start,
                                const QDateTime& end, const QString& classCode)
{
    return billLines(patientId, visitId, start, end, &classCode);
}

void InpBillDetails::eachFind(const QString& patientId, qint16 visitId, const QDateTime& start,
                              const QDateTime& end, const std::optional<QString>& classCode,
                              const std::function<void(ShapedRow& line)>& line)
{
    const LinesQuery q = linesQuery(patientId, visitId, start, end, classCode ? &*classCode : nullptr);
    // The field-names callback discards the names, since eachFind's callers read fields by
    // position.
    eachRow(Database::connection(), q.sql, q.params, lineColumns(), [](const FieldNames&) {}, line);
}

Recordset InpBillDetails::FindTotal(const QString& patientId, const qint16& visitId, const QDateTime& start,
                                    const QDateTime& end)
{
    // Summed here in Currency rather than by the database, whose sum of
    // money columns may go through floating point.
    struct Sums
    {
        Currency costs;
        Currency charges;
    };
    // std::map keeps its keys in ascending order, which gives the class-code order of the result.
    // A NULL inp_class becomes QString(), which compares equal to empty text, so it merges with
    // any class stored as "" and sorts first.
    std::map<QString, Sums> byClass;
    Recordset raw = Database::connection().execute(
        QStringLiteral("select inp_class, costs, charges from inpbill.dbo.inp_bill_detail"
                       " where patient_id = ? and visit_id = ? and billing_time >= ? and billing_time <= ?"),
        {patientId, visitId, start, end});
    for (; !raw.Eof(); raw.MoveNext()) {
        const QString cls = raw.Fields(QStringLiteral("inp_class")).IsNull()
                                ? QString()
                                : raw.Fields(QStringLiteral("inp_class")).Text();
        Sums& s = byClass[cls];
        // A NULL amount adds nothing, so a class whose values are all NULL still gets a row
        // holding Currency() sums. Two class-A lines with costs 1.10 and 2.20 give one A row with
        // 3.30.
        if (!raw.Fields(QStringLiteral("costs")).IsNull())
            s.costs += raw.Fields(QStringLiteral("costs")).Cur();
        if (!raw.Fields(QStringLiteral("charges")).IsNull())
            s.charges += raw.Fields(QStringLiteral("charges")).Cur();
    }
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(byClass.size());
    // Rows follow the map's order, and the sums go out as Currency variants, not doubles.
    for (const auto& [cls, sums] : byClass)
        rows.push_back({cls, QVariant::fromValue(sums.costs), QVariant::fromValue(sums.charges)});
    return Recordset({QStringLiteral("inp_class"), QStringLiteral("sumcosts"), QStringLiteral("sumcharges")},
                     std::move(rows));
}
