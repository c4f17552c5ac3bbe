#include "servers/MiseOrders.h"

#include "db/Connection.h"
#include "servers/OrdersVC.h"
#include "servers/RowShape.h"
#include "platform/VbValue.h"

using namespace RowShape;

QString MiseOrdMasterVC::progId() const { return QString::fromLatin1(ProgId); }
QString MiseOrdorsVc::progId() const { return QString::fromLatin1(ProgId); }
QString MisOrdorCostsVC::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// Template numbers are texts the server hands out as numbers: "12" lists
// after "2".
const QString MasterOrder = QStringLiteral(" order by cast(MisOrdTempNo as int), MisOrdTempNo");

// A search by name or number, for the code picker: its names and the input
// code.
Recordset masters(Recordset raw)
{
    return project(std::move(raw), {
                                       {"MiseOrdTempNo", text("MisOrdTempNo")},
                                       {"MiseOrdTemName", text("mise_name")},
                                       {"Input", text("input_code")},
                                   });
}

// A whole number as integer() gives it, but Null where the template gives
// none.
ValueFn wholeOrNull(const char* source)
{
    return fromSource(QString::fromLatin1(source), [](const QVariant& v) {
        return v.isValid() && !v.isNull() ? QVariant(qlonglong(CLng(v))) : QVariant();
    });
}

}  // namespace

namespace {

const QString& byWard()
{
    static const QString sql = QStringLiteral("select MisOrdTempNo as miseNo, mise_name as misename, input_code as Input"
                                              " from ordadm.dbo.mise_ord_master where ward_code = ?")
                               + MasterOrder;
    return sql;
}

}  // namespace

Recordset MiseOrdMasterVC::FindByWardR(const QString& wardCode)
{
    // The list of a ward's templates is read whole each time it is shown:
    // its names come straight from the statement.
    return Database::connection().execute(byWard(), {wardCode});
}

void MiseOrdMasterVC::readByWard(const QString& wardCode, const std::function<void(RowTexts texts)>& row)
{
    eachTextRow(Database::connection(), byWard(), {wardCode}, 3, row);
}

Recordset MiseOrdMasterVC::FindR(const QVariant& templateNo, const QString& wardCode, const QString& name)
{
    if (templateNo.isValid() && !templateNo.isNull())
        return masters(Database::connection().execute(
            QStringLiteral("select MisOrdTempNo, mise_name, input_code from ordadm.dbo.mise_ord_master"
                           " where MisOrdTempNo = ?"),
            {templateNo.toString()}));
    // The typed text is a value, never a pattern: its own % and _ match
    // themselves.
    QString literal = name;
    literal.replace(QLatin1Char('!'), QLatin1String("!!"))
        .replace(QLatin1Char('%'), QLatin1String("!%"))
        .replace(QLatin1Char('_'), QLatin1String("!_"))
        .replace(QLatin1Char('['), QLatin1String("!["));
    return masters(Database::connection().execute(
        QStringLiteral("select MisOrdTempNo, mise_name, input_code from ordadm.dbo.mise_ord_master"
                       " where ward_code = ? and (mise_name like ? escape '!' or input_code like ? escape '!')")
            + MasterOrder,
        {wardCode, QLatin1Char('%') + literal + QLatin1Char('%'), literal + QLatin1Char('%')}));
}

Recordset MiseOrdorsVc::Find(const QString& templateNo, qint16 orderNo, qint16 orderSubNo, ReadLock lock)
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select * from ordadm.dbo.miseOrders") + tableHint(lock)
            + QStringLiteral(" where MisOrdTempNo = ? and order_no = ? and order_sub_no = ?"),
        {templateNo, int(orderNo), int(orderSubNo)});
    // A number the template leaves without a value stays Null: a caller
    // that enters the order must see that nothing was given, not a 0 that
    // reads as a dose or a duration. A duration and a dose per unit stay as
    // stored: their readers take the number a text starts with ("3天"), so a
    // text there is no failure of the reading.
    return project(std::move(raw), {
                                       {"ordNo", integer("order_no")},
                                       {"OrdSubNo", integer("order_sub_no")},
                                       {"ordcls", text("order_class")},
                                       {"RepIn", wholeOrNull("repeat_indicator")},
                                       {"perbydept", text("performed_by")},
                                       {"OrdTxt", text("order_text")},
                                       {"OrdCode", text("order_code")},
                                       {"FreqDetail", text("freq_detail")},
                                       {"BillingAttr", wholeOrNull("billing_attr")},
                                       {"Dosage", numberOrNull("dosage")},
                                       {"DosageUnits", text("dosage_unit")},
                                       {"AdmStr", text("administration")},
                                       {"Duration", asIs("duration")},
                                       {"DuraUnits", text("duration_units")},
                                       {"Frequency", text("frequency")},
                                       {"freqCounter", wholeOrNull("freq_counter")},
                                       {"FreqInteval", wholeOrNull("freq_interval")},
                                       {"FreqIntUnits", text("freq_interval_units")},
                                       {"PerfSch", text("perform_schedule")},
                                       {"DosePerUnit", asIs("dose_per_unit")},
                                   });
}

Recordset MisOrdorCostsVC::FindR(const QString& templateNo, qint16 orderNo, qint16 orderSubNo, ReadLock lock)
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select * from ordadm.dbo.mise_order_costs") + tableHint(lock)
            + QStringLiteral(" where MisOrdTempNo = ? and order_no = ? and order_sub_no = ? order by item_no"),
        {templateNo, int(orderNo), int(orderSubNo)});
    // A line stored without a quantity or a price is told as such, as the
    // template order's numbers are: a 0 would import a line that bills
    // nothing, or one priced as if a price had been given.
    return shapeChargeLines(std::move(raw), EmptyNumbers::Null);
}
