#include "servers/RowShape.h"

#include "platform/StoredValues.h"
#include "platform/VbValue.h"

#include <algorithm>
#include <limits>

namespace RowShape {

namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

enum class Conversion { AsIs, Text, Integer, Number, Money, DateTime, Given };

// A value made from one source field by one of the conversions below, or by
// a caller's own (Given).
struct Sourced
{
    QString source;
    Conversion conversion = Conversion::AsIs;
    Currency whenNull;
    std::function<QVariant(const QVariant&)> given;

    // A value that does not convert, where a StoredValueFaults scope lives,
    // is noted and reads as the field would hold nothing; a caller's own
    // conversion (one that keeps Null, to tell a value not given from a 0)
    // is handed the value as stored, to read or show as it can.
    template <class Place>
    QVariant convertStored(const QVariant& v, Place&& place) const
    {
        try {
            return convert(v);
        } catch (const AppError& e) {
            noteStoredFault(e, place(), v);
            return conversion == Conversion::Given ? v : convert(QVariant());
        }
    }

    QVariant convert(const QVariant& v) const
    {
        switch (conversion) {
        case Conversion::AsIs:
            return v;
        case Conversion::Text:
            if (v.typeId() == QMetaType::QString)
                return v;
            return isNull(v) ? QVariant(QString()) : QVariant(CStr(v));
        case Conversion::Integer:
            return isNull(v) ? QVariant(qlonglong(0)) : QVariant(qlonglong(CLng(v)));
        case Conversion::Number:
            if (v.typeId() == QMetaType::Double)
                return v;
            return isNull(v) ? QVariant(0.0) : QVariant(CDbl(v));
        case Conversion::Money:
            if (v.typeId() == qMetaTypeId<Currency>())
                return v;
            return QVariant::fromValue(isNull(v) ? whenNull : CCur(v));
        case Conversion::DateTime:
            return QVariant(isNull(v) ? dateZero() : CDate(v));
        case Conversion::Given:
            break;
        }
        return given(v);
    }

    RowFn operator()(const FieldNames& raw) const
    {
        return [at = Source(raw, source), self = *this](const Row& row) {
            return self.convertStored(at(row), [&] { return at.place(); });
        };
    }
};

// An amount less another, each as money() gives it.
struct Difference
{
    Sourced minuend;
    Sourced subtrahend;

    static QVariant of(const QVariant& minuend, const QVariant& subtrahend)
    {
        return QVariant::fromValue(minuend.value<Currency>() - subtrahend.value<Currency>());
    }

    // The difference of two stored amounts; where one does not convert (or
    // the difference is out of range), noted as its place, and the
    // difference reads as none: an amount less one not read is not known.
    template <class Place, class LessPlace>
    QVariant stored(const QVariant& a, Place&& place, const QVariant& b, LessPlace&& lessPlace) const
    {
        const QVariant none = QVariant::fromValue(Currency());
        QVariant amount;
        try {
            amount = minuend.convert(a);
        } catch (const AppError& e) {
            noteStoredFault(e, place(), a);
            return none;
        }
        try {
            return of(amount, subtrahend.convert(b));
        } catch (const AppError& e) {
            noteStoredFault(e, lessPlace(), b);
            return none;
        }
    }

    RowFn operator()(const FieldNames& raw) const
    {
        return [self = *this, at = Source(raw, minuend.source), lessAt = Source(raw, subtrahend.source)](
                   const Row& row) {
            return self.stored(at(row), [&] { return at.place(); }, lessAt(row), [&] { return lessAt.place(); });
        };
    }
};

ValueFn sourced(const QString& source, Conversion conversion, Currency whenNull = Currency(),
                std::function<QVariant(const QVariant&)> given = {})
{
    return Sourced{source, conversion, whenNull, std::move(given)};
}

// Each column's function, its sources found in the raw fields.
std::vector<RowFn> rowFunctions(const FieldNames& raw, const QList<Column>& columns)
{
    std::vector<RowFn> made;
    made.reserve(size_t(columns.size()));
    for (const Column& c : columns)
        made.push_back(c.value(raw));
    return made;
}

QStringList namesOf(const QList<Column>& columns)
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return names;
}

}  // namespace

// A field made from one source by one of the conversions above reads that
// one cell, and the plain ones read it typed (see ShapedRow's readers);
// any other field is its function over the whole raw row.
struct Sourcing
{
    const Sourced* sourced = nullptr;
    std::optional<Source> at;
    // A difference reads its two cells alike.
    const Difference* difference = nullptr;
    const Sourced* less = nullptr;
    std::optional<Source> lessAt;
    RowFn general;
};

Recordset project(Recordset raw, const QList<Column>& columns)
{
    const FieldNames fields = raw.fieldNames();
    const std::vector<RowFn> made = rowFunctions(fields, columns);
    // A field made of one stored column keeps where that is stored, for a
    // reader of the shaped set to tell.
    QStringList origins;
    for (const Column& c : columns) {
        const Sourced* s = c.value.target<Sourced>();
        origins << (s ? fields.origin(fields.indexOf(s->source)) : QString());
    }
    std::vector<Row> rows = raw.takeRows();
    raw.Close();
    for (Row& row : rows) {
        Row shaped;
        shaped.reserve(made.size());
        for (const RowFn& fn : made)
            shaped.push_back(fn(row));
        row.swap(shaped);
    }
    return Recordset(FieldNames(namesOf(columns), std::move(origins)), std::move(rows));
}

Shape::Shape(std::initializer_list<Written> columns)
    : columns_([&] {
          QList<Column> list;
          for (const Written& w : columns)
              list.push_back(Column{w.name, w.value});
          return list;
      }()),
      names_(FieldNames(namesOf(columns_)))
{
}

Recordset Shape::project(Recordset raw) const { return RowShape::project(std::move(raw), columns_); }

void Shape::eachRow(Connection& connection, const QString& sql, const QVariantList& params,
                    const std::function<void(const FieldNames& names)>& fields,
                    const std::function<void(ShapedRow& row)>& row) const
{
    ShapedRow::each(connection, sql, params, columns_, names_, fields, row);
}

// ---- rows read cell by cell

ShapedRow::ShapedRow(const std::vector<Sourcing>& columns, RowCells& cells, int rawFields)
    : columns_(columns), cells_(cells), rawFields_(rawFields)
{
}

QVariant ShapedRow::shapeOne(int field)
{
    const Sourcing& column = columns_[size_t(field)];
    if (column.sourced) {
        if (column.difference)
            return column.difference->stored(
                (*column.at)(cells_), [&] { return cellPlace(*column.at); }, (*column.lessAt)(cells_),
                [&] { return cellPlace(*column.lessAt); });
        return column.sourced->convertStored((*column.at)(cells_), [&] { return cellPlace(*column.at); });
    }
    if (raw_.empty()) {
        raw_.reserve(size_t(rawFields_));
        for (int i = 0; i < rawFields_; ++i)
            raw_.push_back(cells_.value(i));
    }
    return column.general(raw_);
}

QString ShapedRow::cellPlace(const Source& at)
{
    const QString origin = at.column() >= 0 ? cells_.origin(at.column()) : QString();
    return origin.isEmpty() ? at.place() : origin;
}

QString ShapedRow::place(int field)
{
    const Sourcing& column = columns_[size_t(field)];
    return column.sourced && !column.difference ? cellPlace(*column.at) : QString();
}

int ShapedRow::plainColumn(int field, int conversion) const
{
    const Sourcing& column = columns_[size_t(field)];
    if (!column.sourced || column.less || int(column.sourced->conversion) != conversion)
        return -1;
    return column.at->column();
}

QVariant ShapedRow::shaped(int field)
{
    try {
        return shapeOne(field);
    } catch (...) {
        failed_ = true;
        check();  // the failure project meets first, in the fields' order
        throw;
    }
}

void ShapedRow::check()
{
    try {
        for (size_t i = 0; i < columns_.size(); ++i)
            shapeOne(int(i));
    } catch (...) {
        failed_ = true;
        throw;
    }
}

// A cell of the type its conversion keeps is the field's value as it is;
// any other (Null, another type, a number past the reader's range) is
// shaped as project() shapes it, with its failures.

QVariant ShapedRow::Value(int field) { return shaped(field); }

QString ShapedRow::Text(int field)
{
    const int c = plainColumn(field, int(Conversion::Text));
    if (QString text; c >= 0 && cells_.text(c, text))
        return text;
    return FieldValue::Text(shaped(field));
}

bool ShapedRow::integerCell(int field, qlonglong& n)
{
    const int c = plainColumn(field, int(Conversion::Integer));
    return c >= 0 && cells_.integer(c, n);
}

qint16 ShapedRow::Int(int field)
{
    if (qlonglong n = 0; integerCell(field, n) && n >= std::numeric_limits<qint16>::min()
                         && n <= std::numeric_limits<qint16>::max())
        return qint16(n);
    return FieldValue::Int(shaped(field));
}

qint32 ShapedRow::Lng(int field)
{
    if (qlonglong n = 0; integerCell(field, n) && n >= std::numeric_limits<qint32>::min()
                         && n <= std::numeric_limits<qint32>::max())
        return qint32(n);
    return FieldValue::Lng(shaped(field));
}

double ShapedRow::Dbl(int field)
{
    const int c = plainColumn(field, int(Conversion::Number));
    if (double d = 0; c >= 0 && cells_.real(c, d))
        return d;
    // A number read as one is itself, past the range CDbl takes too.
    const QVariant v = shaped(field);
    return v.typeId() == QMetaType::Double ? v.toDouble() : FieldValue::Dbl(v);
}

Currency ShapedRow::Cur(int field)
{
    const int c = plainColumn(field, int(Conversion::Money));
    if (Currency m; c >= 0 && cells_.money(c, m))
        return m;
    const Sourcing& column = columns_[size_t(field)];
    if (column.less && column.at->column() >= 0 && column.lessAt->column() >= 0) {
        Currency minuend, subtrahend;
        qint64 difference = 0;
        // A difference past the range is shaped, to be told where it is stored.
        if (cells_.money(column.at->column(), minuend) && cells_.money(column.lessAt->column(), subtrahend)
            && !__builtin_sub_overflow(minuend.raw(), subtrahend.raw(), &difference))
            return Currency::fromRaw(difference);
    }
    return FieldValue::Cur(shaped(field));
}
QDateTime ShapedRow::Date(int field) { return FieldValue::Date(shaped(field)); }

DateText::DateAndTime ShapedRow::DateParts(int field)
{
    const int c = plainColumn(field, int(Conversion::DateTime));
    if (DateText::DateAndTime parts; c >= 0 && cells_.dateAndTime(c, parts))
        return parts;
    const QDateTime d = Date(field);
    return {d.date(), d.time()};
}


void eachRow(Connection& connection, const QString& sql, const QVariantList& params, const QList<Column>& columns,
             const std::function<void(const FieldNames& names)>& fields,
             const std::function<void(ShapedRow& row)>& row)
{
    ShapedRow::each(connection, sql, params, columns, FieldNames(namesOf(columns)), fields, row);
}

void ShapedRow::each(Connection& connection, const QString& sql, const QVariantList& params,
                     const QList<Column>& columns, const FieldNames& names,
                     const std::function<void(const FieldNames& names)>& fields,
                     const std::function<void(ShapedRow& row)>& row)
{
    std::vector<Sourcing> made;
    int rawFields = 0;
    connection.eachRow(
        sql, params,
        [&](const FieldNames& raw) {
            made.clear();
            made.reserve(size_t(columns.size()));
            for (const Column& c : columns) {
                Sourcing& s = made.emplace_back();
                s.sourced = c.value.target<Sourced>();
                if (const Difference* d = c.value.target<Difference>()) {
                    s.difference = d;
                    s.sourced = &d->minuend;
                    s.less = &d->subtrahend;
                    s.lessAt.emplace(raw, s.less->source);
                }
                if (s.sourced)
                    s.at.emplace(raw, s.sourced->source);
                else
                    s.general = c.value(raw);
            }
            rawFields = int(raw.size());
            fields(names);
        },
        [&](RowCells& cells) {
            ShapedRow shaped(made, cells, rawFields);
            row(shaped);
        });
}

Source::Source(const FieldNames& raw, const QString& name)
{
    index_ = raw.indexOf(name);
    place_ = raw.origin(index_);
    if (place_.isEmpty())
        place_ = name;
    if (index_ >= 0)
        return;
    try {
        raw.require(name);
    } catch (const AppError& e) {
        missing_ = e;
    }
}

const QVariant& Source::operator()(const Row& row) const
{
    if (missing_)
        throw *missing_;
    return row[size_t(index_)];
}

QVariant Source::operator()(RowCells& cells) const
{
    if (missing_)
        throw *missing_;
    return cells.value(index_);
}

ValueFn fromSource(const QString& source, std::function<QVariant(const QVariant&)> convert)
{
    return sourced(source, Conversion::Given, Currency(), std::move(convert));
}

ValueFn asIs(const QString& source) { return sourced(source, Conversion::AsIs); }

ValueFn text(const QString& source) { return sourced(source, Conversion::Text); }

ValueFn integer(const QString& source) { return sourced(source, Conversion::Integer); }

ValueFn number(const QString& source) { return sourced(source, Conversion::Number); }

ValueFn money(const QString& source, Currency whenNull) { return sourced(source, Conversion::Money, whenNull); }

ValueFn numberOrNull(const QString& source)
{
    return fromSource(source, [](const QVariant& v) { return isNull(v) ? QVariant() : QVariant(CDbl(v)); });
}

ValueFn moneyOrNull(const QString& source)
{
    return fromSource(source, [](const QVariant& v) {
        if (isNull(v))
            return QVariant();
        return v.typeId() == qMetaTypeId<Currency>() ? v : QVariant::fromValue(CCur(v));
    });
}

ValueFn dateTime(const QString& source) { return sourced(source, Conversion::DateTime); }

ValueFn moneyDifference(const QString& source, const QString& less)
{
    return Difference{Sourced{source, Conversion::Money, Currency(), {}}, Sourced{less, Conversion::Money, Currency(), {}}};
}

}  // namespace RowShape
