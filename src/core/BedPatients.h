#pragma once

#include "platform/Currency.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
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

// The entries of a ward's beds. A ward's thousand beds are read at every
// start, and a nurse looks at a few: an entry keeps its values as they are,
// and its texts in one block of the list's own, each where the entry says;
// a text that repeats in its column (a sex, a unit, a doctor, an age) is kept
// once. A text is made when a caller asks for it.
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
    BedList(const BedList&) = delete;
    BedList& operator=(const BedList&) = delete;
    ~BedList();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Entry i whole, its texts made (const: changing it would not change
    // the list).
    const BedPatient entry(std::size_t i) const;
    // A text of entry i, made, or as a view for a caller that only looks at
    // it (valid while the list is not changed). A text the entry was given
    // null is null.
    QString text(std::size_t i, Text t) const;
    QStringView view(std::size_t i, Text t) const;
    const Values& values(std::size_t i) const { return entries_[i].values; }

    void push_back(const BedPatient& entry);
    // Empties the list (a list never loaded).
    void clear();

    // For the loading: only the blank entry 0 left, the room of the entries
    // and texts before kept; a new last entry, every text null and every
    // value unset, filled field by field after.
    void clearToBlank();
    Values& appendBlank();
    void setText(std::size_t i, Text t, QStringView text);
    // A text kept in the block before the entry that takes it is there (a
    // row's cells are read in their order): its place, then given to the
    // entry. From UTF-8 bytes: nullopt, with nothing kept, for bytes the
    // list does not decode itself (see decodeBmpUtf8).
    using Place = quint32;
    Place keep(Text t, QStringView text);
    std::optional<Place> keepUtf8(Text t, QByteArrayView bytes);
    QStringView placed(Place place) const;
    void take(std::size_t i, Text t, Place place) { entries_[i].texts[t] = place; }

private:
    // Each text sits in the block as its length (one character, or 0xFFFF
    // and two more), then its characters; an entry holds where. A null text
    // has no place.
    static constexpr Place NullText = 0xFFFFFFFF;
    struct Entry {
        std::array<Place, Texts> texts;
        Values values;
    };
    char16_t* room(std::size_t most);
    Place kept(std::size_t size, Text t);
    void rehash(std::size_t size);

    std::vector<Entry> entries_;
    char16_t* block_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    // The texts that repeat, by a hash of their characters: where each sits
    // in the block (0 for none; places are kept one higher).
    std::vector<quint32> shared_;
    std::size_t sharedCount_ = 0;
    // The last few cells' bytes of each repeating column and where their
    // text sits: a column's handful of values (a sex, a unit) is mostly
    // found so, without its bytes decoded and hashed again.
    struct Recent {
        Place place = NullText;
        quint8 size = 0;
        char bytes[23] = {};
    };
    static constexpr std::size_t RecentCount = 8;
    std::array<std::array<Recent, RecentCount>, Texts> recent_{};
    std::array<quint8, Texts> nextRecent_{};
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

// Empties the list (tests).
void resetBedPatients();
