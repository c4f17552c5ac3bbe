/*
 * Builds LoadedPatient records from the patient sets that OrdersAssistant returns, and finds a
 * ward patient by bed or by id. findWardPatient checks the ward, makes the assistant and goes
 * through patientByBed or patientById to toldPatient. toldPatient runs the lookup under a
 * StoredValueFaults scope and turns the first row into a record with loadedPatientOf. After that,
 * tellStoredFaults reports stored values that could not be read, naming the patient.
 * loadedPatientRead uses the same scope instead to set accountRead.
 */
#include "core/LoadedPatient.h"

#include "core/BedPatients.h"
#include "core/ErrorReporter.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/StoredValues.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

#include <algorithm>

QString patientNamed(const LoadedPatient& patient)
{
    // Both parts are trimmed: name " A " and id "7" give "病人A(7)".
    return QStringLiteral("病人%1(%2)").arg(Trim(patient.name), Trim(patient.patientId));
}

std::optional<LoadedPatient> loadedPatientOf(const Recordset& rows)
{
    // An empty set gives nullopt. Otherwise only the current row is read and later rows are
    // ignored.
    if (rows.Eof())
        return std::nullopt;
    auto text = [&rows](const char* field) { return rows.Fields(QString::fromLatin1(field)).Text(); };
    auto money = [&rows](const char* field) { return rows.Fields(QString::fromLatin1(field)).Cur(); };
    auto date = [&rows](const char* field) { return rows.Fields(QString::fromLatin1(field)).Date(); };
    LoadedPatient p;
    p.patientId = text("Patient_Id");
    p.visitId = rows.Fields(QStringLiteral("visit_id")).Int();
    p.name = text("Name");
    p.sex = text("sex");
    p.birthDate = date("birth_date");
    p.mrNo = text("MR_NO");
    p.bedNo = text("bed_no");
    p.wardName = text("Ward_Name");
    p.deptCode = text("Dept_Code");
    p.deptName = text("dept_name");
    p.diagnosis = text("Diagnosis");
    p.nursingClass = text("Nursing_Class");
    p.condition = text("Patient_Condition");
    p.doctorInCharge = text("Doctor_In_Charge");
    p.operatingTime = date("Operating_Time");
    p.admissionTime = date("Admission_Time");
    p.prepayments = money("PrepayMents");
    p.totalCharges = money("Total_Charges");
    p.validMoney = money("Valid_Money");
    p.usableMoney = money("UsableMoney");
    p.chargeType = text("charge_type");
    // The indicator is kept as the raw value, Null included.
    p.settledIndicator = rows.Fields(QStringLiteral("Settled_Indicator")).Value();
    // Last: an age that has something to tell the user tells it only once
    // the whole record could be read.
    p.ageText = GetAgeText(p.birthDate);
    return p;
}

std::optional<LoadedPatient> loadedPatientRead(const std::function<Recordset()>& lookup)
{
    StoredValueFaults faults;
    std::optional<LoadedPatient> p = loadedPatientOf(lookup());
    if (p)
        p->accountRead = std::none_of(faults.faults().cbegin(), faults.faults().cend(), [](const StoredValueFault& f) {
            return f.where.endsWith(QLatin1String(".prepayments"), Qt::CaseInsensitive)
                   || f.where.endsWith(QLatin1String(".total_charges"), Qt::CaseInsensitive);
        });
    return p;
}

namespace {

// The patient a lookup reads: a stored figure of his that does not convert
// reads blank and is told, naming him, unless the window's own load tells
// it with the rest of what it read.
template <class Lookup>
std::optional<LoadedPatient> toldPatient(Lookup&& lookup)
{
    StoredValueFaults faults;
    std::optional<LoadedPatient> found = loadedPatientOf(lookup());
    // When nothing is found, the faults are told without a patient's name.
    tellStoredFaults(faults, found ? patientNamed(*found) : QString(), programTitle());
    return found;
}

}  // namespace

QString wardBedLabel(OrdersAssistant& assistant, const QString& wardCode, const QString& typed)
{
    const QString bed = typed.trimmed();
    // Only a number can be written otherwise; any other text is its own label.
    if (bed.isEmpty() || !std::all_of(bed.begin(), bed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return bed;
    QStringList labels;
    // The labels of every bed in the ward are gathered for bedLabelFor to match against.
    for (Recordset beds = assistant.GetWardBedPat(wardCode); !beds.Eof(); beds.MoveNext())
        labels << beds.Fields(QStringLiteral("BedNO")).Text();
    const QString label = bedLabelFor(bed, labels);
    // When no label matches, the typed digits are used as they are.
    return label.isEmpty() ? bed : label;
}

std::optional<LoadedPatient> patientByBed(OrdersAssistant& assistant, const QString& wardCode,
                                          const QString& bedNo)
{
    return lookUpTypedBed(assistant, wardCode, bedNo, [&](const QString& bed) {
        return toldPatient([&] { return assistant.GetPatWithBed(wardCode, bed); });
    });
}

std::optional<LoadedPatient> patientById(OrdersAssistant& assistant, const QString& patientId,
                                         std::optional<qint16> visitId)
{
    const QString id = Trim(patientId);
    // A visit number selects GetPatWithIdNew, and without one GetPatWithId is used.
    return toldPatient(
        [&] { return visitId ? assistant.GetPatWithIdNew(id, *visitId) : assistant.GetPatWithId(id); });
}

bool wardSetOrTold(const QString& title)
{
    if (!Trim(gSysParam.Ward_Code).isEmpty())
        return true;
    MsgBox(QStringLiteral("本工作站没有设置病区，不能按床号查找病人。"
                          "请在主菜单“医生站查询”→“系统设置”中选择病区，确认后再输入床号。"),
           vbExclamation, title);
    return false;
}

std::optional<LoadedPatient> findWardPatient(PatientBy by, const QString& text, bool tellEmptyBed,
                                             const AppError& noServer)
{
    // A bed lookup with no ward set gives nothing and never reaches the server. The user is told
    // only when tellEmptyBed is set.
    if (by == PatientBy::Bed && Trim(gSysParam.Ward_Code).isEmpty()) {
        if (tellEmptyBed)
            wardSetOrTold(programTitle());
        return std::nullopt;
    }
    WaitCursor wait;
    std::unique_ptr<OrdersAssistant> assistant =
        CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
    // When the assistant cannot be made, the caller's own error is thrown.
    if (!assistant)
        throw noServer;
    std::optional<LoadedPatient> found = by == PatientBy::Bed
                                             ? patientByBed(*assistant, gSysParam.Ward_Code, text)
                                             : patientById(*assistant, text);
    // This message is shown after a failed id lookup as well as a bed lookup, once the pointer has
    // been restored.
    if (!found && tellEmptyBed) {
        wait.restore();
        MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
    }
    return found;
}
