/*
 * Runs the insurance checks of an order save against the library behind callQuorvane().
 * passInsuranceGate() decides whether they apply, sends the staff message first for a changed
 * order, and then sends the audit request. The request reuses the registration and diagnosis parts
 * kept in gAuditMainXml and gAuditDiagXml. preparePatientParts() drops them or has
 * BuildAuditPatientXml() rebuild them when they belong to another stay or one is empty. Each grid
 * line becomes one charge line with its catalogue mapping from mappingOf(). Every entry point
 * catches and shows its own errors and returns false; message times come from now(), which tests
 * can fix.
 */
#include "insurance/InsuranceAudit.h"

#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "insurance/AuditMessages.h"
#include "insurance/QuorvaneLibrary.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <optional>

// Written only by BuildAuditPatientXml and cleared for another stay by preparePatientParts; they
// outlive each save, so later requests for the same stay skip the queries.
QString gAuditMainXml;
QString gAuditDiagXml;

namespace {

std::function<QDateTime()>& clockOverride()
{
    // A function-local static, so it exists before first use; empty means the real clock.
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime now()
{
    // The clock is read on each call, so the envelope and each charge line take their own times.
    return clockOverride() ? clockOverride()() : QDateTime::currentDateTime();
}

// A mapping field as text; Null is empty.
QString text(const Recordset& rs, const QString& name)
{
    const QVariant value = rs.Fields(name).Value();
    // An invalid QVariant counts as Null; both give empty text.
    return value.isValid() && !value.isNull() ? CStr(value) : QString();
}

struct Mapping
{
    QString insuranceClass;
    QString insuranceCode;
    QString insuranceName;
};

// The insurance catalogue's entry of a hospital price item; empty when the
// item has none.
Mapping mappingOf(SQLExcute& sql, const QString& priceItemCode)
{
    std::optional<Recordset> rs =
        sql.ExecuteSQLText(QStringLiteral("Select * from [hiscomm].[dbo].[ZYB_VS_His] Where YYCode=?"),
                           {priceItemCode});
    Mapping mapping;
    // Only the first matching row is used; no row leaves all three fields empty, and they are sent
    // as empty elements.
    if (!rs->Eof())
        mapping = {text(*rs, QStringLiteral("DClass")), text(*rs, QStringLiteral("ybcode")),
                   text(*rs, QStringLiteral("ybname"))};
    closeIfOpen(rs);
    return mapping;
}

// The kept parts are built again when one is missing or they belong to
// another stay; another stay's parts are dropped first, so nothing of that
// patient can be sent.
void preparePatientParts(const QString& visitKey)
{
    const bool otherStay = !gAuditMainXml.isEmpty()
                           && AuditXml::registrationVisitKey(gAuditMainXml) != AuditXml::escaped(visitKey);
    if (otherStay) {
        gAuditMainXml.clear();
        gAuditDiagXml.clear();
    }
    // A part left empty by a failed build, such as the diagnoses of a stay with none, makes the
    // next request build both again.
    if (gAuditMainXml.isEmpty() || gAuditDiagXml.isEmpty())
        BuildAuditPatientXml(visitKey);
}

} // namespace

void setAuditClockForTests(std::function<QDateTime()> clock)
{
    clockOverride() = std::move(clock);
}

QString visitKey(const QString& patientId, qint16 visitId)
{
    // Trimmed after joining, so only outer spaces go: " P001" and 3 give P0013, while inner spaces
    // stay.
    return Trim(patientId + QString::number(visitId));
}

bool insuranceAuditApplies(const QString& billingAttribute, const QString& chargeType)
{
    // The billing attribute must equal 正常计价 exactly, while the charge type only has to contain 医保.
    return billingAttribute == QStringLiteral("正常计价") && chargeType.contains(QStringLiteral("医保"))
           && gInsuranceAudit;
}

bool passInsuranceGate(const InsuranceOrder& order, OrderSaveMode mode)
{
    if (!insuranceAuditApplies(order.billingAttribute, order.chargeType))
        return true;
    const QString key = visitKey(order.patientId, order.visitId);
    // A failed staff message ends the gate before any audit request.
    if (mode == OrderSaveMode::Change && !SendStaffMessage(key))
        return false;
    return RequestInsuranceAudit(key, order);
}

bool BuildAuditPatientXml(const QString& visitKey)
{
    std::optional<Recordset> rs;
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("BuildAuditPatientXml"));
        // The stay's rows of a medical-record table; when there are none the
        // box says what is missing.
        const auto rowsOf = [&](const char* table, const char* missing) {
            // rs is shared with the catch below, so a query that raises midway still has its
            // recordset closed there.
            rs = sql->ExecuteSQLText(
                QStringLiteral("Select * from medrec.dbo.%1 Where AKC190=?").arg(QLatin1String(table)), {visitKey});
            if (!rs->Eof())
                return true;
            MsgBox(QString::fromUtf8(missing), vbCritical, AuditXml::boxTitle());
            closeIfOpen(rs);
            return false;
        };

        // Each part is cleared before its query, so a missing row or an error leaves it empty
        // rather than holding another stay's text.
        gAuditMainXml.clear();
        if (!rowsOf("ZNSF_JBXX", "未得到此病人的医保登记信息。"))
            return false;
        // Only the first registration row is used.
        gAuditMainXml = AuditXml::registrationPart(visitKey, *rs);
        closeIfOpen(rs);

        gAuditDiagXml.clear();
        if (!rowsOf("ZNSF_ZDXX", "未得到此病人的诊断信息,请先录入诊断信息。"))
            return false;
        QStringList diagnoses;
        // Each diagnosis row of the stay becomes one DIAGNOSE element, in the order the query
        // returns them.
        for (; !rs->Eof(); rs->MoveNext())
            diagnoses << AuditXml::diagnosis(*rs);
        closeIfOpen(rs);
        gAuditDiagXml = AuditXml::diagnosesPart(diagnoses);
        return true;
    } catch (...) {
        closeIfOpen(rs);
        ShowError(currentError());
        return false;
    }
}

bool RequestInsuranceAudit(const QString& visitKey, const InsuranceOrder& order)
{
    try {
        // Runs before the envelope is built; a rebuild here may show its own boxes.
        preparePatientParts(visitKey);
        const QString envelope = AuditXml::envelope(QLatin1String(AuditXml::AuditTransaction), now(),
                                                    gLaunch.Operator, gLaunch.DeptCode);
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("RequestInsuranceAudit"));
        QStringList lines;
        int lineNumber = 0;
        for (const InsuranceChargeLine& charge : order.chargeLines) {
            // One catalogue query per charge line.
            const Mapping mapping = mappingOf(*sql, charge.priceItemCode);
            AuditXml::AuditChargeLine line;
            line.visitKey = visitKey;
            // Every line takes the order's class, so all lines of one order carry the same letter.
            line.classLetter = AuditXml::classLetter(order.orderClass);
            line.orderNo = order.orderNo;
            line.orderSubNo = order.orderSubNo;
            line.builtAt = now();
            line.lineNumber = ++lineNumber;
            line.insuranceClass = mapping.insuranceClass;
            line.insuranceCode = mapping.insuranceCode;
            line.insuranceName = mapping.insuranceName;
            line.itemName = charge.itemName;
            line.quantity = charge.quantity;
            line.unit = charge.unit;
            line.unitPrice = charge.unitPrice;
            line.itemSpec = charge.itemSpec;
            line.empNo = gLaunch.EmpNo;
            line.operatorName = gLaunch.Operator;
            line.deptCode = gLaunch.DeptCode;
            line.deptName = gLaunch.DeptName;
            lines << AuditXml::chargeLine(line);
        }
        const QString request = AuditXml::auditRequest(envelope, gAuditMainXml, gAuditDiagXml,
                                                       AuditXml::chargeList(lines));
        const QuorvaneAnswer answer = callQuorvane(request);
        if (answer.failed()) {
            // The library's answer text is shown as it is, with no title.
            MsgBox(answer.text, vbOKOnly, QString());
            return false;
        }
        return true;
    } catch (...) {
        ShowError(currentError());
        return false;
    }
}

bool SendStaffMessage(const QString& visitKey)
{
    try {
        const QuorvaneAnswer answer =
            callQuorvane(AuditXml::staffMessage(visitKey, now(), gLaunch.Operator, gLaunch.DeptCode));
        // The answer is read for FLAG and MSG only after a failed result; an answer that cannot be
        // read raises and reaches ShowError instead of the box.
        if (!answer.failed())
            return true;
        const AuditXml::FailedAnswer failed = AuditXml::readFailedAnswer(answer.text);
        // The flag and message follow the prefix directly: flag -1 and MSG x give
        // 医护人员消息提示交易失败:-1x.
        MsgBox(QStringLiteral("医护人员消息提示交易失败:") + QString::number(failed.flag) + failed.message,
               vbCritical, AuditXml::boxTitle());
        return false;
    } catch (...) {
        ShowError(currentError());
        return false;
    }
}
