#include "core/BedPatients.h"

#include "core/ErrorReporter.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

std::vector<BedPatient> gBedPatients;
qint32 gBedPatientCount = 0;

namespace {

// -9999 in a patient's limit stands for the hospital's own amount.
const Currency HospitalLimit = Currency(-9999);

// The lookups read a list that start-up or the menu loaded; one never loaded
// fails as reading an unsized list does.
void requireLoaded()
{
    if (gBedPatients.empty())
        throw AppError(9, programTitle(), QStringLiteral("下标越界"));
}

}  // namespace

void GetPatWithBed()
{
    guarded([&] {
        gBedPatientCount = 0;
        gBedPatients.resize(1);
        gBedPatients[0].BedNo.clear();
        gBedPatients[0].PatId.clear();

        if (Trim(gSysParam.Ward_Code).isEmpty()) {
            MsgBox(QStringLiteral("病区没有设置，请先设置病区"), vbOKOnly);
            return;
        }

        WaitCursor wait;
        auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("Global"),
                           QStringLiteral("GetPatWithBed 不能创建对象 Quillan.OrdersAssistant"));
        Recordset rs = assistant->GetWardBedPat(Trim(gSysParam.Ward_Code));
        const QDate today = ageToday();  // one date for every row's age
        gBedPatients.reserve(std::size_t(rs.RecordCount()) + 1);
        // The fields' places, found once for the set: reading by place fails
        // for a name the set lacks just as reading by name does, at the row.
        const auto place = [&rs](const char* field) { return rs.columnIndex(QString::fromLatin1(field)); };
        const int cName = place("Name");
        const int cBedNO = place("BedNO");
        const int cSex = place("sex");
        const int cPatID = place("PatID");
        const int cVisitID = place("VisitID");
        const int cUnit = place("Unit");
        const int cCondition = place("Condition");
        const int cNurseClass = place("NurseClass");
        const int cAdmDate = place("AdmDate");
        const int cOperDate = place("OperDate");
        const int cDoctorInCh = place("DoctorInCh");
        const int cDiagnosis = place("Diagnosis");
        const int cBirthday = place("birthday");
        const int cAction = place("Action");
        const int cPrePays = place("PrePays");
        const int cTotalCharges = place("TotalCharges");
        const int cChargeType = place("ChargeType");
        const int cValidMoney = place("ValidMoney");
        const int cDeptcode = place("deptcode");
        const int cAlertLimit = place("AlertLimit");
        const int cStopLimit = place("StopLimit");
        const int cUsableMoney = place("UsableMoney");
        const int cCardNo = place("CardNo");
        while (!rs.Eof()) {
            const QString name = rs.Fields(cName).Text();
            if (!name.isEmpty())
                ++gBedPatientCount;
            // The entry is in the list before it is filled: a value that
            // cannot be read leaves it as far as it got.
            gBedPatients.emplace_back();
            BedPatient& p = gBedPatients.back();
            p.BedNo = rs.Fields(cBedNO).Text();
            p.Name = name;
            p.Sex = rs.Fields(cSex).Text();
            p.PatId = rs.Fields(cPatID).Text();
            p.VisitId = rs.Fields(cVisitID).Int();
            p.Unit = rs.Fields(cUnit).Text();
            p.Condition = rs.Fields(cCondition).Text();
            p.NurseClass = rs.Fields(cNurseClass).Text();
            p.AdmDate = rs.Fields(cAdmDate).Date();
            p.OperDate = rs.Fields(cOperDate).Date();
            p.DoctorInCh = rs.Fields(cDoctorInCh).Text();
            p.Diagnosis = rs.Fields(cDiagnosis).Text();
            p.Birthday = rs.Fields(cBirthday).Date();
            p.AgeText = GetAgeText(p.Birthday, today);
            p.Action = rs.Fields(cAction).Text();
            p.PrePays = rs.Fields(cPrePays).Cur();
            p.TotalCharges = rs.Fields(cTotalCharges).Cur();
            p.ChargeType = rs.Fields(cChargeType).Text();
            p.ValidMoney = rs.Fields(cValidMoney).Cur();
            p.DeptCode = rs.Fields(cDeptcode).Text();
            const Currency alert = rs.Fields(cAlertLimit).Cur();
            p.AlertLimit = alert == HospitalLimit ? gSysParam.Alert_Limit : alert;
            const Currency stop = rs.Fields(cStopLimit).Cur();
            p.StopLimit = stop == HospitalLimit ? gSysParam.Stop_Limit : stop;
            p.UsableMoney = rs.Fields(cUsableMoney).Cur();
            p.CardNo = rs.Fields(cCardNo).Text();
            rs.MoveNext();
        }
        rs.Close();
    });
}

bool GetBedPatient(const QString& bedNo, BedPatient& patient)
{
    try {
        requireLoaded();
        // The blank entry 0 is no bed: an empty bed number finds nothing.
        if (!bedNo.isEmpty()) {
            for (const BedPatient& p : gBedPatients) {
                if (p.BedNo != bedNo)
                    continue;
                patient.BedNo = p.BedNo;
                patient.Name = p.Name;
                patient.Sex = p.Sex;
                patient.PatId = p.PatId;
                patient.VisitId = p.VisitId;
                patient.Unit = p.Unit;
                patient.Condition = p.Condition;
                patient.NurseClass = p.NurseClass;
                patient.AdmDate = p.AdmDate;
                patient.OperDate = p.OperDate;
                patient.DoctorInCh = p.DoctorInCh;
                patient.Diagnosis = p.Diagnosis;
                patient.Birthday = p.Birthday;
                patient.AgeText = p.AgeText;
                patient.Action = p.Action;
                patient.PrePays = p.PrePays;
                patient.ValidMoney = p.ValidMoney;
                patient.DeptCode = p.DeptCode;
                return true;
            }
        }
        patient.BedNo.clear();
        patient.PatId.clear();
        return false;
    } catch (...) {
        ShowError(currentError());
        return false;
    }
}

QString GetBedNoByPatient(const QString& patientId)
{
    try {
        requireLoaded();
        const QString wanted = Trim(patientId);
        if (wanted.isEmpty())
            return QString();
        for (const BedPatient& p : gBedPatients) {
            if (Trim(p.PatId) == wanted)
                return p.BedNo;
        }
        return QString();
    } catch (...) {
        ShowError(currentError());
        return QString();
    }
}

void GetPatLimits(const QString& bedNo, Currency& alertLimit, Currency& stopLimit)
{
    guarded([&] {
        requireLoaded();
        const QString wanted = Trim(bedNo);
        if (wanted.isEmpty())
            return;
        for (const BedPatient& p : gBedPatients) {
            if (Trim(p.BedNo) == wanted) {
                alertLimit = p.AlertLimit;
                stopLimit = p.StopLimit;
                return;
            }
        }
    });
}

void resetBedPatients()
{
    gBedPatients.clear();
    gBedPatientCount = 0;
}
