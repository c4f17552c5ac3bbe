#pragma once

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>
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

// The entries of a ward's beds: an entry keeps its texts and its other
// values apart, so that a lookup can look at a text without the whole
// record made.
class BedList
{
public:
    // An entry's texts.
    enum Text : unsigned char {
        BedNo, Name, Sex, PatId, Unit, Condition, NurseClass, DoctorInCh, Diagnosis, AgeText, Action,
        ChargeType, DeptCode, CardNo, Texts
    };
    // The rest of an entry, as BedPatient holds it.
    struct Values {
        QDateTime AdmDate;
        QDateTime OperDate;
        QDateTime Birthday;
        Currency PrePays;
        Currency TotalCharges;
        Currency ValidMoney;
        Currency AlertLimit;
        Currency StopLimit;
        Currency UsableMoney;
        qint16 VisitId = 0;
    };

    BedList() = default;
    BedList(std::initializer_list<BedPatient> entries);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Entry i whole (const: changing it would not change the list).
    const BedPatient entry(std::size_t i) const;
    // A text of entry i, or as a view for a caller that only looks at it
    // (valid while the list is not changed). A text the entry was given
    // null is null.
    QString text(std::size_t i, Text t) const { return entries_[i].texts[t]; }
    QStringView view(std::size_t i, Text t) const { return entries_[i].texts[t]; }
    const Values& values(std::size_t i) const { return entries_[i].values; }

    void push_back(const BedPatient& entry);
    // Empties the list (a list never loaded).
    void clear() { entries_.clear(); }

    // For the loading: only the blank entry 0 left; a new last entry,
    // every text null and every value unset, filled field by field after.
    void clearToBlank();
    Values& appendBlank();
    void setText(std::size_t i, Text t, QString text) { entries_[i].texts[t] = std::move(text); }

private:
    struct Entry {
        std::array<QString, Texts> texts;
        Values values;
    };
    std::vector<Entry> entries_;
};

// The current ward's beds: entry 0 is always a blank entry (empty BedNo and
// PatId), entries 1.. the beds in the order the order server lists them,
// empty beds included. Empty until the first load.
extern BedList gBedPatients;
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

// The label, among a ward's bed labels, of the bed a nurse typed (trimmed):
// a label the same as the text; else, the text being a number, the one
// label that is the same number with leading zeros written or left out
// ("3" is bed "03", "03" bed "3"). Empty when none is, or more than one.
QString bedLabelFor(const QString& typed, const QStringList& labels);

// Empties the list (tests).
void resetBedPatients();
