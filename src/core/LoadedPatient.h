#pragma once

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class AppError;
class OrdersAssistant;
class Recordset;

// The in-patient a window shows, as the order server's bed and id lookups
// give him. A window holds one and passes it to its server calls and money
// checks, rather than reading an id back from a box or a global. A lookup
// reads the whole record before the window shows any of it, so a failure
// never leaves a header half of one patient and half of another.
struct LoadedPatient
{
    QString patientId;
    qint16 visitId = 0;
    QString name;
    QString sex;
    QDateTime birthDate;
    QString ageText;        // GetAgeText of the birth date, made at the lookup
    QString mrNo;           // the case-record number (病案号)
    QString bedNo;
    QString wardName;
    QString deptCode;       // the patient's own department
    QString deptName;
    QString diagnosis;
    QString nursingClass;
    QString condition;
    QString doctorInCharge;
    QDateTime operatingTime;
    QDateTime admissionTime;
    Currency prepayments;
    Currency totalCharges;
    Currency validMoney;    // prepayments less charges
    // False when a figure of his account could not be read: the amounts
    // above read blank and the money he has is not known.
    bool accountRead = true;
    Currency usableMoney;
    QString chargeType;
    // As stored: the charge sheet takes Null for a settled stay.
    QVariant settledIndicator;

    bool isLoaded() const { return !patientId.isEmpty(); }
};

// The patient as a message about his records names him: "病人王建华(P0001)".
QString patientNamed(const LoadedPatient& patient);

// The patient of the first row of a bed or id lookup; nullopt when the set
// has no row. A field that cannot be read raises and nothing is returned.
std::optional<LoadedPatient> loadedPatientOf(const Recordset& rows);

// The same of the rows `lookup` reads, marked where a figure of the account
// read blank (a stored value that did not convert, told by the scope around).
std::optional<LoadedPatient> loadedPatientRead(const std::function<Recordset()>& lookup);

// The ward's label of a bed a nurse typed (bedLabelFor over the ward's
// beds, GetWardBedPat), or the typed text trimmed when no bed has a label
// the same or the same number. Failures of the server raise.
QString wardBedLabel(OrdersAssistant& assistant, const QString& wardCode, const QString& typed);

// A bed lookup of a typed bed number, as every window looks one up: the
// text as typed (trimmed) first; when that finds nobody and the text is a
// number, the ward's bed of that number as its label writes it ("3" finds
// bed "03"). find(bed) is the window's server query; its result tests
// false when it found nobody.
template <class Find>
auto lookUpTypedBed(OrdersAssistant& assistant, const QString& wardCode, const QString& typed, Find&& find)
    -> decltype(find(typed))
{
    const QString bed = typed.trimmed();
    auto found = find(bed);
    if (found || bed.isEmpty())
        return found;
    const QString label = wardBedLabel(assistant, wardCode, bed);
    return label == bed ? found : find(label);
}

// The patient in a ward's bed (GetPatWithBed, the bed as lookUpTypedBed
// takes it); nullopt for an empty bed. Failures of the server raise. A
// stored figure that does not convert reads blank, told naming the patient
// where no enclosing load tells it (see tellStoredFaults); the same for the
// id below.
std::optional<LoadedPatient> patientByBed(OrdersAssistant& assistant, const QString& wardCode,
                                          const QString& bedNo);
// The in-patient of an id (trimmed): his current stay (GetPatWithId), or,
// given a visit, that visit while it is in hospital (GetPatWithIdNew).
// nullopt when there is none. Failures of the server raise.
std::optional<LoadedPatient> patientById(OrdersAssistant& assistant, const QString& patientId,
                                         std::optional<qint16> visitId = std::nullopt);

// Beds are looked up in the workstation's ward (gSysParam.Ward_Code). A
// workstation without one can find no bed: false, after telling the nurse so
// and where the ward is set, in a box titled `title`, instead of letting a
// lookup call an occupied bed empty.
bool wardSetOrTold(const QString& title);

// A window's lookup of the patient in a bed of the current ward, or of an id,
// on the order server under a wait cursor. None found: nullopt, after
// "空床,请重新输入床号" with the normal pointer back when tellEmptyBed; a bed
// on a workstation without a ward is told so instead (wardSetOrTold).
// noServer is raised when the server cannot be created (each window words
// it its own way); other failures of the server raise as they are.
enum class PatientBy { Bed, Id };
std::optional<LoadedPatient> findWardPatient(PatientBy by, const QString& text, bool tellEmptyBed,
                                             const AppError& noServer);
