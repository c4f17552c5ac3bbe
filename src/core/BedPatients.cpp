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

BedList gBedPatients;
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

BedList::BedList(std::initializer_list<BedPatient> entries)
{
    for (const BedPatient& p : entries)
        push_back(p);
}

const BedPatient BedList::entry(std::size_t i) const
{
    const Values& v = values(i);
    BedPatient p;
    p.BedNo = text(i, BedNo);
    p.Name = text(i, Name);
    p.Sex = text(i, Sex);
    p.PatId = text(i, PatId);
    p.VisitId = v.VisitId;
    p.Unit = text(i, Unit);
    p.Condition = text(i, Condition);
    p.NurseClass = text(i, NurseClass);
    p.AdmDate = v.AdmDate;
    p.OperDate = v.OperDate;
    p.DoctorInCh = text(i, DoctorInCh);
    p.Diagnosis = text(i, Diagnosis);
    p.Birthday = v.Birthday;
    p.AgeText = text(i, AgeText);
    p.Action = text(i, Action);
    p.PrePays = v.PrePays;
    p.TotalCharges = v.TotalCharges;
    p.ChargeType = text(i, ChargeType);
    p.ValidMoney = v.ValidMoney;
    p.DeptCode = text(i, DeptCode);
    p.AlertLimit = v.AlertLimit;
    p.StopLimit = v.StopLimit;
    p.UsableMoney = v.UsableMoney;
    p.CardNo = text(i, CardNo);
    return p;
}

void BedList::push_back(const BedPatient& p)
{
    const std::size_t i = size();
    Values& v = appendBlank();
    setText(i, BedNo, p.BedNo);
    setText(i, Name, p.Name);
    setText(i, Sex, p.Sex);
    setText(i, PatId, p.PatId);
    v.VisitId = p.VisitId;
    setText(i, Unit, p.Unit);
    setText(i, Condition, p.Condition);
    setText(i, NurseClass, p.NurseClass);
    v.AdmDate = p.AdmDate;
    v.OperDate = p.OperDate;
    setText(i, DoctorInCh, p.DoctorInCh);
    setText(i, Diagnosis, p.Diagnosis);
    v.Birthday = p.Birthday;
    setText(i, AgeText, p.AgeText);
    setText(i, Action, p.Action);
    v.PrePays = p.PrePays;
    v.TotalCharges = p.TotalCharges;
    setText(i, ChargeType, p.ChargeType);
    v.ValidMoney = p.ValidMoney;
    setText(i, DeptCode, p.DeptCode);
    v.AlertLimit = p.AlertLimit;
    v.StopLimit = p.StopLimit;
    v.UsableMoney = p.UsableMoney;
    setText(i, CardNo, p.CardNo);
}

void BedList::clearToBlank()
{
    clear();
    appendBlank();
}

BedList::Values& BedList::appendBlank()
{
    return entries_.emplace_back().values;
}

void GetPatWithBed()
{
    // A bed's stored figure that does not convert reads blank: the ward's
    // other beds are listed all the same.
    StoredFaultsTold faults(programTitle(),
                            [] { return QStringLiteral("病区%1的在床病人").arg(gSysParam.Ward_Name); });
    guarded([&] {
        gBedPatientCount = 0;
        gBedPatients.clearToBlank();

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
                [&](const FieldNames& given) {
                    // The fields' places, found once, as reading by name
                    // finds them; reading by place fails for a name the rows
                    // lack just as reading by name does, at the row.
                    fields.emplace(given.names(), std::vector<std::vector<QVariant>>());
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
                        const auto text = [&](Place place) { return row.Text(at(place)); };
                        const QString name = text(cName);
                        if (!name.isEmpty())
                            ++gBedPatientCount;
                        // The entry is in the list before it is filled: a
                        // value that cannot be read leaves it as far as it got.
                        const std::size_t i = gBedPatients.size();
                        BedList::Values& p = gBedPatients.appendBlank();
                        const auto put = [&](Place place, BedList::Text t) { gBedPatients.setText(i, t, text(place)); };
                        put(cBedNO, BedList::BedNo);
                        gBedPatients.setText(i, BedList::Name, name);
                        put(cSex, BedList::Sex);
                        put(cPatID, BedList::PatId);
                        p.VisitId = row.Int(at(cVisitID));
                        put(cUnit, BedList::Unit);
                        put(cCondition, BedList::Condition);
                        put(cNurseClass, BedList::NurseClass);
                        p.AdmDate = row.Date(at(cAdmDate));
                        p.OperDate = row.Date(at(cOperDate));
                        put(cDoctorInCh, BedList::DoctorInCh);
                        put(cDiagnosis, BedList::Diagnosis);
                        p.Birthday = row.Date(at(cBirthday));
                        withBirthday = gBedPatients.size();
                        put(cAction, BedList::Action);
                        p.PrePays = row.Cur(at(cPrePays));
                        p.TotalCharges = row.Cur(at(cTotalCharges));
                        put(cChargeType, BedList::ChargeType);
                        p.ValidMoney = row.Cur(at(cValidMoney));
                        put(cDeptcode, BedList::DeptCode);
                        const Currency alert = row.Cur(at(cAlertLimit));
                        p.AlertLimit = alert == HospitalLimit ? gSysParam.Alert_Limit : alert;
                        const Currency stop = row.Cur(at(cStopLimit));
                        p.StopLimit = stop == HospitalLimit ? gSysParam.Stop_Limit : stop;
                        p.UsableMoney = row.Cur(at(cUsableMoney));
                        put(cCardNo, BedList::CardNo);
                    } catch (...) {
                        if (row.shapingFailed())
                            throw;
                        readFailure = std::current_exception();
                        row.check();  // the server's failure on this row comes first
                    }
                });
        } catch (...) {
            gBedPatients.clearToBlank();
            gBedPatientCount = 0;
            throw;
        }
        for (std::size_t i = 1; i < withBirthday; ++i)
            gBedPatients.setText(i, BedList::AgeText, GetAgeText(gBedPatients.values(i).Birthday, today));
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
            const BedList& list = gBedPatients;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list.view(i, BedList::BedNo) != bedNo)
                    continue;
                const BedList::Values& p = list.values(i);
                patient.BedNo = list.text(i, BedList::BedNo);
                patient.Name = list.text(i, BedList::Name);
                patient.Sex = list.text(i, BedList::Sex);
                patient.PatId = list.text(i, BedList::PatId);
                patient.VisitId = p.VisitId;
                patient.Unit = list.text(i, BedList::Unit);
                patient.Condition = list.text(i, BedList::Condition);
                patient.NurseClass = list.text(i, BedList::NurseClass);
                patient.AdmDate = p.AdmDate;
                patient.OperDate = p.OperDate;
                patient.DoctorInCh = list.text(i, BedList::DoctorInCh);
                patient.Diagnosis = list.text(i, BedList::Diagnosis);
                patient.Birthday = p.Birthday;
                patient.AgeText = list.text(i, BedList::AgeText);
                patient.Action = list.text(i, BedList::Action);
                patient.PrePays = p.PrePays;
                patient.ValidMoney = p.ValidMoney;
                patient.DeptCode = list.text(i, BedList::DeptCode);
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
        const BedList& list = gBedPatients;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (TrimView(list.view(i, BedList::PatId)) == wanted)
                return list.text(i, BedList::BedNo);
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
        const BedList& list = gBedPatients;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (TrimView(list.view(i, BedList::BedNo)) == wanted) {
                alertLimit = list.values(i).AlertLimit;
                stopLimit = list.values(i).StopLimit;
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

namespace {

// A bed number's digits without leading zeros ("0" for zeros only); empty
// when the text is not all digits.
QString bedNumber(QStringView text)
{
    if (text.isEmpty())
        return QString();
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return QString();
    qsizetype first = 0;
    while (first + 1 < text.size() && text[first] == u'0')
        ++first;
    return text.mid(first).toString();
}

}  // namespace

QString bedLabelFor(const QString& typed, const QStringList& labels)
{
    const QString wanted = typed.trimmed();
    if (wanted.isEmpty())
        return QString();
    for (const QString& label : labels)
        if (label.trimmed() == wanted)
            return label;
    const QString number = bedNumber(wanted);
    if (number.isEmpty())
        return QString();
    QString found;
    for (const QString& label : labels) {
        if (bedNumber(QStringView(label).trimmed()) != number)
            continue;
        if (!found.isNull())
            return QString();
        found = label;
    }
    return found;
}
