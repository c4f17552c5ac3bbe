/*
 * Stores inpatient orders and ward order templates. Each public method runs on the shared
 * connection inside one Transaction, and its last statement is the commit, so a throw never
 * reaches it. EnterOrder and MiseOrderTempleAdd follow the same path: they check the arguments,
 * read every charge line through readCostLines, and pick the order's number either from nextNumber
 * or by confirming an existing row. They then insert or replace the order row and rewrite its
 * charge lines. VerifyOrdersOne, CancelOrder and DeleteOrder find the order with findOrder and
 * move it between the OrderStates codes. A refusal of one order throws AppError -1; other failures
 * carry their own numbers.
 */
#include "servers/OrdersRule.h"

#include "db/Connection.h"
#include "db/ReadLock.h"
#include "platform/AppError.h"
#include "platform/NumericText.h"
#include "platform/VbValue.h"
#include "servers/AsRead.h"
#include "servers/MoneyRange.h"
#include "servers/OrderStates.h"

QString OrdersRule::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// The error source every refusal in this file carries, so the caller sees the same name that
// progId reports.
QString source() { return QString::fromLatin1(OrdersRule::ProgId); }

// A refusal of this one order: the caller reports it and goes on with the
// next (the template import tells it apart from failures by the number).
[[noreturn]] void refuse(const QString& description)
{
    throw AppError(-1, source(), description);
}

// Singles carry about seven significant digits; storing the float's binary
// expansion would turn a dose of 0.1 into 0.100000001490116.
QVariant singleValue(float value)
{
    return decimalToDouble(decimalFromDouble(double(value), 7));
}

// One charge line as read from the array. The amount is held as a double and the price as
// Currency. flag comes from field 7 and is stored in the charge_flag column.
struct CostLine
{
    QString itemClass, itemCode, itemName, itemSpec, itemUnit, flag;
    double amount = 0;
    Currency price;
};

// Every line is converted and checked before EnterOrder or MiseOrderTempleAdd opens its
// transaction, so a bad line refuses the order with nothing written. With hasCosts false the list
// is empty. A changed order then keeps no charge lines, because its old lines are deleted and none
// are inserted.
QList<CostLine> readCostLines(const TextArray2D& costs, bool hasCosts)
{
    QList<CostLine> lines;
    if (!hasCosts)
        return lines;
    // The first dimension must reach CostPrice (8), the last field read. An array that was never
    // allocated is refused as soon as hasCosts says charges are sent.
    if (!costs.isAllocated() || costs.ubound(1) < OrdersRule::CostPrice)
        refuse(QStringLiteral("计价项目参数不正确"));
    // Lines are numbered in 16 bits like everything else of an order.
    if (costs.ubound(2) > 32767)
        refuse(QStringLiteral("计价项目过多"));
    // Lines are indexed from 1 in the second dimension. An upper bound of 0 yields an empty list.
    for (int line = 1; line <= costs.ubound(2); ++line) {
        CostLine c;
        c.itemClass = costs(OrdersRule::CostItemClass, line);
        c.itemCode = costs(OrdersRule::CostItemCode, line);
        c.itemName = costs(OrdersRule::CostItemName, line);
        c.itemSpec = costs(OrdersRule::CostItemSpec, line);
        c.itemUnit = costs(OrdersRule::CostItemUnit, line);
        c.flag = costs(OrdersRule::CostField7, line);
        const QString amount = costs(OrdersRule::CostAmount, line);
        // IsNumeric runs before CDbl and CCur, so a bad text is refused with its line number
        // rather than failing inside the conversion.
        if (!IsNumeric(amount))
            refuse(QStringLiteral("第%1条计价项目的数量不是数字").arg(line));
        const QString price = costs(OrdersRule::CostPrice, line);
        if (!IsNumeric(price))
            refuse(QStringLiteral("第%1条计价项目的单价不是数字").arg(line));
        c.amount = CDbl(amount);
        // The price is range-checked in its stored form before CCur converts it. A price out of
        // range therefore refuses the order, and the refusal names the line.
        requireMoneyInRange(OrdersRule::ProgId, QStringLiteral("第%1条计价项目的单价").arg(line), Currency(),
                            AccountAmount::stored(price));
        c.price = CCur(price);
        lines << c;
    }
    return lines;
}

// The highest number in use plus one, refused past the 16-bit range in which
// every order number travels.
qint16 nextNumber(const QVariant& highest)
{
    // A null maximum (nothing stored yet) gives 1, and 41 gives 42. 32767 gives 32768, which
    // throws ErrNo::Overflow rather than -1, so the caller counts it as a failure of the store and
    // not as a refusal.
    const qint64 next = (highest.isValid() && !highest.isNull() ? highest.toLongLong() : 0) + 1;
    if (next > 32767)
        throw AppError(ErrNo::Overflow, source(), QStringLiteral("医嘱号已超出范围"));
    return qint16(next);
}

}  // namespace

// Every argument check and the charge-line parsing run before the transaction opens. The patient
// lookup, the numbering and the writes all run inside it. The returned vector is always {0,
// number, sub-number} of the row written.
QVector<qint32> OrdersRule::EnterOrder(
    const QString& patientId, qint16 visitId, const QString& orderType, const QString& orderClass,
    const QString& itemCode, const QString& orderText, float dosage, const QString& dosageUnit,
    const QString& administration, const QDateTime& startTime, const QString& frequency,
    qint16 duration, const QString& durationUnits, qint16 freqCounter, qint16 freqInterval,
    const QString& freqIntervalUnit, const QString& freqDetail, const QString& performSchedule,
    const QString& doctor, const QDateTime& enterTime, qint16 billingAttr, const TextArray2D& costs,
    bool hasCosts, const QString& orderedBy, const QString& performedBy, qint16 orderNo,
    qint16 orderSubNo, float dosePerUnit)
{
    if (orderType != QLatin1String("0") && orderType != QLatin1String("1"))
        refuse(QStringLiteral("医嘱类型只能是长期(0)或临时(1)"));
    if (billingAttr < 1 || billingAttr > 3)
        refuse(QStringLiteral("计价属性只能是1、2或3"));
    if (!startTime.isValid())
        refuse(QStringLiteral("医嘱开始时间无效"));
    // Accepted pairs are: (0,0) for a new main order, (n,0) for a new sub-order of n, and (n,m) to
    // change that order. (0,m) and any negative number are refused.
    if (orderNo < 0 || orderSubNo < 0 || (orderNo == 0 && orderSubNo != 0))
        refuse(QStringLiteral("医嘱号不正确"));
    const QList<CostLine> lines = readCostLines(costs, hasCosts);

    Connection& db = Database::connection();
    Transaction tx(db);

    // The patient visit must be in pats_in_hospital. A discharged or unknown visit is refused
    // before any number is taken.
    Recordset patient = db.execute(
        QStringLiteral("select patient_id from inpadm.dbo.pats_in_hospital"
                       " where patient_id = ? and visit_id = ?"),
        {patientId, int(visitId)});
    if (patient.Eof())
        refuse(QStringLiteral("病人%1(第%2次住院)不在院").arg(patientId).arg(visitId));
    patient.Close();

    const QVariantList visitKey{patientId, int(visitId)};
    qint16 storedNo = orderNo;
    qint16 storedSubNo = orderSubNo;
    // A change needs both numbers above zero. orderNo > 0 with orderSubNo 0 means adding a
    // sub-order, not changing one.
    const bool change = orderNo > 0 && orderSubNo > 0;

    // A new main order takes the visit's highest order_no plus one and sub-number 1. For example,
    // orders 1 to 4 stored gives 5/1.
    if (orderNo == 0) {
        Recordset highest = db.execute(
            QStringLiteral("select max(order_no) as highest from ordadm.dbo.orders"
                           " where patient_id = ? and visit_id = ?"),
            visitKey);
        storedNo = nextNumber(highest["highest"]);
        storedSubNo = 1;
    } else {
        // For a change this checks the row itself. For a new sub-order it checks that the main
        // order (sub-number 1) exists.
        Recordset existing = db.execute(
            QStringLiteral("select order_status from ordadm.dbo.orders"
                           " where patient_id = ? and visit_id = ? and order_no = ? and order_sub_no = ?"),
            visitKey + QVariantList{int(orderNo), change ? int(orderSubNo) : 1});
        if (existing.Eof())
            refuse(change ? QStringLiteral("该条医嘱不存在或已被他人删除")
                          : QStringLiteral("无此医嘱记录！"));
        // Only status 1 may be changed. Adding a sub-order does not check the main order's status.
        if (change && existing.Fields("order_status").Lng() != 1)
            refuse(QStringLiteral("只有新开的医嘱才能修改"));
        if (!change) {
            Recordset highest = db.execute(
                QStringLiteral("select max(order_sub_no) as highest from ordadm.dbo.orders"
                               " where patient_id = ? and visit_id = ? and order_no = ?"),
                visitKey + QVariantList{int(orderNo)});
            // The sub-number is the highest in use plus one. Main order 5 with rows 5/1 and 5/2
            // gets 5/3.
            storedSubNo = nextNumber(highest["highest"]);
        }
    }

    // A missing entry time takes the server's clock at the moment of storing.
    const QDateTime entered = enterTime.isValid() ? enterTime : QDateTime::currentDateTime();
    // The content the caller sends; the same columns are written for a new
    // order and replaced for a change.
    const QStringList contentColumns{
        "repeat_indicator", "order_class", "order_code", "order_text", "dosage", "dosage_unit",
        "administration", "start_time", "frequency", "duration", "duration_units",
        "freq_counter", "freq_interval", "freq_interval_units", "freq_detail",
        "perform_schedule", "doctor", "enter_date_time", "billing_attr", "ordered_by",
        "performed_by", "dose_per_unit"};
    // The values must stay in the same order as contentColumns, because both the update's set list
    // and the insert's column list are built from that list. Adding a column means adding its
    // value at the same position.
    const QVariantList content{
        orderType.toInt(), orderClass, itemCode, orderText, singleValue(dosage), dosageUnit,
        administration, startTime, frequency, int(duration), durationUnits,
        int(freqCounter), int(freqInterval), freqIntervalUnit, freqDetail,
        performSchedule, doctor, entered, int(billingAttr), orderedBy,
        performedBy, singleValue(dosePerUnit)};
    // The key of the row being written: the visit, then the number and sub-number chosen above.
    const QVariantList orderKey = visitKey + QVariantList{int(storedNo), int(storedSubNo)};

    if (change) {
        QStringList sets;
        for (const QString& c : contentColumns)
            sets << c + QStringLiteral(" = ?");
        // The set placeholders come first, then the four key placeholders, which is why the
        // parameters are content followed by orderKey. The status and stop columns are left as
        // they are.
        db.execute(QStringLiteral("update ordadm.dbo.orders set ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(" where patient_id = ? and visit_id = ? and order_no = ?"
                                        " and order_sub_no = ?"),
                   content + orderKey);
        // The old charge lines are removed so the loop below writes the complete new list,
        // numbered from 1 again.
        db.execute(QStringLiteral("delete from ordadm.dbo.order_costs"
                                  " where patient_id = ? and visit_id = ? and order_no = ?"
                                  " and order_sub_no = ?"),
                   orderKey);
    } else {
        // A new order waits for the nurse's verification (status 1); who
        // verifies it, when it stops and what it has cost are written later.
        const QStringList stateColumns{"order_status", "stop_time", "nurse", "stop_doctor",
                                       "stop_nurse", "total_costs", "app_no", "XZYY"};
        // Status 1 (new), the same placeholder stop time that verification writes for an order
        // still running, and empty or zero values for the later columns. The values pair one to
        // one with stateColumns.
        const QVariantList state{1, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QString(),
                                 QString(), QString(), 0, QString(), 0};
        const QStringList columns = QStringList{"patient_id", "visit_id", "order_no", "order_sub_no"}
                                    + contentColumns + stateColumns;
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        // One mark per column. The bound values follow the column order: orderKey, then content,
        // then state.
        db.execute(QStringLiteral("insert into ordadm.dbo.orders (") + columns.join(QLatin1Char(','))
                       + QStringLiteral(") values (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                   orderKey + content + state);
    }

    // item_no follows the array order from 1. Three lines are stored as items 1, 2 and 3.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CostLine& c = lines[i];
        db.execute(QStringLiteral("insert into ordadm.dbo.order_costs (patient_id, visit_id,"
                                  " order_no, order_sub_no, item_no, item_class, item_code,"
                                  " item_name, item_spec, item_unit, amount, price, charge_flag)"
                                  " values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   orderKey + QVariantList{int(i + 1), c.itemClass, c.itemCode, c.itemName,
                                           c.itemSpec, c.itemUnit, c.amount, QVariant::fromValue(c.price),
                                           c.flag});
    }
    tx.commit();

    // Element 0 is always 0. Callers read the stored number and sub-number from elements 1 and 2.
    return {0, storedNo, storedSubNo};
}

void OrdersRule::VerifyOrdersOne(const QString& patientId, qint16 visitId, qint16 orderNo,
                                 const QString& operatorName)
{
    using namespace OrderStates;
    // The operator is checked before the transaction opens, because the operator's name is stored
    // as the nurse.
    requireOperator(source(), operatorName);
    Connection& db = Database::connection();
    Transaction tx(db);
    // Sub-number 1 is the main order. Its status alone decides whether verification is allowed.
    const OrderRow main = findOrder(db, source(), patientId, visitId, orderNo, 1);
    if (main.status != New)
        refuse(source(), QStringLiteral("只有新开的医嘱才能校对"));

    // The list shows the verification time as the order's start and, on a
    // reload, the submission time from up_time; a temporary order is done
    // once verified, so it stops at that moment too.
    const QDateTime now = QDateTime::currentDateTime();
    // repeat_indicator 1 is the value EnterOrder stores for orderType "1".
    const bool temporary = main.repeatIndicator == 1;
    const QVariantList key{patientId, int(visitId), int(orderNo)};
    // The main order becomes Stopped with stop_time now when temporary, and Executing with the
    // placeholder stop time otherwise. All rows share the same `now`.
    db.execute(QStringLiteral("update ordadm.dbo.orders set order_status = ?, start_time = ?,"
                              " up_time = ?, nurse = ?, stop_time = ?"
                              " where patient_id = ? and visit_id = ? and order_no = ?"
                              " and order_sub_no = 1"),
               QVariantList{int(temporary ? Stopped : Executing), now, now, operatorName.trimmed(),
                            temporary ? now : QDateTime(QDate(1899, 12, 30), QTime(0, 0))}
                   + key);
    // Only the sub-orders still New move, and they become Executing even under a temporary main
    // order. Sub-orders already in another state keep it.
    db.execute(QStringLiteral("update ordadm.dbo.orders set order_status = ?, start_time = ?,"
                              " up_time = ?, nurse = ?"
                              " where patient_id = ? and visit_id = ? and order_no = ?"
                              " and order_sub_no > 1 and order_status = ?"),
               QVariantList{int(Executing), now, now, operatorName.trimmed()} + key
                   + QVariantList{int(New)});
    tx.commit();
}

bool OrdersRule::CancelOrder(const QString& patientId, qint16 visitId, qint16 orderNo,
                             qint16 orderSubNo, const QString& operatorName, const QDateTime& now)
{
    using namespace OrderStates;
    requireOperator(source(), operatorName);
    // `now` becomes the stop_time of every row cancelled, so an invalid time is refused before the
    // lookup.
    if (!now.isValid())
        refuse(source(), QStringLiteral("作废时间无效"));
    Connection& db = Database::connection();
    Transaction tx(db);
    const OrderRow row = findOrder(db, source(), patientId, visitId, orderNo, orderSubNo);
    // Cancelled is tested first so that an already cancelled order gets its own message, not the
    // message for stopped orders.
    if (row.status == Cancelled)
        refuse(source(), QStringLiteral("该医嘱已作废"));
    if (row.status != New && row.status != Executing)
        refuse(source(), QStringLiteral("已停止的医嘱不能作废"));

    // Sub-orders follow their main order; a sub-order may go alone.
    QString rows = QStringLiteral(" where patient_id = ? and visit_id = ? and order_no = ?"
                                  " and order_status in (1, 2)");
    // The three set values come first, then the where values, in the order their placeholders
    // appear.
    QVariantList params{int(Cancelled), now, operatorName.trimmed(), patientId, int(visitId),
                        int(orderNo)};
    // Sub-number 1 widens the cancel to the whole group. Cancelling 7/1 cancels 7/1, 7/2 and 7/3;
    // cancelling 7/2 cancels only 7/2.
    if (orderSubNo != 1) {
        rows += QStringLiteral(" and order_sub_no = ?");
        params << int(orderSubNo);
    }
    db.execute(QStringLiteral("update ordadm.dbo.orders set order_status = ?, stop_time = ?,"
                              " stop_nurse = ?") + rows,
               params);
    tx.commit();
    // Always false once the cancel is committed. Every failure throws instead.
    return false;
}

void OrdersRule::DeleteOrder(const QString& patientId, qint16 visitId, qint16 orderNo,
                             qint16 orderSubNo)
{
    using namespace OrderStates;
    Connection& db = Database::connection();
    Transaction tx(db);
    // No operator is required here. The status test covers only the named row.
    const OrderRow row = findOrder(db, source(), patientId, visitId, orderNo, orderSubNo);
    if (row.status != New)
        refuse(source(), QStringLiteral("只有新开的医嘱才能删除"));

    QString rows = QStringLiteral(" where patient_id = ? and visit_id = ? and order_no = ?");
    QVariantList params{patientId, int(visitId), int(orderNo)};
    // As in CancelOrder, sub-number 1 selects the main order and all its sub-orders, whatever
    // their status.
    if (orderSubNo != 1) {
        rows += QStringLiteral(" and order_sub_no = ?");
        params << int(orderSubNo);
    }
    // The charge lines are removed with the same filter and parameters before the orders, so
    // nothing is left behind for a removed order.
    db.execute(QStringLiteral("delete from ordadm.dbo.order_costs") + rows, params);
    db.execute(QStringLiteral("delete from ordadm.dbo.orders") + rows, params);
    tx.commit();
}

// ---- order templates --------------------------------------------------------

namespace {

// Stored texts may come back with the blanks of a fixed-width column.
bool sameHeader(const MiseTemplateHeader& a, const MiseTemplateHeader& b)
{
    // For example, a name stored as "Ward A   " matches a shown "Ward A".
    return a.name.trimmed() == b.name.trimmed() && a.inputCode.trimmed() == b.inputCode.trimmed();
}

}  // namespace

// A blank templateNo creates a template and any other value renames one. The ward code is written
// only on creation. Both paths return the template's number as text.
QString OrdersRule::MiseOrderMasterAdd(const QString& name, const QString& wardCode, const QString& inputCode,
                                       const QString& templateNo,
                                       const std::optional<MiseTemplateHeader>& shownAs)
{
    if (name.trimmed().isEmpty())
        refuse(QStringLiteral("模板名不能为空"));
    if (wardCode.trimmed().isEmpty())
        refuse(QStringLiteral("模板的使用科室不能为空"));
    Connection& db = Database::connection();
    Transaction tx(db);
    QString number = templateNo.trimmed();
    if (number.isEmpty()) {
        // Numbers are texts handed out as whole numbers; one that is not a
        // number (typed in by some other program) does not count.
        Recordset all = db.execute(QStringLiteral("select MisOrdTempNo from ordadm.dbo.mise_ord_master"));
        qint64 highest = 0;
        for (; !all.Eof(); all.MoveNext()) {
            bool ok = false;
            // Numbers "3", " 12" and "A7" give a highest of 12, so the new template is "13". "A7"
            // fails toLongLong and is skipped.
            const qint64 n = all.Fields(0).Text().trimmed().toLongLong(&ok);
            if (ok && n > highest)
                highest = n;
        }
        number = QString::number(highest + 1);
        db.execute(QStringLiteral("insert into ordadm.dbo.mise_ord_master (MisOrdTempNo, mise_name, input_code,"
                                  " ward_code) values (?,?,?,?)"),
                   {number, name, inputCode, wardCode});
    } else {
        // The read holds its lock until commit, so the check below and the update see the same
        // row.
        Recordset found = db.execute(QStringLiteral("select ward_code, mise_name, input_code"
                                                    " from ordadm.dbo.mise_ord_master")
                                         + tableHint(ReadLock::UntilCommit)
                                         + QStringLiteral(" where MisOrdTempNo = ?"),
                                     {number});
        std::optional<MiseTemplateHeader> now;
        // A template that belongs to another ward counts as absent, just like one that does not
        // exist.
        if (!found.Eof() && found.Fields(0).Text().trimmed() == wardCode.trimmed())
            now = MiseTemplateHeader{found.Fields(1).Text().trimmed(), found.Fields(2).Text().trimmed()};
        // refuseUnlessAsRead compares the stored header with the shown one through sameHeader. The
        // first message covers a template that is gone; the second covers one changed elsewhere
        // and names the new name when the name differs.
        if (shownAs) {
            const QString shown = shownAs->name.trimmed();
            const QString renamed = now && now->name != shown
                ? QStringLiteral("已被其他工作站改名为“%1”").arg(now->name)
                : QStringLiteral("已被其他工作站修改");
            refuseUnlessAsRead(now, *shownAs, sameHeader,
                               {source(), QStringLiteral("模板“%1”已不存在(可能已被其他工作站删除)，未保存").arg(shown),
                                QStringLiteral("模板“%1”%2，未保存；请重新选择该模板再修改").arg(shown, renamed)});
        } else if (!now) {
            refuse(QStringLiteral("模板%1不存在或已被他人删除").arg(number));
        }
        db.execute(QStringLiteral("update ordadm.dbo.mise_ord_master set mise_name = ?, input_code = ?"
                                  " where MisOrdTempNo = ?"),
                   {name, inputCode, number});
    }
    tx.commit();
    return number;
}

// Nothing checks that the template or order exists. A missing one deletes no rows and commits.
void OrdersRule::MiseOrderTempleDelete(const QString& templateNo, qint16 orderNo, qint16 orderSubNo)
{
    Connection& db = Database::connection();
    Transaction tx(db);
    QString rows = QStringLiteral(" where MisOrdTempNo = ?");
    QVariantList params{templateNo};
    // orderNo 0 removes the whole template. Sub-number 1 removes a main order with its sub-orders,
    // and any other sub-number removes that row alone.
    if (orderNo != 0) {
        rows += QStringLiteral(" and order_no = ?");
        params << int(orderNo);
        if (orderSubNo != 1) {
            rows += QStringLiteral(" and order_sub_no = ?");
            params << int(orderSubNo);
        }
    }
    // Charge lines go first with the same filter, so none are left without their order.
    db.execute(QStringLiteral("delete from ordadm.dbo.mise_order_costs") + rows, params);
    db.execute(QStringLiteral("delete from ordadm.dbo.miseOrders") + rows, params);
    // The header row goes only when the whole template is removed.
    if (orderNo == 0)
        db.execute(QStringLiteral("delete from ordadm.dbo.mise_ord_master where MisOrdTempNo = ?"), {templateNo});
    tx.commit();
}

// Unlike EnterOrder, the start time is not checked, and a change is not limited to any status. The
// name, ward and input code arguments are not read.
QVector<qint32> OrdersRule::MiseOrderTempleAdd(
    const QString& /*templateName*/, const QString& /*wardCode*/, const QString& orderType,
    const QString& orderClass, const QString& itemCode, const QString& orderText, float dosage,
    const QString& dosageUnit, const QString& administration, const QDateTime& startTime,
    const QString& frequency, qint16 duration, const QString& durationUnits, qint16 freqCounter,
    qint16 freqInterval, const QString& freqIntervalUnit, const QString& freqDetail,
    const QString& performSchedule, const QString& doctor, const QDateTime& enterTime, qint16 billingAttr,
    const TextArray2D& costs, bool hasCosts, const QString& orderedBy, const QString& performedBy,
    qint16 orderNo, qint16 orderSubNo, const QString& /*inputCode*/, const QString& templateNo,
    float dosePerUnit)
{
    if (orderType != QLatin1String("0") && orderType != QLatin1String("1"))
        refuse(QStringLiteral("医嘱类型只能是长期(0)或临时(1)"));
    if (billingAttr < 1 || billingAttr > 3)
        refuse(QStringLiteral("计价属性只能是1、2或3"));
    if (orderNo < 0 || orderSubNo < 0 || (orderNo == 0 && orderSubNo != 0))
        refuse(QStringLiteral("医嘱号不正确"));
    const QList<CostLine> lines = readCostLines(costs, hasCosts);

    Connection& db = Database::connection();
    Transaction tx(db);
    // The template must exist before numbering. Numbers are counted per template, not per ward.
    if (db.execute(QStringLiteral("select MisOrdTempNo from ordadm.dbo.mise_ord_master where MisOrdTempNo = ?"),
                   {templateNo})
            .Eof())
        refuse(QStringLiteral("模板%1不存在或已被他人删除").arg(templateNo));

    const QVariantList templateKey{templateNo};
    qint16 storedNo = orderNo;
    qint16 storedSubNo = orderSubNo;
    const bool change = orderNo > 0 && orderSubNo > 0;
    if (orderNo == 0) {
        Recordset highest = db.execute(QStringLiteral("select max(order_no) as highest from ordadm.dbo.miseOrders"
                                                      " where MisOrdTempNo = ?"),
                                       templateKey);
        storedNo = nextNumber(highest["highest"]);
        storedSubNo = 1;
    } else {
        // For a new sub-order the main order (sub-number 1) must exist; for a change, the row
        // itself.
        Recordset existing = db.execute(QStringLiteral("select order_no from ordadm.dbo.miseOrders"
                                                       " where MisOrdTempNo = ? and order_no = ? and order_sub_no = ?"),
                                        templateKey + QVariantList{int(orderNo), change ? int(orderSubNo) : 1});
        if (existing.Eof())
            refuse(change ? QStringLiteral("该条医嘱不存在或已被他人删除") : QStringLiteral("无此医嘱记录！"));
        if (!change) {
            Recordset highest = db.execute(QStringLiteral("select max(order_sub_no) as highest from ordadm.dbo.miseOrders"
                                                          " where MisOrdTempNo = ? and order_no = ?"),
                                           templateKey + QVariantList{int(orderNo)});
            storedSubNo = nextNumber(highest["highest"]);
        }
    }

    const QStringList contentColumns{
        "repeat_indicator", "order_class", "order_code", "order_text", "dosage", "dosage_unit",
        "administration", "start_time", "frequency", "duration", "duration_units", "freq_counter",
        "freq_interval", "freq_interval_units", "freq_detail", "perform_schedule", "doctor",
        "enter_date_time", "billing_attr", "ordered_by", "performed_by", "dose_per_unit"};
    const QVariantList content{
        orderType.toInt(), orderClass, itemCode, orderText, singleValue(dosage), dosageUnit,
        administration, startTime, frequency, int(duration), durationUnits, int(freqCounter),
        int(freqInterval), freqIntervalUnit, freqDetail, performSchedule, doctor,
        enterTime.isValid() ? enterTime : QDateTime::currentDateTime(), int(billingAttr), orderedBy,
        performedBy, singleValue(dosePerUnit)};
    const QVariantList orderKey = templateKey + QVariantList{int(storedNo), int(storedSubNo)};
    if (change) {
        QStringList sets;
        for (const QString& c : contentColumns)
            sets << c + QStringLiteral(" = ?");
        db.execute(QStringLiteral("update ordadm.dbo.miseOrders set ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(" where MisOrdTempNo = ? and order_no = ? and order_sub_no = ?"),
                   content + orderKey);
        db.execute(QStringLiteral("delete from ordadm.dbo.mise_order_costs"
                                  " where MisOrdTempNo = ? and order_no = ? and order_sub_no = ?"),
                   orderKey);
    } else {
        // Template rows have no status or stop columns, so only the key and the content are
        // written.
        const QStringList columns = QStringList{"MisOrdTempNo", "order_no", "order_sub_no"} + contentColumns;
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        db.execute(QStringLiteral("insert into ordadm.dbo.miseOrders (") + columns.join(QLatin1Char(','))
                       + QStringLiteral(") values (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                   orderKey + content);
    }
    // Charge lines are renumbered from 1 after any old ones were deleted above.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CostLine& c = lines[i];
        db.execute(QStringLiteral("insert into ordadm.dbo.mise_order_costs (MisOrdTempNo, order_no, order_sub_no,"
                                  " item_no, item_class, item_code, item_name, item_spec, item_unit, amount,"
                                  " price, charge_flag) values (?,?,?,?,?,?,?,?,?,?,?,?)"),
                   orderKey + QVariantList{int(i + 1), c.itemClass, c.itemCode, c.itemName, c.itemSpec,
                                           c.itemUnit, c.amount, QVariant::fromValue(c.price), c.flag});
    }
    tx.commit();
    return {0, storedNo, storedSubNo};
}
