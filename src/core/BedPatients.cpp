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
        while (!rs.Eof()) {
            if (!rs.Fields("Name").Text().isEmpty())
                ++gBedPatientCount;
            // The entry is in the list before it is filled: a value that
            // cannot be read leaves it as far as it got.
            gBedPatients.emplace_back();
            BedPatient& p = gBedPatients.back();
            p.BedNo = rs.Fields("BedNO").Text();
            p.Name = rs.Fields("Name").Text();
            p.Sex = rs.Fields("sex").Text();
            p.PatId = rs.Fields("PatID").Text();
            p.VisitId = rs.Fields("VisitID").Int();
            p.Unit = rs.Fields("Unit").Text();
            p.Condition = rs.Fields("Condition").Text();
            p.NurseClass = rs.Fields("NurseClass").Text();
            p.AdmDate = rs.Fields("AdmDate").Date();
            p.OperDate = rs.Fields("OperDate").Date();
            p.DoctorInCh = rs.Fields("DoctorInCh").Text();
            p.Diagnosis = rs.Fields("Diagnosis").Text();
            p.Birthday = rs.Fields("birthday").Date();
            p.AgeText = GetAgeText(p.Birthday);
            p.Action = rs.Fields("Action").Text();
            p.PrePays = rs.Fields("PrePays").Cur();
            p.TotalCharges = rs.Fields("TotalCharges").Cur();
            p.ChargeType = rs.Fields("ChargeType").Text();
            p.ValidMoney = rs.Fields("ValidMoney").Cur();
            p.DeptCode = rs.Fields("deptcode").Text();
            const Currency alert = rs.Fields("AlertLimit").Cur();
            p.AlertLimit = alert == HospitalLimit ? gSysParam.Alert_Limit : alert;
            const Currency stop = rs.Fields("StopLimit").Cur();
            p.StopLimit = stop == HospitalLimit ? gSysParam.Stop_Limit : stop;
            p.UsableMoney = rs.Fields("UsableMoney").Cur();
            p.CardNo = rs.Fields("CardNo").Text();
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
