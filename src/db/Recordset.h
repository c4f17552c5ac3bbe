#pragma once

#include "platform/AppError.h"
#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Recordset;

// One column of the current row. Values are QVariants: an invalid (default)
// QVariant is the database Null; text, integers (qlonglong), doubles,
// Currency, QDateTime and bool occur. The typed readers convert as the
// hospital's programs do and fail on Null with error 94, as reading a Null
// into a text or number does there.
class Field
{
public:
    QString Name() const;
    // The set's own value: it stays as it is while the set stands on the
    // same row and the cell is not written. Keep a copy (QVariant v =
    // …Value()) to hold it beyond.
    const QVariant& Value() const;
    // Changes the value in memory only; nothing is stored.
    void setValue(const QVariant& value);
    bool IsNull() const;

    QString Text() const;    // text form of the value; Null fails
    double Dbl() const;      // number; Null or non-numeric text fails (13)
    qint32 Lng() const;      // rounded half to even; overflow fails (6)
    qint16 Int() const;      // rounded half to even; overflow past 16 bits fails (6)
    Currency Cur() const;    // four decimals
    QDateTime Date() const;  // date-time; "YYYY-MM-DD[ HH:MM[:SS]]" text converts
    bool Bool() const;       // numbers: non-zero is true

private:
    friend class Recordset;
    Field(const Recordset* rs, int column) : rs_(rs), column_(column) {}
    const Recordset* rs_;
    int column_;
};

// Field's typed readers for a value at hand (a row read cell by cell, see
// Connection::eachRow): the same conversions and the same failures.
namespace FieldValue {
QString Text(const QVariant& v);
double Dbl(const QVariant& v);
qint32 Lng(const QVariant& v);
qint16 Int(const QVariant& v);
Currency Cur(const QVariant& v);
QDateTime Date(const QVariant& v);
bool Bool(const QVariant& v);
}  // namespace FieldValue

// The field names of a set, found by name as a set finds a field: without
// regard to case, the first of a repeated name. A connection describes a
// statement's fields once, when it prepares it, and every set and row it
// reads with that statement shares them. Copies share one description.
class FieldNames
{
public:
    FieldNames();  // no fields
    // origins: where each field's values are stored (Recordset::columnOrigin).
    explicit FieldNames(QStringList names, QStringList origins = {});
    const QStringList& names() const;
    qsizetype size() const { return names().size(); }
    // The field's position; -1 when there is none of that name.
    int indexOf(const QString& name) const;
    // Its position, a missing name failing as reading it by name does (3265).
    int require(const QString& name) const;
    QString origin(int index) const;

private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

// A row set as the outside servers return it: fully read, exact RecordCount at
// once, EOF true at once when empty, fields found by name without regard to
// case. Filter ("col = 'text'", "col like '%x%'", "" to clear) and Sort ("col"
// or "col DESC") work on the client. Copies share nothing.
class Recordset
{
public:
    Recordset();  // open and empty
    Recordset(QStringList columnNames, std::vector<std::vector<QVariant>> rows);
    Recordset(FieldNames fields, std::vector<std::vector<QVariant>> rows);
    // A copy has its own position, filter, sort and values; the rows are
    // shared until either side writes a value.
    Recordset(const Recordset& other);
    Recordset& operator=(const Recordset& other);
    // A moved-from set is open and empty.
    Recordset(Recordset&& other);
    Recordset& operator=(Recordset&& other);
    ~Recordset();

    int State() const;  // 1 while open, 0 after Close
    void Close();

    qint64 RecordCount() const;   // rows that pass the filter
    bool Eof() const;             // past the last row (true at once when empty)
    bool Bof() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    qint64 AbsolutePosition() const;  // 1-based position in the filtered rows; 0 at EOF/BOF
    void setAbsolutePosition(qint64 position);

    int FieldCount() const;
    QString FieldName(int index) const;
    bool HasField(const QString& name) const;
    // The current row's field; a name not in the set fails (3265), reading at
    // EOF or BOF fails (3021).
    Field Fields(const QString& name) const;
    Field Fields(int index) const;
    // Shorthand for Fields(name).Value().
    QVariant operator[](const QString& name) const { return Fields(name).Value(); }

    QString Filter() const;
    void setFilter(const QString& criterion);
    QString Sort() const;
    void setSort(const QString& fieldAndDirection);

    // Raw access for code that copies a whole set (grids, tests).
    const QStringList& columnNames() const;
    const FieldNames& fieldNames() const;
    qint64 rowCountUnfiltered() const;
    // The set's own row: it holds until the set changes.
    const std::vector<QVariant>& rowValues(qint64 unfilteredIndex) const;
    // The current row's values, as rowValues; at EOF or BOF fails (3021).
    const std::vector<QVariant>& currentRowValues() const;
    // The position of the field of that name (-1 when absent), for code that
    // reads many rows by position.
    int columnIndex(const QString& name) const;
    // Where a column's values are stored, "inpadm.pats_in_hospital.total_charges",
    // as the connection that read the set tells it; empty for a column made
    // by the statement, or where the connection does not tell.
    QString columnOrigin(int index) const;
    // The rows that pass the filter, in sort order, for code that turns a
    // whole set into another: handed over without a copy when this set holds
    // them alone, copied when a copy of the set shares them. The set is open
    // and empty after. Closed, it fails (3704).
    std::vector<std::vector<QVariant>> takeRows();

private:
    friend class Field;
    struct Data;
    std::shared_ptr<Data> d_;
    void detach();
    const QVariant& valueAt(int column) const;
    void setValueAt(int column, const QVariant& value);
};

// Closes the set when there is one and it is still open; handlers call it on
// every path out, so a set is never closed twice and a missing one is no
// error. The optional keeps its (closed) set.
void closeIfOpen(std::optional<Recordset>& rs);
