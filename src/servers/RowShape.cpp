#include "servers/RowShape.h"

#include "platform/VbValue.h"

namespace RowShape {

namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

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
        Row row;
        row.reserve(values.size());
        for (const RowFn& value : values)
            row.push_back(value(source));
        rows.push_back(std::move(row));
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
    return [source, convert = std::move(convert)](const Recordset& raw) -> RowFn {
        return [at = Source(raw, source), convert](const Row& row) { return convert(at(row)); };
    };
}

ValueFn asIs(const QString& source)
{
    return fromSource(source, [](const QVariant& v) { return v; });
}

ValueFn text(const QString& source)
{
    return fromSource(source, [](const QVariant& v) {
        if (v.typeId() == QMetaType::QString)
            return v;
        return isNull(v) ? QVariant(QString()) : QVariant(CStr(v));
    });
}

ValueFn integer(const QString& source)
{
    return fromSource(source, [](const QVariant& v) {
        return isNull(v) ? QVariant(qlonglong(0)) : QVariant(qlonglong(CLng(v)));
    });
}

ValueFn money(const QString& source, Currency whenNull)
{
    return fromSource(source, [whenNull](const QVariant& v) {
        if (v.typeId() == qMetaTypeId<Currency>())
            return v;
        return QVariant::fromValue(isNull(v) ? whenNull : CCur(v));
    });
}

ValueFn dateTime(const QString& source)
{
    return fromSource(source, [](const QVariant& v) {
        return QVariant(isNull(v) ? dateZero() : CDate(v));
    });
}

}  // namespace RowShape
