#include "servers/RowShape.h"

#include "platform/VbValue.h"

namespace RowShape {

namespace {

inline bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

enum class Conversion { AsIs, Text, Integer, Money, DateTime, Given };

// A value made from one source field by one of the conversions below, or by
// a caller's own (Given). project recognises these among its columns and
// reads their fields itself; anywhere else they work as any ValueFn does.
struct Sourced
{
    QString source;
    Conversion conversion = Conversion::AsIs;
    Currency whenNull;
    std::function<QVariant(const QVariant&)> given;

    // Whether the conversion gives the value as it is.
    bool keeps(const QVariant& v) const
    {
        switch (conversion) {
        case Conversion::AsIs:
            return true;
        case Conversion::Text:
            return v.typeId() == QMetaType::QString;
        case Conversion::Integer:
            // CLng of a whole number within its range is that number.
            if (v.typeId() != QMetaType::LongLong)
                return false;
            {
                const qlonglong n = *static_cast<const qlonglong*>(v.constData());
                return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
            }
        case Conversion::Money:
            return v.typeId() == qMetaTypeId<Currency>();
        case Conversion::DateTime:
            // CDate of a valid date-time is that date-time.
            return v.typeId() == QMetaType::QDateTime
                   && static_cast<const QDateTime*>(v.constData())->isValid();
        case Conversion::Given:
            break;
        }
        return false;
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

    RowFn operator()(const Recordset& raw) const
    {
        return [at = Source(raw, source), self = *this](const Row& row) { return self.convert(at(row)); };
    }
};

ValueFn sourced(const QString& source, Conversion conversion, Currency whenNull = Currency(),
                std::function<QVariant(const QVariant&)> given = {})
{
    return Sourced{source, conversion, whenNull, std::move(given)};
}

// While project makes its columns' row functions: the sources made for each
// field of the raw set. A field that one source alone reads can be handed
// to its column instead of copied.
thread_local std::vector<int>* tMade = nullptr;

}  // namespace

Recordset project(Recordset raw, const QList<Column>& columns)
{
    // A column is either one of the conversions above, read here, or a row
    // function of its own.
    struct Made
    {
        const Sourced* sourced = nullptr;
        std::optional<Source> at;
        RowFn fn;
    };
    QStringList names;
    std::vector<Made> made;
    made.reserve(std::size_t(columns.size()));
    std::vector<int> reads(std::size_t(raw.columnNames().size()), 0);
    {
        struct Binding
        {
            std::vector<int>* outer = tMade;
            ~Binding() { tMade = outer; }
        } binding;
        tMade = &reads;
        for (const Column& c : columns) {
            names << c.name;
            Made& m = made.emplace_back();
            m.sourced = c.value.target<Sourced>();
            if (m.sourced)
                m.at.emplace(raw, m.sourced->source);
            else
                m.fn = c.value(raw);
        }
    }
    std::vector<Row> rows = raw.takeRows();
    raw.Close();
    // Each row is built beside the one read and takes its place; the read
    // row's buffer serves the next. A value that needs no conversion and
    // that no other column reads is handed over rather than copied: a bed
    // list moves some twenty thousand of them.
    Row shaped;
    for (Row& row : rows) {
        shaped.reserve(made.size());
        for (const Made& m : made) {
            if (!m.sourced) {
                shaped.push_back(m.fn(row));
                continue;
            }
            const Source& at = *m.at;
            if (at.missing_)
                throw *at.missing_;
            QVariant& v = row[std::size_t(at.index_)];
            if (reads[std::size_t(at.index_)] == 1 && m.sourced->keeps(v))
                shaped.push_back(std::move(v));
            else
                shaped.push_back(m.sourced->convert(v));
        }
        row.swap(shaped);
        shaped.clear();
    }
    return Recordset(std::move(names), std::move(rows));
}

Source::Source(const Recordset& raw, const QString& name)
{
    index_ = raw.columnIndex(name);
    if (index_ >= 0) {
        if (tMade && std::size_t(index_) < tMade->size())
            ++(*tMade)[std::size_t(index_)];
        return;
    }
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
    return sourced(source, Conversion::Given, Currency(), std::move(convert));
}

ValueFn asIs(const QString& source) { return sourced(source, Conversion::AsIs); }

ValueFn text(const QString& source) { return sourced(source, Conversion::Text); }

ValueFn integer(const QString& source) { return sourced(source, Conversion::Integer); }

ValueFn number(const QString& source)
{
    return fromSource(source, [](const QVariant& v) { return isNull(v) ? QVariant(0.0) : QVariant(CDbl(v)); });
}

ValueFn money(const QString& source, Currency whenNull) { return sourced(source, Conversion::Money, whenNull); }

ValueFn dateTime(const QString& source) { return sourced(source, Conversion::DateTime); }

}  // namespace RowShape
