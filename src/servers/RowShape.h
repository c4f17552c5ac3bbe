#pragma once

#include "db/Recordset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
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
// Finds the source fields in the raw set once, before the first row, and
// gives the function that reads them from each row by position.
using ValueFn = std::function<RowFn(const Recordset& raw)>;

struct Column
{
    QString name;
    ValueFn value;
};

Recordset project(Recordset raw, const QList<Column>& columns);

// Where a source field sits in the raw set. A name the set lacks fails as
// reading it by name does (3265), but only when a row is read, so an empty
// set never fails.
class Source
{
public:
    Source(const Recordset& raw, const QString& name);
    const QVariant& operator()(const Row& row) const;

private:
    friend Recordset project(Recordset raw, const QList<Column>& columns);
    int index_ = -1;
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
// Date-time; Null gives the date zero 1899-12-30.
ValueFn dateTime(const QString& source);

}  // namespace RowShape
