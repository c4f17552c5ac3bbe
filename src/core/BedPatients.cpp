#include "core/BedPatients.h"

#include "core/ErrorReporter.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

#include <exception>
#include <optional>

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
        // Room for a large hospital's beds at once: memory is touched only by
        // the entries written into it, where growing as the rows come would
        // touch about twice the list's size, fresh memory on a first load,
        // and move every entry at each step. A larger ward still grows.
        gBedPatients.reserve(4096);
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
        const QDate today = ageToday();  // one date for every row's age
        // The rows come one at a time, each made into its entry straight from
        // its cells, without the set in between; what a failure leaves is
        // what it left with the whole set in hand before the first entry was
        // made. A failure of the server (on any row, the shaping of a value
        // included) leaves no entry; one in reading a row leaves the entries
        // before it, and the one it stopped in as far as it got.
        std::optional<Recordset> fields;
        enum Place {
            cName, cBedNO, cSex, cPatID, cVisitID, cUnit, cCondition, cNurseClass, cAdmDate, cOperDate,
            cDoctorInCh, cDiagnosis, cBirthday, cAction, cPrePays, cTotalCharges, cChargeType, cValidMoney,
            cDeptcode, cAlertLimit, cStopLimit, cUsableMoney, cCardNo, Places
        };
        static const char* const names[Places] = {
            "Name", "BedNO", "sex", "PatID", "VisitID", "Unit", "Condition", "NurseClass",
            "AdmDate", "OperDate", "DoctorInCh", "Diagnosis", "birthday", "Action", "PrePays",
            "TotalCharges", "ChargeType", "ValidMoney", "deptcode", "AlertLimit", "StopLimit",
            "UsableMoney", "CardNo"};
        int places[Places] = {};
        std::exception_ptr readFailure;
        // The entries before this one have their birthday read. Their age
        // texts are made after the last row: an age that has something to
        // tell the user tells it only when the whole set could be read.
        std::size_t withBirthday = gBedPatients.size();
        try {
            assistant->GetWardBedPat(
                Trim(gSysParam.Ward_Code),
                [&](const QStringList& given) {
                    // The fields' places, found once, as reading by name
                    // finds them; reading by place fails for a name the rows
                    // lack just as reading by name does, at the row.
                    fields.emplace(given, std::vector<std::vector<QVariant>>());
                    for (int i = 0; i < Places; ++i)
                        places[i] = fields->columnIndex(QString::fromLatin1(names[i]));
                },
                [&](RowShape::ShapedRow& row) {
                    if (readFailure) {
                        row.check();  // the server's failure on a later row comes first
                        return;
                    }
                    try {
                        const auto at = [&](Place place) {
                            if (places[place] < 0)
                                fields->Fields(places[place]);  // fails as a name not in the set does
                            return places[place];
                        };
                        QString name = row.Text(at(cName));
                        if (!name.isEmpty())
                            ++gBedPatientCount;
                        // The entry is in the list before it is filled: a
                        // value that cannot be read leaves it as far as it got.
                        gBedPatients.emplace_back();
                        BedPatient& p = gBedPatients.back();
                        p.BedNo = row.Text(at(cBedNO));
                        p.Name = std::move(name);
                        p.Sex = row.Text(at(cSex));
                        p.PatId = row.Text(at(cPatID));
                        p.VisitId = row.Int(at(cVisitID));
                        p.Unit = row.Text(at(cUnit));
                        p.Condition = row.Text(at(cCondition));
                        p.NurseClass = row.Text(at(cNurseClass));
                        p.AdmDate = row.Date(at(cAdmDate));
                        p.OperDate = row.Date(at(cOperDate));
                        p.DoctorInCh = row.Text(at(cDoctorInCh));
                        p.Diagnosis = row.Text(at(cDiagnosis));
                        p.Birthday = row.Date(at(cBirthday));
                        withBirthday = gBedPatients.size();
                        p.Action = row.Text(at(cAction));
                        p.PrePays = row.Cur(at(cPrePays));
                        p.TotalCharges = row.Cur(at(cTotalCharges));
                        p.ChargeType = row.Text(at(cChargeType));
                        p.ValidMoney = row.Cur(at(cValidMoney));
                        p.DeptCode = row.Text(at(cDeptcode));
                        const Currency alert = row.Cur(at(cAlertLimit));
                        p.AlertLimit = alert == HospitalLimit ? gSysParam.Alert_Limit : alert;
                        const Currency stop = row.Cur(at(cStopLimit));
                        p.StopLimit = stop == HospitalLimit ? gSysParam.Stop_Limit : stop;
                        p.UsableMoney = row.Cur(at(cUsableMoney));
                        p.CardNo = row.Text(at(cCardNo));
                    } catch (...) {
                        if (row.shapingFailed())
                            throw;
                        readFailure = std::current_exception();
                        row.check();  // the server's failure on this row comes first
                    }
                });
        } catch (...) {
            gBedPatients.resize(1);
            gBedPatientCount = 0;
            throw;
        }
        for (std::size_t i = 1; i < withBirthday; ++i)
            gBedPatients[i].AgeText = GetAgeText(gBedPatients[i].Birthday, today);
        if (readFailure)
            std::rethrow_exception(readFailure);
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
