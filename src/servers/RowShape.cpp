#include "servers/RowShape.h"

#include "platform/VbValue.h"

namespace RowShape {

namespace {

inline bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The shapes' own conversions are held as they are rather than behind a
// second std::function: a bed list converts some twenty thousand values.
template <class Convert>
ValueFn sourced(const QString& source, Convert convert)
{
    return [source, convert = std::move(convert)](const Recordset& raw) -> RowFn {
        return [at = Source(raw, source), convert](const Row& row) { return convert(at(row)); };
    };
}

}  // namespace

Recordset project(Recordset raw, const QList<Column>& columns)
{
    QStringList names;
    std::vector<RowFn> values;
    values.reserve(std::size_t(columns.size()));
    for (const Column& c : columns) {
        names << c.name;
        values.push_back(c.value(raw));
    }
    std::vector<Row> rows;
    rows.reserve(std::size_t(raw.RecordCount()));
    for (raw.MoveFirst(); !raw.Eof(); raw.MoveNext()) {
        const Row& source = raw.currentRowValues();
        Row& row = rows.emplace_back();
        row.reserve(values.size());
        for (const RowFn& value : values)
            row.push_back(value(source));
    }
    raw.Close();
    return Recordset(std::move(names), std::move(rows));
}

Source::Source(const Recordset& raw, const QString& name)
{
    index_ = raw.columnIndex(name);
    if (index_ >= 0)
        return;
    try {
        raw.Fields(name);
    } catch (const AppError& e) {
        missing_ = e;
    }
}

const QVariant& Source::operator()(const Row& row) const
{
    if (missing_)
        throw *missing_;
    return row[std::size_t(index_)];
}

ValueFn fromSource(const QString& source, std::function<QVariant(const QVariant&)> convert)
{
    return sourced(source, std::move(convert));
}

ValueFn asIs(const QString& source)
{
    return sourced(source, [](const QVariant& v) { return v; });
}

ValueFn text(const QString& source)
{
    return sourced(source, [](const QVariant& v) {
        if (v.typeId() == QMetaType::QString)
            return v;
        return isNull(v) ? QVariant(QString()) : QVariant(CStr(v));
    });
}

ValueFn integer(const QString& source)
{
    return sourced(source, [](const QVariant& v) {
        return isNull(v) ? QVariant(qlonglong(0)) : QVariant(qlonglong(CLng(v)));
    });
}

ValueFn number(const QString& source)
{
    return sourced(source, [](const QVariant& v) {
        return isNull(v) ? QVariant(0.0) : QVariant(CDbl(v));
    });
}

ValueFn money(const QString& source, Currency whenNull)
{
    return sourced(source, [whenNull](const QVariant& v) {
        if (v.typeId() == qMetaTypeId<Currency>())
            return v;
        return QVariant::fromValue(isNull(v) ? whenNull : CCur(v));
    });
}

ValueFn dateTime(const QString& source)
{
    return sourced(source, [](const QVariant& v) {
        return QVariant(isNull(v) ? dateZero() : CDate(v));
    });
}

}  // namespace RowShape
