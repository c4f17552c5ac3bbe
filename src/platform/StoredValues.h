#pragma once

#include "platform/AppError.h"
#include "platform/Currency.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// A stored value a reader could not take as the type it reads: a number past
// the type's range, a text that is no number or date where one is kept.
struct StoredValueFault
{
    QString where;   // "inpadm.pats_in_hospital.total_charges", or the field's name where the store names no column
    QString stored;  // the value as stored
    QString reason;  // the conversion's own words: "溢出", "类型不匹配"
    qint32 number = 0;  // and its error number, for the log
};

// While one lives (a window's load of a patient's or a template's records),
// a reader that meets a stored value it cannot convert notes it here and
// reads the field blank, so the rest of the record and of the list loads and
// the records can still be corrected or reversed. Without one the failure
// raises as before, with where the value is stored in its description.
// Scopes nest: an inner one hands what it noted to the enclosing one as it
// ends, so a load is told once, however many readers it runs.
class StoredValueFaults
{
public:
    StoredValueFaults();
    ~StoredValueFaults();
    StoredValueFaults(const StoredValueFaults&) = delete;
    StoredValueFaults& operator=(const StoredValueFaults&) = delete;

    // Each field once, in the order met.
    const QList<StoredValueFault>& faults() const { return faults_; }
    bool empty() const { return faults_.isEmpty(); }
    // Whether an enclosing scope will tell what this one noted.
    bool enclosed() const { return outer_ != nullptr; }

    // The one text that tells the faults of `whose` records ("病人王建华(P0001)");
    // empty when none was met.
    QString message(const QString& whose) const;

    // Notes a fault in the innermost scope; false when none lives.
    static bool note(const StoredValueFault& fault);
    // How many faults were noted so far (each, also one of a field noted
    // before): a reader that tells which of a record's fields read blank
    // compares it before and after the field.
    static quint64 notedCount();

private:
    StoredValueFaults* outer_ = nullptr;
    QList<StoredValueFault> faults_;
};

// Whether an error is one a conversion of a stored value raises: a type
// mismatch (13) or an overflow (6).
bool isConversionFailure(const AppError& error);

// The stored value as the message shows it.
QString storedValueText(const QVariant& stored);
// "（inpadm.pats_in_hospital.total_charges：“1.8E+15”）": where a failure's value is stored.
QString storedValuePlace(const QString& where, const QVariant& stored);

// What readStored below does with a failure: returns when it was noted,
// else raises (a conversion failure naming where the value is stored).
void noteStoredFault(const AppError& error, const QString& where, const QVariant& stored);

// "899999999999000 × 2": a stored line's worth as a failure shows it.
QString storedWorthText(Currency price, double quantity);
QString storedWorthText(Currency price, Currency quantity);

// What a stored line is worth, its stored price times its stored quantity;
// a worth past what the program's money holds reads as none (not 0: a sum
// that leaves it out must not pass for the whole), noted as a failure of the
// price stored where `where()` says, holding "price × quantity", or raised
// so without a scope. `where` is asked only on a failure.
template <class Where>
std::optional<Currency> storedWorth(Where&& where, Currency price, double quantity)
{
    try {
        return price * quantity;
    } catch (const AppError& e) {
        noteStoredFault(e, where(), storedWorthText(price, quantity));
        return std::nullopt;
    }
}
// The same for a running sum: `sum` plus `worth`, or none where the sum would
// leave the money's range (noted as `where()` holding the worth added).
template <class Where>
std::optional<Currency> storedSum(Where&& where, Currency sum, Currency worth)
{
    try {
        return sum + worth;
    } catch (const AppError& e) {
        noteStoredFault(e, where(), worth.toString());
        return std::nullopt;
    }
}

// The value read by `read`; a conversion failure of the value `stored` at
// `where` is noted (see StoredValueFaults) and `blank` read instead, or,
// without a scope, raised again naming where the value is stored.
template <class T, class Read>
T readStored(const QString& where, const QVariant& stored, T blank, Read&& read)
{
    try {
        return read();
    } catch (const AppError& e) {
        noteStoredFault(e, where, stored);
        return blank;
    }
}
