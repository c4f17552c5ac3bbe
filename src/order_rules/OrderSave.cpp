/*
 * Turns a checked order draft into the typed arguments of the order server and sends them, for
 * ward orders and for template orders. enterOrderArguments does the conversion;
 * templateOrderArguments starts from its result and overrides the doctor and, for a change, the
 * times and department. enterOrder and enterTemplateOrder each open a transaction, compare the
 * stored row with the load stamp when one is given, call the server and commit only when it
 * returned both numbers. A stamp mismatch raises OrderChangedElsewhere, whose text comes from
 * orderChangedElsewhereMessage.
 */
#include "order_rules/OrderSave.h"

#include "db/Connection.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/StoredFields.h"
#include "platform/AppError.h"
#include "platform/TypedNumber.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersRule.h"
#include "servers/SQLExcute.h"

#include <cmath>

namespace {

// Every error raised here names this source, so overflow and changed-elsewhere errors report the
// same origin.
QString saveSource() { return QStringLiteral("OrderSave"); }

// Values the server takes in 16 bits; anything past them is refused rather
// than cut to another number (a wrapped order number would name another
// order).
qint16 serverInt16(double value, const QString& what)
{
    // The negated range test also refuses a NaN, for which both comparisons are false. For
    // example, 40000 as an order number raises Overflow with the text 医嘱号超出范围(40000), built from
    // `what` and the value.
    if (!(value >= -32768 && value <= 32767))
        throw AppError(ErrNo::Overflow, saveSource(),
                       QStringLiteral("%1超出范围(%2)").arg(what, CStr(value)));
    // Inside the range the cast drops any fraction toward zero, which is why the caller rounds the
    // duration first.
    return qint16(value);
}

}  // namespace

EnterOrderArguments enterOrderArguments(const OrderDraft& d, const CheckedOrder& checked,
                                        const EnterOrderTarget& target)
{
    EnterOrderArguments a;
    a.patientId = Trim(d.patientId);
    a.visitId = serverInt16(d.visitId, QStringLiteral("住院次数"));
    a.orderType = QString::number(d.typeIndex);
    a.orderClass = Trim(d.orderClass);
    a.itemCode = Trim(d.itemCode);
    a.orderText = Trim(d.orderText);
    a.dosage = checked.dosage;
    a.dosageUnit = Trim(d.dosageUnit);
    a.administration = Trim(d.administration);
    a.startTime = checked.startTime;
    a.frequency = Trim(d.frequency);
    // Text that typedNumber cannot read counts as 0. Otherwise nearbyint rounds in the default
    // mode, halves to even, so 2.5 sends 2 and 3.5 sends 4, before the 16-bit check.
    a.duration = serverInt16(std::nearbyint(typedNumber(d.durationText).value_or(0)), QStringLiteral("持续时间"));
    a.durationUnits = Trim(d.durationUnits);
    a.freqCounter = serverInt16(d.freq.counter, QStringLiteral("执行次数"));
    a.freqInterval = serverInt16(d.freq.interval, QStringLiteral("执行间隔"));
    a.freqIntervalUnit = Trim(d.freq.intervalUnit);
    a.freqDetail = Trim(d.doctorNote);
    a.performSchedule = Trim(d.performSchedule);
    a.doctor = Trim(d.enterDoctor);
    // The entry time is the checked start time, not the moment of saving; only a template change
    // replaces both.
    a.enterTime = checked.startTime;
    // Billing goes as its list position plus one, so index 0 sends 1; storedOrderDraft subtracts
    // the one again on load.
    a.billingAttr = qint16(d.billingIndex + 1);
    a.costs = chargeLineArray(d.lines);
    a.hasCosts = d.hasLines();
    a.orderedBy = Trim(target.orderedBy);
    a.performedBy = Trim(d.performByCode);
    a.orderNo = serverInt16(target.orderNo, QStringLiteral("医嘱号"));
    a.orderSubNo = serverInt16(target.orderSubNo, QStringLiteral("医嘱子号"));
    a.dosePerUnit = d.dosePerUnit;
    return a;
}

std::optional<StoredOrderNumbers> enterOrder(OrdersRule& rule, const EnterOrderArguments& a,
                                             bool selfPaid, const StoredOrderStamp* asLoaded)
{
    Transaction tx(Database::connection());
    // Only a change passes a stamp. A missing row raises with removed true and a differing one
    // with removed false; either way the transaction is never committed.
    if (asLoaded) {
        const auto now = readStoredOrderStamp(a.patientId, a.visitId, a.orderNo, a.orderSubNo, ReadLock::UntilCommit);
        if (!now || *now != *asLoaded)
            throw OrderChangedElsewhere(!now);
    }
    const QVector<qint32> result = rule.EnterOrder(
        a.patientId, a.visitId, a.orderType, a.orderClass, a.itemCode, a.orderText, a.dosage,
        a.dosageUnit, a.administration, a.startTime, a.frequency, a.duration, a.durationUnits,
        a.freqCounter, a.freqInterval, a.freqIntervalUnit, a.freqDetail, a.performSchedule,
        a.doctor, a.enterTime, a.billingAttr, a.costs, a.hasCosts, a.orderedBy, a.performedBy,
        a.orderNo, a.orderSubNo, a.dosePerUnit);
    // The server's numbers are at positions 1 and 2 of its result. A short result or a 0 in either
    // means nothing was stored, and returning here skips the commit.
    if (result.size() < 3 || result[1] == 0 || result[2] == 0)
        return std::nullopt;
    const StoredOrderNumbers stored{result[1], result[2]};
    // A new order's numbers may be those of an imported order deleted since:
    // the note of that import speaks of an order that is gone, and must not
    // name this one when its template is imported again.
    if (!(a.orderNo > 0 && a.orderSubNo > 0)) {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("cbSave_Click"));
        sql->ExecuteSQLText(QStringLiteral("delete from ordadm.dbo.template_imports where patient_id = ? and visit_id = ?"
                                           " and new_order_no = ? and new_order_sub_no = ?"),
                            {a.patientId, int(a.visitId), stored.orderNo, stored.orderSubNo});
    }
    // The mark is written with the numbers the server returned, in the same transaction as the
    // order.
    if (selfPaid) {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("cbSave_Click"));
        sql->ExecuteSQLText(QStringLiteral("update [ordadm].[dbo].[orders] set XZYY=1"
                                           " where order_no=? and order_sub_no=?"
                                           " and patient_id=? and visit_id=?"),
                            {stored.orderNo, stored.orderSubNo, a.patientId, int(a.visitId)});
    }
    tx.commit();
    return stored;
}

EnterOrderArguments templateOrderArguments(const OrderDraft& draft, const CheckedOrder& checked,
                                           const TemplateOrderTarget& target, const QDateTime& now)
{
    EnterOrderArguments a =
        enterOrderArguments(draft, checked, EnterOrderTarget{target.orderedBy, target.orderNo, target.orderSubNo});
    // Every template order is sent with the doctor "mp", whatever the draft's ordering doctor
    // holds.
    a.doctor = QStringLiteral("mp");
    // These overwrite the checked start time and the target department that enterOrderArguments
    // set; a new template order keeps them.
    if (target.change) {
        a.startTime = now;
        a.enterTime = now;
        a.orderedBy.clear();
    }
    return a;
}

std::optional<StoredOrderNumbers> enterTemplateOrder(OrdersRule& rule, const EnterOrderArguments& a,
                                                     const TemplateOrderTarget& t, const StoredOrderStamp* asLoaded)
{
    Transaction tx(Database::connection());
    if (asLoaded) {
        // The template row is found by the trimmed template number and compared through its
        // draft's loadedFrom, the same stamp storedOrderDraft builds.
        const auto now = readStoredTemplateOrder(Trim(t.templateNo), a.orderNo, a.orderSubNo, ReadLock::UntilCommit);
        if (!now || now->loadedFrom != *asLoaded)
            throw OrderChangedElsewhere(!now);
    }
    const QVector<qint32> result = rule.MiseOrderTempleAdd(
        Trim(t.templateName), Trim(t.wardCode), a.orderType, a.orderClass, a.itemCode, a.orderText, a.dosage,
        a.dosageUnit, a.administration, a.startTime, a.frequency, a.duration, a.durationUnits, a.freqCounter,
        a.freqInterval, a.freqIntervalUnit, a.freqDetail, a.performSchedule, a.doctor, a.enterTime, a.billingAttr,
        a.costs, a.hasCosts, a.orderedBy, a.performedBy, a.orderNo, a.orderSubNo, Trim(t.inputCode),
        Trim(t.templateNo), a.dosePerUnit);
    // Unlike enterOrder, no import note is cleared and no self-paid mark is written: the commit
    // follows the server call directly.
    if (result.size() < 3 || result[1] == 0 || result[2] == 0)
        return std::nullopt;
    tx.commit();
    return StoredOrderNumbers{result[1], result[2]};
}

OrderChangedElsewhere::OrderChangedElsewhere(bool removed)
    : AppError(-1, saveSource(), orderChangedElsewhereMessage(removed)), removed(removed)
{
}

QString orderChangedElsewhereMessage(bool removed)
{
    // A deleted order gets the shorter message. A modified one adds that the order has been read
    // again for the nurse to check.
    if (removed)
        return QStringLiteral("这条医嘱在您打开之后已被其他工作站删除，本次操作没有保存。");
    return QStringLiteral("这条医嘱在您打开之后已被其他工作站修改，本次操作没有保存。"
                          "已重新读出这条医嘱，请核对后再操作。");
}

QString orderNotSavedMessage()
{
    return QStringLiteral("医嘱未能保存成功!");
}
