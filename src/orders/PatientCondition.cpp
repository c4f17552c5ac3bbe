/*
 * Connects the patient-condition dialog to its servers. Each function creates its own server
 * object through createForHandler, which raises an AppError naming the calling handler if creation
 * fails. The bed and id lookups read the first row they get back into a PatientCondition with
 * patientConditionFrom. The list loaders collect one name column each. Before saving,
 * checkConditionEntry returns the first refusal; saveCondition then trims the texts, turns the
 * operation text into a date-time or the zero date, and sends them with the time from
 * conditionChangeTime.
 */
#include "orders/PatientCondition.h"

#include "core/LoadedPatient.h"
#include "core/PinyinInput.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/InpAdtRule.h"
#include "servers/NursingClasses.h"
#include "servers/OrdersAssistant.h"
#include "servers/PatsInHospital.h"
#include "servers/StaffS.h"

namespace {

// The error source for the dialog's own handlers; the bed, id and doctor lookups pass other
// sources.
const QString DialogSource = QStringLiteral("修改病人情况");

// These handlers name the class in their own words (a blank before it, the
// staff class in lower case), which the log and the ward's support staff
// search for, so the text is theirs rather than the shared creation error's.
template <class T>
std::unique_ptr<T> createForHandler(const QString& source, const QString& handler, const char* named = T::ProgId)
{
    // The object is always created from T::ProgId; named only changes the class name written in
    // the error text, as doctorsByInputCode does for the staff class.
    std::unique_ptr<T> object = CreateObjectAs<T>(QString::fromLatin1(T::ProgId));
    if (!object)
        throw AppError(ErrNo::NotCreatable, source,
                       handler + QStringLiteral(" 不能创建对象 ") + QString::fromLatin1(named));
    return object;
}

// Collects the field's text from each row up to the end, in the order the server returns them,
// then closes the recordset; no rows give an empty list.
QStringList namesOf(Recordset rows, const QString& field)
{
    QStringList names;
    for (; !rows.Eof(); rows.MoveNext())
        names << rows.Fields(field).Text();
    rows.Close();
    return names;
}

// Reads only the row the recordset stands on and ignores any later ones; withPlace is true only
// for the id lookup, whose rows carry bed_no and Dept_Code.
std::optional<PatientCondition> firstPatient(Recordset rows, bool withPlace)
{
    if (rows.Eof())
        return std::nullopt;
    PatientCondition patient = patientConditionFrom(rows);
    if (withPlace) {
        patient.bedNo = rows.Fields(QStringLiteral("bed_no")).Text();
        patient.deptCode = rows.Fields(QStringLiteral("Dept_Code")).Text();
    }
    rows.Close();
    return patient;
}

}  // namespace

// Both checks give an empty text: any time in the year 1899 counts as the zero date whatever its
// day, and isNoDate catches a time saved blank; otherwise seconds are dropped from the text.
QString lastOperationText(const QDateTime& operatingTime)
{
    if (operatingTime.date().year() == 1899 || isNoDate(operatingTime.date(), operatingTime.time()))
        return QString();
    return operatingTime.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Reads the current row without moving it; age and last operation are derived texts rather than
// the stored values.
PatientCondition patientConditionFrom(const Recordset& row)
{
    PatientCondition p;
    p.patientId = row.Fields(QStringLiteral("Patient_Id")).Text();
    p.visitId = row.Fields(QStringLiteral("visit_id")).Int();
    p.name = row.Fields(QStringLiteral("Name")).Text();
    p.sex = row.Fields(QStringLiteral("sex")).Text();
    p.age = GetAgeText(row.Fields(QStringLiteral("birth_date")).Date());
    p.diagnosis = row.Fields(QStringLiteral("Diagnosis")).Text();
    p.nursingClass = row.Fields(QStringLiteral("Nursing_Class")).Text();
    p.condition = row.Fields(QStringLiteral("Patient_Condition")).Text();
    p.doctor = row.Fields(QStringLiteral("Doctor_In_Charge")).Text();
    p.lastOperation = lastOperationText(row.Fields(QStringLiteral("Operating_Time")).Date());
    return p;
}

// Both lists are loaded under the dialog's Form_load handler name, so a creation failure reads as
// the load's.
QStringList nursingClassNames()
{
    auto classes = createForHandler<NursingClasses>(DialogSource, QStringLiteral("Form_load"));
    return namesOf(classes->Find(), QStringLiteral("Nursing_class_name"));
}

QStringList patientStatusNames()
{
    auto statuses = createForHandler<PatientStatus>(DialogSource, QStringLiteral("Form_load"));
    return namesOf(statuses->Find(), QStringLiteral("patient_status_Name"));
}

// The creation error names the bed-validation handler under another source; the lambda fetches the
// patient of the bed in the ward without place fields, since the bed is already known.
std::optional<PatientCondition> conditionPatientByBed(const QString& wardCode, const QString& bedNo)
{
    auto assistant = createForHandler<OrdersAssistant>(QStringLiteral("转科处理"), QStringLiteral("mskBedNo_validate"));
    return lookUpTypedBed(*assistant, wardCode, bedNo, [&](const QString& bed) {
        return firstPatient(assistant->GetPatWithBed(wardCode, bed), false);
    });
}

// The id is trimmed before the lookup; the result carries bed and department, which the dialog
// uses to fill the bed box and to check the department.
std::optional<PatientCondition> conditionPatientById(const QString& patientId)
{
    auto patients =
        createForHandler<PatsInHospital>(QStringLiteral("医嘱计价审核"), QStringLiteral("TxtPatientId_Validate"));
    return firstPatient(patients->GetPatsWithID(patientId.trimmed()), true);
}

// The input code is passed as typed, not trimmed; the lower-case class name given here is only
// what the creation error shows.
Recordset doctorsByInputCode(const QString& typed)
{
    auto staff = createForHandler<StaffS>(QStringLiteral("入科处理"), QStringLiteral("TxtDoctor_Validate"),
                                          "Tarvello.staffs");
    return staff->FindOutpDoctorByInputcode(typed);
}

// Checks run in a fixed order and the first failing one is returned; an entry with no patient and
// no nursing class, for example, is refused for the patient only.
std::optional<ConditionRefusal> checkConditionEntry(const ConditionEntry& entry)
{
    // Without a patient found there is nobody to store the change for; the
    // server would only be handed an empty id.
    if (entry.patientId.trimmed().isEmpty())
        return ConditionRefusal{ConditionRefusal::Patient, QStringLiteral("请先输入床号或病人ID")};
    // An empty operation text passes, meaning no operation; a non-empty one must parse as a date.
    if (!entry.lastOperation.isEmpty() && !IsDate(entry.lastOperation))
        return ConditionRefusal{ConditionRefusal::LastOperation, QStringLiteral("请输入正确的手术时间")};
    if (entry.nursingClass.isEmpty())
        return ConditionRefusal{ConditionRefusal::NursingClass, QStringLiteral("请输入护理等级")};
    if (entry.condition.isEmpty())
        return ConditionRefusal{ConditionRefusal::Condition, QStringLiteral("请输入病情状态")};
    return std::nullopt;
}

// Trims before testing, so surrounding blanks do not turn a valid time into the zero date; any
// text that is not a date, the empty text included, is stored as the zero date.
QDateTime lastOperationToSave(const QString& text)
{
    const QString trimmed = text.trimmed();
    return IsDate(trimmed) ? CDate(trimmed) : dateZero();
}

void saveCondition(const ConditionEntry& entry, const QDateTime& changedAt)
{
    // A new rule object for each save; nothing is kept between saves.
    auto rule = createForHandler<InpAdtRule>(DialogSource, QStringLiteral("cbSave_Click"));
    rule->ModifyBedPatient(entry.patientId.trimmed(), entry.visitId, entry.nursingClass.trimmed(),
                           entry.condition.trimmed(), lastOperationToSave(entry.lastOperation),
                           entry.doctor.trimmed(), changedAt);
}

// Rebuilding from hour, minute and second drops the milliseconds, so 10:15:30.750 becomes
// 10:15:30.
QDateTime conditionChangeTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}
