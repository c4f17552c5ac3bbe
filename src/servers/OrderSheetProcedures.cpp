// The order database's procedures behind order-sheet printing: a patient's
// orders in sheet order, his surgery orders, and the highest sheet line
// already on paper.

#include "db/Connection.h"
#include "platform/AppError.h"
#include "servers/RegistryGroups.h"
#include "servers/SQLExcute.h"

namespace {

const QString OrderSheetColumns = QStringLiteral(
    "select order_status, stop_time, doctor as Doctor, order_class as Order_CLass,"
    " repeat_indicator as Repeat_Indicator, duration as Duration, duration_units as Duration_Units,"
    " freq_detail, order_text, dosage as Dosage, dosage_unit, order_no, start_time,"
    " administration as Administration, frequency as Frequency, nurse, stop_doctor, stop_nurse, order_sub_no"
    " from ordadm.dbo.orders where patient_id = ? and visit_id = ?");

// Lines of one order follow each other, the orders in the order they were
// given: the sheet compares each line with the one before.
const QString OrderSheetSequence = QStringLiteral(" order by order_no, order_sub_no");

// Nothing in the store marks an order as a newborn's: the newborn's sheet
// ("whose" 2) has no lines; all orders (9) and the patient's own (1) are the
// same orders.
constexpr int WhoseNewborn = 2;

QString argText(const QVariantList& args, int i)
{
    return i < args.size() && !args[i].isNull() ? args[i].toString().trimmed() : QString();
}

int argNumber(const QVariantList& args, int i, int otherwise)
{
    if (i >= args.size() || args[i].isNull())
        return otherwise;
    bool ok = false;
    const int v = args[i].toString().trimmed().toInt(&ok);
    if (!ok)
        throw AppError(ErrNo::TypeMismatch, QStringLiteral("ordadm"),
                       QStringLiteral("参数 %1 不是数字: '%2'").arg(i + 1).arg(args[i].toString()));
    return v;
}

void needArguments(const QVariantList& args, int least, const char* name)
{
    if (args.size() < least)
        throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("ordadm"),
                       QStringLiteral("%1 需要 %2 个参数").arg(QString::fromLatin1(name)).arg(least));
}

struct Query
{
    QString sql;
    QVariantList params;
};

// PATIENT, VISIT, TYPE (0 long-term, 1 temporary), WHOSE, NOTCLEAN (0: no
// cancelled orders; absent: 1), CHILD.
Query sheetOrdersQuery(const QVariantList& args)
{
    needArguments(args, 4, "up_order_PFinds");
    const int type = argNumber(args, 2, 0);
    const int whose = argNumber(args, 3, 9);
    const int notClean = argNumber(args, 4, 1);
    QString sql = OrderSheetColumns + QStringLiteral(" and repeat_indicator = ?");
    if (notClean == 0)
        sql += QStringLiteral(" and order_status <> 4");
    if (whose == WhoseNewborn)
        sql += QStringLiteral(" and 1 = 0");
    // The orders table keeps long-term orders with repeat indicator 0.
    return {sql + OrderSheetSequence, {argText(args, 0), argNumber(args, 1, 0), type == 0 ? 0 : 1}};
}

Recordset sheetOrders(Connection& c, const QVariantList& args)
{
    const Query q = sheetOrdersQuery(args);
    return c.execute(q.sql, q.params);
}

// A long stay's sheet has thousands of lines, which its window makes as the
// rows are read.
void eachSheetOrder(Connection& c, const QVariantList& args, const std::function<void(const FieldNames&)>& fields,
                    const std::function<void(RowCells&)>& row)
{
    const Query q = sheetOrdersQuery(args);
    c.eachRow(q.sql, q.params, fields, row);
}

// PATIENT, VISIT, CHILD, WHOSE, PRINTVISIT: the patient's surgery orders.
Recordset surgeryOrders(Connection& c, const QVariantList& args)
{
    needArguments(args, 4, "Up_Order_SMPFinds");
    QString sql = OrderSheetColumns + QStringLiteral(" and order_class in ('手术', 'F')");
    if (argNumber(args, 3, 9) == WhoseNewborn)
        sql += QStringLiteral(" and 1 = 0");
    return c.execute(sql + OrderSheetSequence, {argText(args, 0), argNumber(args, 1, 0)});
}

// PATIENT, VISIT, TYPE, WHOSE, CHILD: maxline, the highest line of the sheet
// recorded as printed (with its text); null when none is.
Recordset printedLines(Connection& c, const QVariantList& args)
{
    needArguments(args, 3, "up_order_PrMax_Finds");
    return c.execute(QStringLiteral("select max(line_no) as maxline from ordadm.dbo.order_print_record"
                                    " where patient_id = ? and visit_id = ? and sheet_type = ?"
                                    " and rtrim(ltrim(isnull(order_text, ''))) <> ''"),
                     {argText(args, 0), argNumber(args, 1, 0), argNumber(args, 2, 0) == 0 ? 0 : 1});
}

}  // namespace

void registerOrderSheetProcedures()
{
    registerProcedure(QStringLiteral("ordadm.dbo.up_order_PFinds"), sheetOrders);
    registerProcedureRows(sheetOrders, eachSheetOrder);
    registerProcedure(QStringLiteral("ordadm.dbo.Up_Order_SMPFinds"), surgeryOrders);
    registerProcedure(QStringLiteral("ordadm.dbo.up_order_PrMax_Finds"), printedLines);
}
