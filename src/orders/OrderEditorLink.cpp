#include "orders/OrderEditorLink.h"

#include "core/Dictionaries.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersVC.h"

namespace OrderEditorLink {

namespace {

constexpr qint32 DivisionByZero = 11;

QString textOf(const Recordset& rs, const char* field)
{
    const QVariant v = rs.Fields(QString::fromLatin1(field)).Value();
    return v.isNull() ? QString() : CStr(v);
}

QString editorTime(const QVariant& value)
{
    return value.isNull() ? QString() : CDate(value).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

std::optional<float> perExecution(float amount, qint16 freqCounter, qint16 freqInterval, const QString& unit)
{
    if (unit == QStringLiteral("周") || unit == QStringLiteral("日")) {
        if (freqCounter == 0)
            throw AppError(DivisionByZero, programTitle(), QStringLiteral("除数为零"));
        return amount / float(freqCounter);
    }
    if (unit == QStringLiteral("小时")) {
        const qint32 perDay = qint32(freqCounter) * 24;
        if (perDay > 32767 || perDay < -32768)
            throw AppError(ErrNo::Overflow, programTitle(), QStringLiteral("溢出"));
        if (perDay == 0)
            throw AppError(DivisionByZero, programTitle(), QStringLiteral("除数为零"));
        return float(freqInterval) * amount / float(perDay);
    }
    return std::nullopt;
}

std::optional<OrderFields> readOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo)
{
    auto orders = createOrRaise<OrdersVC>(QStringLiteral("GetOrder"));
    Recordset rs = orders->FindR(patientId, visitId, orderNo, orderSubNo);
    if (rs.Eof())
        return std::nullopt;

    OrderFields o;
    const qint16 subNo = CInt(rs.Fields(QStringLiteral("OrdSubNo")).Value());
    const qint16 status = CInt(rs.Fields(QStringLiteral("OrdStateS")).Value());
    const qint16 repeat = CInt(rs.Fields(QStringLiteral("RepIn")).Value());
    o.subOrder = subNo > 1;
    o.orderClass = textOf(rs, "ordcls");
    o.startTime = editorTime(rs.Fields(QStringLiteral("StartDate")).Value());
    o.enterDoctor = textOf(rs, "Doctor");
    o.orderDeptName = GetDeptName(textOf(rs, "OrdbyDept"));
    if (status == 3 && repeat == 0) {
        o.stopDoctor = textOf(rs, "StopDoctor");
        o.stopTime = editorTime(rs.Fields(QStringLiteral("stopDate")).Value());
    } else {
        o.stopTime = QStringLiteral("0000-00-00 00:00");
    }
    o.nurse = textOf(rs, "nurse");
    o.typeIndex = repeat;
    o.performByCode = textOf(rs, "perbydept");
    o.performByName = GetDeptName(o.performByCode);
    o.orderText = textOf(rs, "OrdTxt");
    o.itemCode = textOf(rs, "OrdCode");
    o.doctorNote = textOf(rs, "FreqDetail");
    o.billingIndex = CInt(rs.Fields(QStringLiteral("BillingAttr")).Value()) - 1;
    const QVariant dosage = rs.Fields(QStringLiteral("Dosage")).Value();
    if (!dosage.isNull() && CDbl(dosage) > 0)
        o.dosage = CStr(dosage);
    o.dosageUnit = Trim(textOf(rs, "DosageUnits"));
    const QString route = textOf(rs, "AdmStr");
    if (!Trim(route).isEmpty())
        o.administration = route;
    const qint16 duration = CInt(rs.Fields(QStringLiteral("Duration")).Value());
    if (duration != 0)
        o.durationVariable = duration;
    o.durationText = QString::number(duration);
    o.durationUnits = Trim(textOf(rs, "DuraUnits"));
    o.frequency = Trim(textOf(rs, "Frequency"));
    o.freqCounter = CInt(rs.Fields(QStringLiteral("freqCounter")).Value());
    o.freqInterval = CInt(rs.Fields(QStringLiteral("FreqInteval")).Value());
    o.freqIntervalUnit = textOf(rs, "FreqIntUnits");
    o.performSchedule = textOf(rs, "PerfSch");
    o.dosePerUnit = float(CDbl(rs.Fields(QStringLiteral("DosePerUnit")).Value()));
    o.orderNo = CInt(rs.Fields(QStringLiteral("ordNo")).Value());
    o.orderSubNo = subNo;

    auto costs = createOrRaise<OrderCostsVc>(QStringLiteral("GetOrder"));
    Recordset lines = costs->FindR(patientId, visitId, orderNo, orderSubNo);
    for (; !lines.Eof(); lines.MoveNext()) {
        ChargeLine l;
        l.itemClass = textOf(lines, "ItemClass");
        l.className = GetPriceClassName(l.itemClass);
        l.itemName = textOf(lines, "ItemName");
        l.itemSpec = textOf(lines, "ItemSpec");
        l.itemUnit = textOf(lines, "ItemUnit");
        l.amount = textOf(lines, "Amount");
        l.itemCode = textOf(lines, "ItemCode");
        l.price = textOf(lines, "Price");
        l.perExecution = perExecution(float(Val(l.amount)), o.freqCounter, o.freqInterval, o.freqIntervalUnit);
        o.lines.push_back(std::move(l));
    }
    return o;
}

}  // namespace OrderEditorLink
