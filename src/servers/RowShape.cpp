#include "servers/RowShape.h"

#include "platform/VbValue.h"

namespace RowShape {

Recordset project(Recordset raw, const QList<Column>& columns)
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(std::size_t(raw.RecordCount()));
    for (raw.MoveFirst(); !raw.Eof(); raw.MoveNext()) {
        std::vector<QVariant> row;
        row.reserve(std::size_t(columns.size()));
        for (const Column& c : columns)
            row.push_back(c.value(raw));
        rows.push_back(std::move(row));
    }
    raw.Close();
    return Recordset(names, std::move(rows));
}

ValueFn asIs(const QString& source)
{
    return [source](const Recordset& raw) { return raw[source]; };
}

ValueFn text(const QString& source)
{
    return [source](const Recordset& raw) {
        const QVariant v = raw[source];
        return v.isValid() && !v.isNull() ? QVariant(CStr(v)) : QVariant(QString());
    };
}

ValueFn integer(const QString& source)
{
    return [source](const Recordset& raw) {
        const QVariant v = raw[source];
        return v.isValid() && !v.isNull() ? QVariant(qlonglong(CLng(v))) : QVariant(qlonglong(0));
    };
}

ValueFn money(const QString& source, Currency whenNull)
{
    return [source, whenNull](const Recordset& raw) {
        const QVariant v = raw[source];
        return QVariant::fromValue(v.isValid() && !v.isNull() ? CCur(v) : whenNull);
    };
}

ValueFn dateTime(const QString& source)
{
    return [source](const Recordset& raw) {
        const QVariant v = raw[source];
        return QVariant(v.isValid() && !v.isNull() ? CDate(v) : dateZero());
    };
}

}  // namespace RowShape
