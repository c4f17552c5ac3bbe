#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

// Turns the rows a server's own query read into the recordset its callers
// read: the output fields in a fixed order under the callers' names, values
// typed as the callers convert them, and no Null where a caller would fail on
// one. Keeping this in C++ rather than in coalesce() expressions keeps the
// column types (money stays Currency, dates stay date-times) on every engine.
namespace RowShape {

using Row = std::vector<QVariant>;
// Produces one output value from one raw row.
using RowFn = std::function<QVariant(const Row& row)>;
// Finds the source fields among the raw set's fields once, before the first
// row, and gives the function that reads them from each row by position.
using ValueFn = std::function<RowFn(const FieldNames& raw)>;

struct Column
{
    QString name;
    ValueFn value;
};

Recordset project(Recordset raw, const QList<Column>& columns);

class ShapedRow;
class Source;
// How eachRow reads one output field (RowShape.cpp).
struct Sourcing;

// A server's fixed columns, made once (a function-local static).
class Shape
{
public:
    // A column as a shape is written.
    struct Written
    {
        QString name;
        ValueFn value;
    };
    explicit Shape(std::initializer_list<Written> columns);
    const QList<Column>& columns() const { return columns_; }
    // The output fields' names, in order.
    const FieldNames& names() const { return names_; }
    // project() and eachRow() below with these columns.
    Recordset project(Recordset raw) const;
    void eachRow(Connection& connection, const QString& sql, const QVariantList& params,
                 const std::function<void(const FieldNames& names)>& fields,
                 const std::function<void(ShapedRow& row)>& row) const;

private:
    const QList<Column> columns_;
    const FieldNames names_;
};

// One row of a query as project would shape it, read field by field (in the
// output's order) with Field's readers: the same values and failures.
class ShapedRow
{
public:
    QString Text(int field);
    qint16 Int(int field);
    qint32 Lng(int field);
    double Dbl(int field);
    Currency Cur(int field);
    QDateTime Date(int field);
    // Date's date and time, for a caller that only shows them.
    DateText::DateAndTime DateParts(int field);
    QVariant Value(int field);  // the shaped value itself
    // Where a field made of one stored column is stored, as a failure to
    // convert it names it (the column's origin, else its source's name);
    // empty for a field made otherwise.
    QString place(int field);
    // Shapes every field, failing as project fails on the row (the first
    // field in order that fails): for a caller that passes a row over.
    void check();
    // Whether a failure raised by the readers was one of shaping (project
    // would have failed on the row) rather than of the reader itself.
    bool shapingFailed() const { return failed_; }

private:
    friend void eachRow(Connection&, const QString&, const QVariantList&, const QList<Column>&,
                        const std::function<void(const FieldNames&)>&, const std::function<void(ShapedRow&)>&);
    friend class Shape;
    // eachRow, the output fields named by `names`.
    static void each(Connection& connection, const QString& sql, const QVariantList& params,
                     const QList<Column>& columns, const FieldNames& names,
                     const std::function<void(const FieldNames& names)>& fields,
                     const std::function<void(ShapedRow& row)>& row);
    ShapedRow(const std::vector<Sourcing>& columns, RowCells& cells, int rawFields);
    QVariant shapeOne(int field);
    QVariant shaped(int field);
    // The raw column a field made by `conversion` from one source reads; -1
    // for a field made otherwise (or from a source the query lacks).
    int plainColumn(int field, int conversion) const;
    bool integerCell(int field, qlonglong& n);
    QString cellPlace(const Source& at);

    const std::vector<Sourcing>& columns_;
    RowCells& cells_;
    int rawFields_;
    Row raw_;  // the raw row's values, read at the first field asked for
    bool failed_ = false;
};

// The rows of a query, shaped as project shapes them, handed over one at a
// time (see Connection::eachRow) instead of gathered into a recordset: for a
// caller that turns them into entries of its own. `fields` gets the output
// names (the columns' names) before the first row, `row` each row. Shaping
// failures come as project's do, only when the field (or check()) is read:
// a caller that must fail before taking any row checks each.
void eachRow(Connection& connection, const QString& sql, const QVariantList& params, const QList<Column>& columns,
             const std::function<void(const FieldNames& names)>& fields,
             const std::function<void(ShapedRow& row)>& row);

// Where a source field sits in the raw set. A name the set lacks fails as
// reading it by name does (3265), but only when a row is read, so an empty
// set never fails.
class Source
{
public:
    Source(const FieldNames& raw, const QString& name);
    const QVariant& operator()(const Row& row) const;
    // The field in a row read cell by cell.
    QVariant operator()(RowCells& cells) const;
    // Its position; -1 when the set lacks it.
    int column() const { return missing_ ? -1 : index_; }
    // Where its values are stored, for a value that does not convert: the
    // set's column origin, else the source's name.
    const QString& place() const { return place_; }

private:
    int index_ = -1;
    QString place_;
    std::optional<AppError> missing_;
};

// A value made from one source field, Null or not, by convert.
ValueFn fromSource(const QString& source, std::function<QVariant(const QVariant&)> convert);

// The raw field as it is (Null kept: the callers that read it accept Null).
ValueFn asIs(const QString& source);
// Text; Null gives "".
ValueFn text(const QString& source);
// Whole number; Null gives 0.
ValueFn integer(const QString& source);
// Number (double); Null gives 0.
ValueFn number(const QString& source);
// Currency; Null gives the fallback.
ValueFn money(const QString& source, Currency whenNull = Currency());
// A number as number() and money() give it, Null kept: for the callers that
// must tell a value not given from a 0.
ValueFn numberOrNull(const QString& source);
ValueFn moneyOrNull(const QString& source);
// Date-time; Null gives the date zero 1899-12-30.
ValueFn dateTime(const QString& source);
// An amount less another, each as money() gives it (Null gives 0).
ValueFn moneyDifference(const QString& source, const QString& less);

}  // namespace RowShape
