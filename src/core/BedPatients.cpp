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
        while (!rs.Eof()) {
            const QString name = rs.Fields(QStringLiteral("Name")).Text();
            if (!name.isEmpty())
                ++gBedPatientCount;
            // The entry is in the list before it is filled: a value that
            // cannot be read leaves it as far as it got.
            gBedPatients.emplace_back();
            BedPatient& p = gBedPatients.back();
            p.BedNo = rs.Fields(QStringLiteral("BedNO")).Text();
            p.Name = name;
            p.Sex = rs.Fields(QStringLiteral("sex")).Text();
            p.PatId = rs.Fields(QStringLiteral("PatID")).Text();
            p.VisitId = rs.Fields(QStringLiteral("VisitID")).Int();
            p.Unit = rs.Fields(QStringLiteral("Unit")).Text();
            p.Condition = rs.Fields(QStringLiteral("Condition")).Text();
            p.NurseClass = rs.Fields(QStringLiteral("NurseClass")).Text();
            p.AdmDate = rs.Fields(QStringLiteral("AdmDate")).Date();
            p.OperDate = rs.Fields(QStringLiteral("OperDate")).Date();
            p.DoctorInCh = rs.Fields(QStringLiteral("DoctorInCh")).Text();
            p.Diagnosis = rs.Fields(QStringLiteral("Diagnosis")).Text();
            p.Birthday = rs.Fields(QStringLiteral("birthday")).Date();
            p.AgeText = GetAgeText(p.Birthday, today);
            p.Action = rs.Fields(QStringLiteral("Action")).Text();
            p.PrePays = rs.Fields(QStringLiteral("PrePays")).Cur();
            p.TotalCharges = rs.Fields(QStringLiteral("TotalCharges")).Cur();
            p.ChargeType = rs.Fields(QStringLiteral("ChargeType")).Text();
            p.ValidMoney = rs.Fields(QStringLiteral("ValidMoney")).Cur();
            p.DeptCode = rs.Fields(QStringLiteral("deptcode")).Text();
            const Currency alert = rs.Fields(QStringLiteral("AlertLimit")).Cur();
            p.AlertLimit = alert == HospitalLimit ? gSysParam.Alert_Limit : alert;
            const Currency stop = rs.Fields(QStringLiteral("StopLimit")).Cur();
            p.StopLimit = stop == HospitalLimit ? gSysParam.Stop_Limit : stop;
            p.UsableMoney = rs.Fields(QStringLiteral("UsableMoney")).Cur();
            p.CardNo = rs.Fields(QStringLiteral("CardNo")).Text();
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
