#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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

class Shaper;
class ShapedRow;

// A server's fixed columns, made once (a function-local static). Its
// project() shapes as project() above does, but finds the columns' sources
// in the raw fields once for each list of raw names instead of for every
// set, which for a set of a row or a few is most of the shaping.
class Shape
{
public:
    // A column as a shape is written. A list's elements are const, so the
    // shape could only copy each function, an allocation for every column at
    // a process's first use; the function is moved out of the list instead,
    // which a list written in place (the only way a shape is made) allows.
    struct Written
    {
        QString name;
        mutable ValueFn value;
    };
    explicit Shape(std::initializer_list<Written> columns);
    ~Shape();
    const QList<Column>& columns() const { return columns_; }
    Recordset project(Recordset raw) const;
    // eachRow() below with these columns, shaped by the kept shaper of the
    // statement's names: for a server that hands a small dictionary over
    // row by row on every load.
    void eachRow(Connection& connection, const QString& sql, const QVariantList& params,
                 const std::function<void(const QStringList& names)>& fields,
                 const std::function<void(ShapedRow& row)>& row) const;

private:
    std::shared_ptr<const Shaper> shaperFor(const Recordset& raw) const;
    std::shared_ptr<const Shaper> shaperFor(const QStringList& names) const;
    const QList<Column> columns_;
    // The shapers made, for the few lists of raw names met. Held in the
    // shape rather than beside it: a shape is made at a process's first use
    // of its server, where an allocation of its own cost that first call.
    struct Kept
    {
        std::mutex lock;
        std::vector<std::pair<QStringList, std::shared_ptr<const Shaper>>> made;
        // Whether every source the columns name is ASCII.
        bool asciiSources = true;

        std::shared_ptr<const Shaper> keep(const QStringList& names, std::shared_ptr<const Shaper> shaper);
    };
    mutable Kept kept_;
};

// One row of a query as project would shape it, read field by field (in the
// output's order) with Field's readers: the same values and failures, without
// the shaped row made. A value that needs no conversion comes straight from
// its cell.
class ShapedRow
{
public:
    QString Text(int field);
    // The UTF-8 bytes of which Text would make the field's text, when the
    // connection hands them at once (valid until the next row); false,
    // leaving `out` as it was, when only Text gives it.
    bool Utf8(int field, QByteArrayView& out)
    {
        const int source = sources_[field].textSource;
        return source >= 0 && cells_.utf8(source, out);
    }
    qint16 Int(int field);
    // The three number readers take a cell the connection hands at once in
    // the caller's own code (a long list reads a few hundred thousand);
    // anything else goes the general way.
    qint32 Lng(int field)
    {
        const int source = sourceOf(field, kInteger);
        if (qlonglong n = 0; source >= 0 && cells_.integer(source, n) && n >= std::numeric_limits<qint32>::min()
                             && n <= std::numeric_limits<qint32>::max())
            return qint32(n);
        return lngShaped(field);
    }
    double Dbl(int field)
    {
        const int source = sourceOf(field, kNumber);
        if (double d = 0; source >= 0 && cells_.real(source, d))
            return d;
        return dblRead(field, source);
    }
    Currency Cur(int field)
    {
        // A difference of two amounts has no source of its own: it goes the
        // general way.
        const int source = sourceOf(field, kMoney);
        if (Currency amount; source >= 0 && cells_.money(source, amount))
            return amount;
        return curRead(field);
    }
    QDateTime Date(int field);
    // For a caller that only shows a date-time (under
    // DateText::StoredDateDigits): its digits when the connection handed the
    // cell so; otherwise nullopt, with `date` as Date gives it.
    std::optional<quint64> DateOrDigits(int field, QDateTime& date);
    QVariant Value(int field);  // the shaped value itself
    // Shapes every field, failing as project fails on the row (the first
    // field in order that fails): for a caller that passes a row over.
    void check();
    // Whether a failure raised by the readers was one of shaping (project
    // would have failed on the row) rather than of the reader itself.
    bool shapingFailed() const { return failed_; }

private:
    friend class Shape;
    friend class Shaper;
    friend void eachRow(Connection&, const QString&, const QVariantList&, const QList<Column>&,
                        const std::function<void(const QStringList&)>&, const std::function<void(ShapedRow&)>&);
    ShapedRow(const Shaper& shaper, RowCells& cells, int rawFields);
    // A field's source where it is one of the conversions, found once by
    // its shaper: a reader asks it for every cell of every row.
    struct FieldSource
    {
        int source;      // -1: a function of its own, or a source missing
        int conversion;  // a Conversion
        int textSource;  // source, where Text reads it (a text or an as-is column); else -1
    };
    int sourceOf(int field, int conversion) const
    {
        const FieldSource& s = sources_[field];
        return s.conversion == conversion ? s.source : -1;
    }
    // The conversions the inline readers look for (checked against the
    // shaper's own where it keeps them).
    static constexpr int kInteger = 2, kNumber = 3, kMoney = 4;
    qint32 lngShaped(int field);
    double dblRead(int field, int source);
    Currency curRead(int field);
    QVariant shapeOne(int field);
    QVariant shaped(int field);
    const QVariant& rawValue(int field);

    const Shaper& shaper_;
    const FieldSource* sources_;
    RowCells& cells_;
    int rawFields_;
    Row raw_;  // the raw row's values, made only for a column of a function of its own
    bool failed_ = false;
};

// The rows of a query, shaped as project shapes them, handed over one at a
// time (see Connection::eachRow) instead of gathered into a recordset: for a
// caller that turns them into entries of its own. `fields` gets the output
// names (the columns' names) before the first row, `row` each row. Shaping
// failures come as project's do, only when the field (or check()) is read:
// a caller that must fail before taking any row checks each.
void eachRow(Connection& connection, const QString& sql, const QVariantList& params, const QList<Column>& columns,
             const std::function<void(const QStringList& names)>& fields,
             const std::function<void(ShapedRow& row)>& row);

// Where each of `wanted` sits among a query's field names, found as a set
// finds a field by name (without regard to case, the first of a repeated
// name); a name missing raises what reading it by name raises. For a caller
// that reads rows handed over by position.
std::vector<int> fieldPositions(const QStringList& names, std::span<const char* const> wanted);

// Where a source field sits in the raw set. A name the set lacks fails as
// reading it by name does (3265), but only when a row is read, so an empty
// set never fails.
class Source
{
public:
    Source(const Recordset& raw, const QString& name);
    const QVariant& operator()(const Row& row) const;

private:
    friend class Shaper;
    friend class ShapedRow;
    // Found among names alone, all of them (and the name) ASCII: there a
    // set's finding without regard to case is ASCII letters' case.
    Source(const QStringList& asciiNames, const QString& name);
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
// An amount less another, each as money() gives it (Null gives 0).
ValueFn moneyDifference(const QString& source, const QString& less);

}  // namespace RowShape
