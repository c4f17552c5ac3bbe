#pragma once

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <vector>

// One bed of the current ward and the patient in it (an empty bed has an
// empty Name and PatId).
struct BedPatient {
    QString BedNo;
    QString Name;
    QString Sex;
    QString PatId;
    qint16 VisitId = 0;
    QString Unit;
    QString Condition;
    QString NurseClass;
    QDateTime AdmDate;
    QDateTime OperDate;
    QString DoctorInCh;
    QString Diagnosis;
    QDateTime Birthday;
    QString AgeText;
    QString Action;
    Currency PrePays;
    Currency TotalCharges;
    QString ChargeType;
    Currency ValidMoney;
    QString DeptCode;
    Currency AlertLimit;  // the hospital's warning amount unless the patient has his own
    Currency StopLimit;   // the hospital's minimum amount likewise
    Currency UsableMoney;
    QString CardNo;
};

// The current ward's beds: entry 0 is always a blank entry (empty BedNo and
// PatId), entries 1.. the beds in the order the order server lists them,
// empty beds included. Empty until the first load.
extern std::vector<BedPatient> gBedPatients;
// The loaded entries that hold a patient (a non-empty Name).
extern qint32 gBedPatientCount;

// Reloads gBedPatients for gSysParam.Ward_Code. A ward that is not set is
// told to the user and leaves only the blank entry; a failure is reported
// and keeps the entries loaded before it.
void GetPatWithBed();

// The entry of a bed number, compared exactly (letter case and blanks count).
// Found: the record's patient fields are copied (TotalCharges, ChargeType,
// the limits, UsableMoney and CardNo are left as they were) and the answer
// is True. Not found, or an empty bed number: the record's BedNo and PatId
// are emptied and the answer is False.
bool GetBedPatient(const QString& bedNo, BedPatient& patient);

// The bed of a patient id (both sides trimmed); empty text when none holds
// it or the id is empty.
QString GetBedNoByPatient(const QString& patientId);

// The warning and minimum amounts of a bed (both sides trimmed); unchanged
// when no bed is found or the bed number is empty.
void GetPatLimits(const QString& bedNo, Currency& alertLimit, Currency& stopLimit);

// Empties the list (tests).
void resetBedPatients();
