#include "servers/RowShape.h"

#include "db/DateText.h"
#include "platform/TextCollation.h"
#include "platform/VbValue.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <mutex>

namespace RowShape {

namespace {

inline bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

enum class Conversion { AsIs, Text, Integer, Number, Money, DateTime, Given };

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
        case Conversion::Number:
            return v.typeId() == QMetaType::Double;
        case Conversion::Money:
            return v.typeId() == qMetaTypeId<Currency>();
        case Conversion::DateTime:
            // CDate of a valid date-time is that date-time; a date the caller
            // asked for as its stored digits (DateText::StoredDateDigits)
            // stays those digits.
            return (v.typeId() == QMetaType::QDateTime
                    && static_cast<const QDateTime*>(v.constData())->isValid())
                   || v.metaType() == QMetaType::fromType<DateText::StoredDigits>();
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
        case Conversion::Number:
            if (v.typeId() == QMetaType::Double)
                return v;
            return isNull(v) ? QVariant(0.0) : QVariant(CDbl(v));
        case Conversion::Money:
            if (v.typeId() == qMetaTypeId<Currency>())
                return v;
            return QVariant::fromValue(isNull(v) ? whenNull : CCur(v));
        case Conversion::DateTime:
            if (v.metaType() == QMetaType::fromType<DateText::StoredDigits>())
                return v;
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

// An amount less another, each read as money() reads it (Null is 0).
// Shaper recognises it to read both amounts without a row of values.
struct Difference
{
    QString source;
    QString less;

    RowFn operator()(const Recordset& raw) const
    {
        return [minuend = money(source)(raw), subtrahend = money(less)(raw)](const Row& row) {
            return QVariant::fromValue(minuend(row).value<Currency>() - subtrahend(row).value<Currency>());
        };
    }
};

// While a Shaper makes its columns' row functions: the sources made for
// each field of the raw set.
thread_local std::vector<int>* tMade = nullptr;

}  // namespace

// The shaping of one query's rows: each column's source found once in the
// raw fields, then each raw row made into the output row.
class Shaper
{
public:
    Shaper(const Recordset& raw, const QList<Column>& columns) : Shaper(raw.columnNames(), &raw, columns) {}

    // Of the raw names alone, all of them and the columns' sources ASCII:
    // no set is made of the names unless a column's own function asks for
    // one. A server's first statement of the process made its shaper so,
    // and the set's index of names cost more than the rest of the shaping.
    Shaper(const QStringList& asciiNames, const QList<Column>& columns) : Shaper(asciiNames, nullptr, columns) {}
    // Rows read cell by cell point into its table of sources.
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    QStringList names;

    // Makes the output row of a raw one in `shaped` (empty), taking values
    // out of the raw row where that saves a copy. A value that needs no
    // conversion and that no other column reads is handed over rather than
    // copied: a list of a thousand rows moves some twenty thousand of them.
    void shape(Row& row, Row& shaped) const
    {
        shaped.reserve(made_.size());
        for (const Made& m : made_) {
            if (!m.sourced) {
                shaped.push_back(m.fn(row));
                continue;
            }
            const Source& at = *m.at;
            if (at.missing_)
                throw *at.missing_;
            QVariant& v = row[std::size_t(at.index_)];
            if (reads_[std::size_t(at.index_)] == 1 && m.sourced->keeps(v))
                shaped.push_back(std::move(v));
            else
                shaped.push_back(m.sourced->convert(v));
        }
    }

private:
    Shaper(const QStringList& rawNames, const Recordset* raw, const QList<Column>& columns)
    {
        std::optional<Recordset> made;
        const auto set = [&]() -> const Recordset& {
            if (raw)
                return *raw;
            if (!made)
                made.emplace(rawNames, std::vector<Row>());
            return *made;
        };
        const auto source = [&](const QString& name) { return raw ? Source(*raw, name) : Source(rawNames, name); };
        // A column is either one of the conversions above, read here, or a
        // row function of its own.
        made_.reserve(std::size_t(columns.size()));
        names.reserve(columns.size());
        reads_.assign(std::size_t(rawNames.size()), 0);
        {
            struct Binding
            {
                std::vector<int>* outer = tMade;
                ~Binding() { tMade = outer; }
            } binding;
            tMade = &reads_;
            for (const Column& c : columns) {
                names << c.name;
                Made& m = made_.emplace_back();
                m.sourced = c.value.target<Sourced>();
                if (m.sourced)
                    m.at.emplace(source(m.sourced->source));
                else
                    m.fn = c.value(set());
            }
        }
        // What a row read cell by cell asks of each field first.
        sources_.reserve(made_.size());
        for (const Made& m : made_) {
            const bool quick = m.sourced && !m.at->missing_;
            const bool readsText = quick && (m.sourced->conversion == Conversion::Text
                                             || m.sourced->conversion == Conversion::AsIs);
            sources_.push_back(ShapedRow::FieldSource{quick ? m.at->index_ : -1,
                                                      quick ? int(m.sourced->conversion) : -1,
                                                      readsText ? m.at->index_ : -1});
        }
        // A difference's amounts, for rows read cell by cell; made apart, so
        // that project still hands over the values only one column reads.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (const auto* d = columns[i].value.target<Difference>()) {
                made_[std::size_t(i)].difference.emplace(source(d->source), source(d->less));
            }
        }
    }

    friend class RowShape::ShapedRow;
    struct Made
    {
        const Sourced* sourced = nullptr;
        std::optional<Source> at;
        RowFn fn;
        std::optional<std::pair<Source, Source>> difference;
    };
    std::vector<Made> made_;
    // Of made_, field by field; held in the shaper itself for a server's
    // usual count of columns, as a shaper made at a first call pays for
    // every allocation of its own.
    QVarLengthArray<ShapedRow::FieldSource, 16> sources_;
    // The sources made for each field of the raw set: a field that one
    // source alone reads can be handed to its column instead of copied.
    std::vector<int> reads_;
};

namespace {

Recordset shapeRows(Recordset& raw, const Shaper& shaper)
{
    if (raw.packed()) {
        // Read rows made one at a time: the shaped ones are kept as bytes
        // too.
        RowPacker packer(size_t(shaper.names.size()));
        Row shaped;
        raw.takeEachRow([&](Row& row) {
            shaper.shape(row, shaped);
            for (const QVariant& v : shaped)
                packer.value(v);
            packer.endRow();
            shaped.clear();
        });
        raw.Close();
        return Recordset::ofPacked(shaper.names, packer.finish());
    }
    std::vector<Row> rows = raw.takeRows();
    raw.Close();
    // Each row is built beside the one read and takes its place; the read
    // row's buffer serves the next.
    Row shaped;
    for (Row& row : rows) {
        shaper.shape(row, shaped);
        row.swap(shaped);
        shaped.clear();
    }
    return Recordset(shaper.names, std::move(rows));
}

}  // namespace

Recordset project(Recordset raw, const QList<Column>& columns)
{
    const Shaper shaper(raw, columns);
    return shapeRows(raw, shaper);
}

// The shapers made of a Shape, by the raw names they were made for: a
// server's statement gives the same names every time (mostly the very same
// list). A shaper never changes once made, so threads share it; the lock
// guards only the list.
std::shared_ptr<const Shaper> Shape::Kept::keep(const QStringList& names, std::shared_ptr<const Shaper> shaper)
{
    const std::lock_guard<std::mutex> hold(lock);
    // A statement's names vary only with a changed schema; a few are kept.
    if (made.size() >= 4)
        made.erase(made.begin());
    made.emplace_back(names, shaper);
    return shaper;
}

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

namespace {

QList<Column> movedOut(std::initializer_list<Shape::Written> written)
{
    QList<Column> columns;
    columns.reserve(qsizetype(written.size()));
    for (const Shape::Written& w : written)
        columns.push_back(Column{w.name, std::move(w.value)});
    return columns;
}

}  // namespace

Shape::Shape(std::initializer_list<Written> columns) : columns_(movedOut(columns))
{
    for (const Column& c : columns_) {
        if (const auto* s = c.value.target<Sourced>())
            kept_.asciiSources = kept_.asciiSources && isAscii(s->source);
        else if (const auto* d = c.value.target<Difference>())
            kept_.asciiSources = kept_.asciiSources && isAscii(d->source) && isAscii(d->less);
    }
}

Shape::~Shape() = default;

std::shared_ptr<const Shaper> Shape::shaperFor(const Recordset& raw) const
{
    const QStringList& names = raw.columnNames();
    {
        const std::lock_guard<std::mutex> hold(kept_.lock);
        for (const auto& [madeFor, shaper] : kept_.made)
            if (madeFor == names)
                return shaper;
    }
    return kept_.keep(names, std::make_shared<const Shaper>(raw, columns_));
}

std::shared_ptr<const Shaper> Shape::shaperFor(const QStringList& names) const
{
    {
        const std::lock_guard<std::mutex> hold(kept_.lock);
        for (const auto& [madeFor, shaper] : kept_.made)
            if (madeFor == names)
                return shaper;
    }
    const bool ascii = kept_.asciiSources && std::all_of(names.cbegin(), names.cend(), isAscii);
    if (!ascii)
        return shaperFor(Recordset(names, {}));
    return kept_.keep(names, std::make_shared<const Shaper>(names, columns_));
}

Recordset Shape::project(Recordset raw) const
{
    const std::shared_ptr<const Shaper> shaper = shaperFor(raw);
    return shapeRows(raw, *shaper);
}

// ---- rows read cell by cell

ShapedRow::ShapedRow(const Shaper& shaper, RowCells& cells, int rawFields)
    : shaper_(shaper), sources_(shaper.sources_.data()), cells_(cells), rawFields_(rawFields)
{
}

const QVariant& ShapedRow::rawValue(int field)
{
    if (raw_.empty()) {
        raw_.reserve(std::size_t(rawFields_));
        for (int i = 0; i < rawFields_; ++i)
            raw_.push_back(cells_.value(i));
    }
    return raw_[std::size_t(field)];
}

QVariant ShapedRow::shapeOne(int field)
{
    const Shaper::Made& m = shaper_.made_[std::size_t(field)];
    if (!m.sourced) {
        if (raw_.empty() && rawFields_ > 0)
            rawValue(0);
        return m.fn(raw_);
    }
    const Source& at = *m.at;
    if (at.missing_)
        throw *at.missing_;
    return m.sourced->convert(cells_.value(at.index_));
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
        for (std::size_t i = 0; i < shaper_.made_.size(); ++i)
            shapeOne(int(i));
    } catch (...) {
        failed_ = true;
        throw;
    }
}

QVariant ShapedRow::Value(int field) { return shaped(field); }

QString ShapedRow::Text(int field)
{
    QString text;
    const int source = sources_[field].textSource;
    if (source >= 0 && cells_.text(source, text))
        return text;
    return FieldValue::Text(shaped(field));
}

QDateTime ShapedRow::Date(int field)
{
    QDateTime date;
    const int source = sourceOf(field, int(Conversion::DateTime));
    if (source >= 0 && cells_.dateTime(source, date) && date.isValid())
        return date;
    return FieldValue::Date(shaped(field));
}

double ShapedRow::dblRead(int field, int source)
{
    if (source >= 0) {
        const QVariant v = cells_.value(source);
        if (v.typeId() == QMetaType::Double)
            return *static_cast<const double*>(v.constData());
    }
    return FieldValue::Dbl(shaped(field));
}

std::optional<quint64> ShapedRow::DateOrDigits(int field, QDateTime& date)
{
    const int source = sourceOf(field, int(Conversion::DateTime));
    // Where the connection may hand the stored digits, the cell's value is
    // read first: it is the digits or the date-time at once.
    if (source >= 0 && DateText::StoredDateDigits::wanted()) {
        if (quint64 digits = 0; cells_.storedDigits(source, digits))
            return digits;
        const QVariant v = cells_.value(source);
        if (v.metaType() == QMetaType::fromType<DateText::StoredDigits>())
            return static_cast<const DateText::StoredDigits*>(v.constData())->digits;
        if (v.typeId() == QMetaType::QDateTime && static_cast<const QDateTime*>(v.constData())->isValid()) {
            date = *static_cast<const QDateTime*>(v.constData());
            return std::nullopt;
        }
    } else if (source >= 0 && cells_.dateTime(source, date) && date.isValid()) {
        return std::nullopt;
    }
    if (source >= 0) {
        const QVariant v = cells_.value(source);
        if (v.metaType() == QMetaType::fromType<DateText::StoredDigits>())
            return static_cast<const DateText::StoredDigits*>(v.constData())->digits;
    }
    date = FieldValue::Date(shaped(field));
    return std::nullopt;
}

qint16 ShapedRow::Int(int field)
{
    qlonglong n = 0;
    const int source = sourceOf(field, int(Conversion::Integer));
    if (source >= 0 && cells_.integer(source, n) && n >= std::numeric_limits<qint32>::min()
        && n <= std::numeric_limits<qint32>::max())
        return FieldValue::Int(QVariant(n));
    return FieldValue::Int(shaped(field));
}

qint32 ShapedRow::lngShaped(int field)
{
    static_assert(kInteger == int(Conversion::Integer) && kNumber == int(Conversion::Number)
                  && kMoney == int(Conversion::Money));
    return FieldValue::Lng(shaped(field));
}

Currency ShapedRow::curRead(int field)
{
    const Shaper::Made& m = shaper_.made_[std::size_t(field)];
    if (m.difference) {
        // Both amounts at hand: the difference as the column makes it.
        const auto& [source, less] = *m.difference;
        // An amount as money() reads it, when that needs no conversion.
        const auto amountOf = [this](const Source& at, Currency& out) {
            if (at.missing_)
                return false;
            if (cells_.money(at.index_, out))
                return true;
            out = Currency();
            return isNull(cells_.value(at.index_));
        };
        Currency a, b;
        if (amountOf(source, a) && amountOf(less, b)) {
            try {
                return a - b;
            } catch (...) {
                // It fails as the column fails, found in its turn.
            }
        }
    }
    return FieldValue::Cur(shaped(field));
}

void eachRow(Connection& connection, const QString& sql, const QVariantList& params, const QList<Column>& columns,
             const std::function<void(const QStringList& names)>& fields,
             const std::function<void(ShapedRow& row)>& row)
{
    std::optional<Recordset> raw;  // the raw fields, without rows, for the sources to find
    std::optional<Shaper> shaper;
    connection.eachRow(
        sql, params,
        [&](const QStringList& names) {
            raw.emplace(names, std::vector<Row>());
            shaper.emplace(*raw, columns);
            fields(shaper->names);
        },
        [&](RowCells& cells) {
            ShapedRow shaped(*shaper, cells, int(raw->columnNames().size()));
            row(shaped);
        });
}

void Shape::eachRow(Connection& connection, const QString& sql, const QVariantList& params,
                    const std::function<void(const QStringList& names)>& fields,
                    const std::function<void(ShapedRow& row)>& row) const
{
    // The functions handed on hold one reference each, few enough bytes to
    // be kept inside the std::function rather than in memory of their own.
    struct Reading
    {
        const Shape& shape;
        const std::function<void(const QStringList& names)>& fields;
        const std::function<void(ShapedRow& row)>& row;
        std::shared_ptr<const Shaper> shaper = {};
        int rawFields = 0;
    } r{*this, fields, row};
    connection.eachRow(
        sql, params,
        [&r](const QStringList& names) {
            r.shaper = r.shape.shaperFor(names);
            r.rawFields = int(names.size());
            r.fields(r.shaper->names);
        },
        [&r](RowCells& cells) {
            ShapedRow shaped(*r.shaper, cells, r.rawFields);
            r.row(shaped);
        });
}

namespace {

bool asciiOnly(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether a field name is the name a set's index folds to `folded`: ASCII
// names compare letter by letter, without the folded copy the index makes.
bool foldsTo(const QString& name, const QString& folded)
{
    if (!asciiOnly(name))
        return caseFolded(name) == folded;
    if (name.size() != folded.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if ((c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) != folded[i].unicode())
            return false;
    }
    return true;
}

} // namespace

std::vector<int> fieldPositions(const QStringList& names, std::span<const char* const> wanted)
{
    // Looked up as a set's index does (the first name alike once
    // case-folded), without making a set and its index for the lookup.
    std::vector<int> positions;
    positions.reserve(wanted.size());
    for (const char* name : wanted) {
        const QString asked = QString::fromLatin1(name);
        const QString folded = caseFolded(asked);
        int at = -1;
        for (qsizetype i = 0; i < names.size() && at < 0; ++i)
            if (foldsTo(names[i], folded))
                at = int(i);
        if (at < 0)
            Recordset().Fields(asked);  // raises the missing field's error
        positions.push_back(at);
    }
    return positions;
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

Source::Source(const QStringList& asciiNames, const QString& name)
{
    // The first of the names alike, as a set finds a repeated name.
    for (qsizetype i = 0; i < asciiNames.size(); ++i) {
        if (sameIgnoringCase(asciiNames[i], name)) {
            index_ = int(i);
            if (tMade && std::size_t(index_) < tMade->size())
                ++(*tMade)[std::size_t(index_)];
            return;
        }
    }
    // What reading a field the set lacks raises, whatever its fields.
    try {
        Recordset().Fields(name);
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

ValueFn number(const QString& source) { return sourced(source, Conversion::Number); }

ValueFn money(const QString& source, Currency whenNull) { return sourced(source, Conversion::Money, whenNull); }

ValueFn dateTime(const QString& source) { return sourced(source, Conversion::DateTime); }

ValueFn moneyDifference(const QString& source, const QString& less) { return Difference{source, less}; }

}  // namespace RowShape
