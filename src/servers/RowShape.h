#pragma once

#include "db/Recordset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// Turns the rows a server's own query read into the recordset its callers
// read: the output fields in a fixed order under the callers' names, values
// typed as the callers convert them, and no Null where a caller would fail on
// one. Keeping this in C++ rather than in coalesce() expressions keeps the
// column types (money stays Currency, dates stay date-times) on every engine.
namespace RowShape {

// Produces one output value from the raw recordset positioned on a row.
using ValueFn = std::function<QVariant(const Recordset& raw)>;

struct Column
{
    QString name;
    ValueFn value;
};

Recordset project(Recordset raw, const QList<Column>& columns);

// The raw field as it is (Null kept: the callers that read it accept Null).
ValueFn asIs(const QString& source);
// Text; Null gives "".
ValueFn text(const QString& source);
// Whole number; Null gives 0.
ValueFn integer(const QString& source);
// Currency; Null gives the fallback.
ValueFn money(const QString& source, Currency whenNull = Currency());
// Date-time; Null gives the date zero 1899-12-30.
ValueFn dateTime(const QString& source);

}  // namespace RowShape
