/*
 * Keeps a read row set in memory and moves a cursor over it. FieldNames turns a field name into a
 * column position, trying the exact spelling first and then the case-folded form. Recordset::Data
 * holds the rows behind a shared_ptr, plus a view: the row numbers in sort order that pass the
 * single filter criterion, rebuilt by rebuildView whenever Filter or Sort is set. The cursor pos
 * indexes that view, not the rows. A copied set gets its own Data but shares the rows until
 * setValueAt calls detach. Field and FieldValue read the current row's cells and convert them,
 * failing on Null.
 */
#include "db/Recordset.h"

#include "db/DateText.h"
#include "db/HisText.h"
#include "db/SqlTokens.h"
#include "platform/VbValue.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The error number raiseBadArgument throws for a bad position, bad filter or sort text, or an
// out-of-range unfiltered row index.
constexpr qint32 kBadArgument = 3001;

QString source() { return QStringLiteral("Recordset"); }

[[noreturn]] void raiseItemNotFound()
{
    throw AppError(ErrNo::ItemNotFound, source(),
                   QStringLiteral("在对应所需名称或序数的集合中，未找到项目。"));
}

[[noreturn]] void raiseNoCurrentRecord()
{
    throw AppError(ErrNo::NoCurrentRecord, source(),
                   QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，"
                                  "所需的操作要求一个当前的记录。"));
}

[[noreturn]] void raiseClosed()
{
    throw AppError(ErrNo::ObjectClosed, source(), QStringLiteral("对象关闭时，不允许操作。"));
}

[[noreturn]] void raiseBadArgument()
{
    throw AppError(kBadArgument, source(),
                   QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"));
}

[[noreturn]] void raiseNull()
{
    throw AppError(ErrNo::InvalidUseOfNull, programTitle(), QStringLiteral("无效使用 Null"));
}

// Integer, floating, bool and Currency values count as numbers, so any two of them compare by
// numberOf's double.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return v.typeId() == qMetaTypeId<Currency>();
    }
}

bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// Bool maps true to -1 and false to 0, so true sorts below false: true against 0 gives -1 < 0, a
// result of -1.
double numberOf(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    return v.toDouble();
}

// A QDate becomes the start of its day, so a date equals a date-time only when the time is
// midnight.
QDateTime dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

// Uses only operator<, so two doubles where either is NaN give 0, as if equal.
template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Both values not Null. Numbers by value, dates by time, texts as the
// database compares them; a text against a number or date is read as one when
// it can be, else both are compared as texts.
int compareValues(const QVariant& a, const QVariant& b)
{
    if (isNumber(a) && isNumber(b))
        return threeWay(numberOf(a), numberOf(b));
    if (isDate(a) && isDate(b))
        return threeWay(dateOf(a), dateOf(b));
    // A number meets a text only when IsNumeric accepts the text: 5 against "12" compares 5 with
    // 12.0 and gives -1, where as texts "5" would come after "12".
    if (isNumber(a) && b.typeId() == QMetaType::QString && IsNumeric(b))
        return threeWay(numberOf(a), CDbl(b));
    if (isNumber(b) && a.typeId() == QMetaType::QString && IsNumeric(a))
        return threeWay(CDbl(a), numberOf(b));
    // If DateText::parse rejects the text, the comparison falls through to the text comparison at
    // the end.
    if (isDate(a) && b.typeId() == QMetaType::QString) {
        if (auto d = DateText::parse(b.toString()))
            return threeWay(dateOf(a), *d);
    }
    if (isDate(b) && a.typeId() == QMetaType::QString) {
        if (auto d = DateText::parse(a.toString()))
            return threeWay(*d, dateOf(b));
    }
    // Texts against texts, and any pair not handled above (a bool against a date, a text that
    // reads as neither), compare as their CStr forms.
    return HisText::compare(CStr(a), CStr(b));
}

enum class FilterOp { Eq, Ne, Lt, Gt, Le, Ge, Like };

// One filter condition, built only by setFilter: a column that exists, an operator, and a QString
// (from a quoted token) or a double (from a number).
struct Criterion
{
    int column = -1;
    FilterOp op = FilterOp::Eq;
    QVariant value;
};

struct SortKey
{
    int column;
    bool descending;
};

} // namespace

// A name's field: the first whose name is the same without regard to case,
// by the name as spelled and by its case-folded form. Windows read every
// field of every row by name.
struct FieldNames::Data
{
    QStringList names;
    QStringList origins;
    QHash<QString, int> spelled;
    QHash<QString, int> folded;
};

FieldNames::FieldNames()
{
    // Sets are made empty all the time: they share one description of no fields.
    static const std::shared_ptr<const Data> none = std::make_shared<const Data>();
    d_ = none;
}

FieldNames::FieldNames(QStringList names, QStringList origins)
{
    auto d = std::make_shared<Data>();
    d->names = std::move(names);
    d->origins = std::move(origins);
    d->spelled.reserve(d->names.size());
    d->folded.reserve(d->names.size());
    // Each spelling maps to the first column sharing its folded form, not to its own column. Names
    // "ID" and "id" give folded "id"→0, spelled "ID"→0 and "id"→0, so both names find column 0.
    for (int c = 0; c < int(d->names.size()); ++c) {
        const QString& name = d->names[c];
        const QString folded = name.toCaseFolded();
        auto first = d->folded.constFind(folded);
        if (first == d->folded.constEnd())
            first = d->folded.insert(folded, c);
        if (!d->spelled.contains(name))
            d->spelled.insert(name, *first);
    }
    d_ = std::move(d);
}

const QStringList& FieldNames::names() const { return d_->names; }

// The exact-spelling hash answers most lookups without case-folding the name. Only a miss folds it
// and tries the second hash.
int FieldNames::indexOf(const QString& name) const
{
    if (const auto spelled = d_->spelled.constFind(name); spelled != d_->spelled.constEnd())
        return *spelled;
    return d_->folded.value(name.toCaseFolded(), -1);
}

int FieldNames::require(const QString& name) const
{
    const int at = indexOf(name);
    if (at < 0)
        raiseItemNotFound();
    return at;
}

// QStringList::value gives an empty text for an index past the origins, including when the set was
// made without any.
QString FieldNames::origin(int index) const { return d_->origins.value(index); }

struct Recordset::Data
{
    using Rows = std::vector<std::vector<QVariant>>;

    // One static list for all empty sets. Its own reference keeps use_count above one, so detach
    // and takeRows never write to it in place.
    static std::shared_ptr<Rows> noRows()
    {
        static const std::shared_ptr<Rows> none = std::make_shared<Rows>();
        return none;
    }

    bool open = true;
    qint64 pos = 0;  // into the view; -1 is BOF, the view's size is EOF
    FieldNames fields;
    // An empty set shares one list of no rows: sets are made empty and
    // left empty (a moved-from set) all the time, and any write makes the
    // set's own list first.
    std::shared_ptr<Rows> rows = noRows();
    QString filter;
    QString sort;
    std::optional<Criterion> criterion;
    std::vector<SortKey> sortKeys;
    std::vector<qint64> view;  // row numbers in sort order that pass the filter

    qint64 rowCount() const { return qint64(rows->size()); }

    const std::vector<QVariant>& rowAt(qint64 r) const { return (*rows)[size_t(r)]; }

    // The current row, or nullptr at EOF or BOF.
    const std::vector<QVariant>* current() const
    {
        if (pos < 0 || pos >= qint64(view.size()))
            return nullptr;
        return &rowAt(view[size_t(pos)]);
    }

    int find(const QString& name) const { return fields.indexOf(name); }

    // A Null or invalid cell never passes, even under <>. Like matches the cell's CStr form
    // against the criterion's text with HisText::like.
    bool passes(const QVariant& v) const
    {
        if (!criterion)
            return true;
        if (!v.isValid() || v.isNull())
            return false;
        if (criterion->op == FilterOp::Like)
            return HisText::like(CStr(v), criterion->value.toString());
        const int c = compareValues(v, criterion->value);
        switch (criterion->op) {
        case FilterOp::Eq: return c == 0;
        case FilterOp::Ne: return c != 0;
        case FilterOp::Lt: return c < 0;
        case FilterOp::Gt: return c > 0;
        case FilterOp::Le: return c <= 0;
        case FilterOp::Ge: return c >= 0;
        case FilterOp::Like: break;
        }
        return false;
    }

    // The view starts as every row in order. stable_sort keeps equal rows in their read order. A
    // Null comes before any value ascending and after any value descending, since descending
    // returns c > 0. The filter then runs over the sorted order. pos goes back to 0, so each sort
    // or filter change puts the cursor on the first row, or at EOF when nothing passes.
    void rebuildView()
    {
        const size_t count = size_t(rowCount());
        auto cellAt = [&](qint64 r, int column) -> const QVariant& { return (*rows)[size_t(r)][size_t(column)]; };
        std::vector<qint64> order(count);
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = qint64(i);
        if (!sortKeys.empty()) {
            std::stable_sort(order.begin(), order.end(), [&](qint64 x, qint64 y) {
                for (const SortKey& key : sortKeys) {
                    const QVariant& a = cellAt(x, key.column);
                    const QVariant& b = cellAt(y, key.column);
                    const bool nullA = !a.isValid() || a.isNull();
                    const bool nullB = !b.isValid() || b.isNull();
                    int c = 0;
                    if (nullA || nullB)
                        c = nullA == nullB ? 0 : (nullA ? -1 : 1);
                    else
                        c = compareValues(a, b);
                    if (c != 0)
                        return key.descending ? c > 0 : c < 0;
                }
                return false;
            });
        }
        view.clear();
        view.reserve(order.size());
        for (qint64 r : order)
            if (!criterion || passes(cellAt(r, criterion->column)))
                view.push_back(r);
        pos = 0;
    }
};

Recordset::Recordset() { d_ = std::make_shared<Data>(); }

// The field names come without origins, so columnOrigin is empty for every column of such a set.
Recordset::Recordset(QStringList columnNames, std::vector<std::vector<QVariant>> rows)
    : Recordset(FieldNames(std::move(columnNames)), std::move(rows))
{
}

Recordset::Recordset(FieldNames fields, std::vector<std::vector<QVariant>> rows)
{
    d_ = std::make_shared<Data>();
    d_->fields = std::move(fields);
    const size_t width = size_t(d_->fields.size());
    // Short rows are padded with invalid QVariants (Null) and long rows cut to the field count, so
    // any column index below width is valid on every row.
    for (auto& row : rows)
        row.resize(width);
    d_->rows = std::make_shared<Data::Rows>(std::move(rows));
    d_->rebuildView();
}

// Copying Data copies the shared_ptr to the rows, so only the cursor, filter, sort and view are
// the copy's own.
Recordset::Recordset(const Recordset& other) { d_ = std::make_shared<Data>(*other.d_); }

Recordset& Recordset::operator=(const Recordset& other)
{
    if (this != &other)
        d_ = std::make_shared<Data>(*other.d_);
    return *this;
}

// The source gets a fresh Data: open, no fields, and the shared empty row list.
Recordset::Recordset(Recordset&& other)
{
    d_ = std::move(other.d_);
    other.d_ = std::make_shared<Data>();
}

Recordset& Recordset::operator=(Recordset&& other)
{
    if (this != &other) {
        d_ = std::move(other.d_);
        other.d_ = std::make_shared<Data>();
    }
    return *this;
}

Recordset::~Recordset() = default;

// Copies the rows only when another set's Data, or the shared empty list, also holds them.
// Otherwise it writes in place.
void Recordset::detach()
{
    if (d_->rows.use_count() > 1)
        d_->rows = std::make_shared<Data::Rows>(*d_->rows);
}

int Recordset::State() const { return d_->open ? 1 : 0; }

void Recordset::Close()
{
    // Closing twice is harmless: callers close on every path, also after a
    // failure that may have closed it already.
    d_->open = false;
}

// Every public reader and mover starting with this fails with raiseClosed once Close has run.
// do/while makes the macro one statement.
#define NV_REQUIRE_OPEN() \
    do {                  \
        if (!d_->open)    \
            raiseClosed(); \
    } while (false)

qint64 Recordset::RecordCount() const
{
    NV_REQUIRE_OPEN();
    return qint64(d_->view.size());
}

bool Recordset::Eof() const
{
    NV_REQUIRE_OPEN();
    // An empty view leaves pos at 0, which already equals the size, so EOF is true at once.
    return d_->pos >= qint64(d_->view.size());
}

bool Recordset::Bof() const
{
    NV_REQUIRE_OPEN();
    return d_->pos < 0 || d_->view.empty();
}

void Recordset::MoveFirst()
{
    NV_REQUIRE_OPEN();
    d_->pos = 0;
}

void Recordset::MoveLast()
{
    NV_REQUIRE_OPEN();
    // On an empty view pos stays 0, which is also EOF.
    d_->pos = d_->view.empty() ? 0 : qint64(d_->view.size()) - 1;
}

void Recordset::MoveNext()
{
    NV_REQUIRE_OPEN();
    // From the last row this steps to the view's size (EOF). A further call fails.
    if (d_->pos >= qint64(d_->view.size()))
        raiseNoCurrentRecord();
    ++d_->pos;
}

void Recordset::MovePrevious()
{
    NV_REQUIRE_OPEN();
    // From row 0 this steps to -1 (BOF). From EOF on a non-empty view it lands on the last row.
    if (d_->pos < 0 || d_->view.empty())
        raiseNoCurrentRecord();
    --d_->pos;
}

// Position is 1-based: pos 0 reports 1, and BOF or EOF report 0.
qint64 Recordset::AbsolutePosition() const
{
    NV_REQUIRE_OPEN();
    if (d_->pos < 0 || d_->pos >= qint64(d_->view.size()))
        return 0;
    return d_->pos + 1;
}

void Recordset::setAbsolutePosition(qint64 position)
{
    NV_REQUIRE_OPEN();
    if (position < 1 || position > qint64(d_->view.size()))
        raiseBadArgument();
    d_->pos = position - 1;
}

int Recordset::FieldCount() const
{
    NV_REQUIRE_OPEN();
    return int(d_->fields.size());
}

QString Recordset::FieldName(int index) const
{
    NV_REQUIRE_OPEN();
    if (index < 0 || index >= d_->fields.size())
        raiseItemNotFound();
    return d_->fields.names()[index];
}

bool Recordset::HasField(const QString& name) const
{
    NV_REQUIRE_OPEN();
    return d_->find(name) >= 0;
}

Field Recordset::Fields(const QString& name) const
{
    NV_REQUIRE_OPEN();
    const int c = d_->find(name);
    if (c < 0)
        raiseItemNotFound();
    return Field(this, c);
}

Field Recordset::Fields(int index) const
{
    NV_REQUIRE_OPEN();
    if (index < 0 || index >= d_->fields.size())
        raiseItemNotFound();
    return Field(this, index);
}

QString Recordset::Filter() const
{
    NV_REQUIRE_OPEN();
    return d_->filter;
}

// Accepts exactly name op 'text', name op number, or name op - number; like takes only a quoted
// text. "qty >= -2" gives the tokens qty, >=, - and 2, so Ge with -2.0. Any failure throws before
// the old criterion is replaced. Blank text clears the filter.
void Recordset::setFilter(const QString& text)
{
    NV_REQUIRE_OPEN();
    using SqlTokens::TokenKind;
    std::optional<Criterion> criterion;
    if (!text.trimmed().isEmpty()) {
        QList<SqlTokens::Token> t;
        for (const auto& tok : SqlTokens::tokenise(text))
            if (tok.significant())
                t.append(tok);
        // column op value, with an optional sign before a number.
        if (t.size() < 3 || !t[0].isName())
            raiseBadArgument();
        Criterion c;
        c.column = d_->find(t[0].name());
        if (c.column < 0)
            raiseItemNotFound();
        static const QHash<QString, FilterOp> ops = {
            {QStringLiteral("="), FilterOp::Eq},  {QStringLiteral("<>"), FilterOp::Ne},
            {QStringLiteral("<"), FilterOp::Lt},  {QStringLiteral(">"), FilterOp::Gt},
            {QStringLiteral("<="), FilterOp::Le}, {QStringLiteral(">="), FilterOp::Ge}};
        if (t[1].is(u"like"))
            c.op = FilterOp::Like;
        else if (t[1].kind == TokenKind::Operator && ops.contains(t[1].text))
            c.op = ops.value(t[1].text);
        else
            raiseBadArgument();
        if (t.size() == 3 && t[2].kind == TokenKind::String) {
            c.value = SqlTokens::unquote(t[2]);
        } else if (c.op != FilterOp::Like && t.size() == 3 && t[2].kind == TokenKind::Number) {
            c.value = CDbl(t[2].text);
        } else if (c.op != FilterOp::Like && t.size() == 4 && t[2].isOp(u"-")
                   && t[3].kind == TokenKind::Number) {
            c.value = -CDbl(t[3].text);
        } else {
            raiseBadArgument();
        }
        criterion = c;
    }
    d_->criterion = criterion;
    // Only a text that made a criterion is kept; blank text is stored as empty.
    d_->filter = criterion ? text : QString();
    d_->rebuildView();
}

QString Recordset::Sort() const
{
    NV_REQUIRE_OPEN();
    return d_->sort;
}

// Parts are split on commas, with empty parts skipped. Each part is a name, optionally in
// brackets, and an optional ASC or DESC in any case. "[Name] desc, id" gives Name descending, then
// id ascending. Empty text leaves no keys, so the view returns to read order.
void Recordset::setSort(const QString& text)
{
    NV_REQUIRE_OPEN();
    std::vector<SortKey> keys;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(u' ');
        if (words.isEmpty() || words[0].isEmpty() || words.size() > 2)
            raiseBadArgument();
        QString name = words[0];
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        SortKey key{d_->find(name), false};
        if (key.column < 0)
            raiseItemNotFound();
        if (words.size() == 2) {
            if (words[1].compare(u"desc", Qt::CaseInsensitive) == 0)
                key.descending = true;
            else if (words[1].compare(u"asc", Qt::CaseInsensitive) != 0)
                raiseBadArgument();
        }
        keys.push_back(key);
    }
    d_->sortKeys = std::move(keys);
    d_->sort = text;
    d_->rebuildView();
}

const QStringList& Recordset::columnNames() const { return d_->fields.names(); }

const FieldNames& Recordset::fieldNames() const { return d_->fields; }

qint64 Recordset::rowCountUnfiltered() const { return d_->rowCount(); }

// Indexes the rows as read, ignoring filter and sort. It does not check that the set is open.
const std::vector<QVariant>& Recordset::rowValues(qint64 unfilteredIndex) const
{
    if (unfilteredIndex < 0 || unfilteredIndex >= d_->rowCount())
        raiseBadArgument();
    return d_->rowAt(unfilteredIndex);
}

int Recordset::columnIndex(const QString& name) const { return d_->find(name); }

QString Recordset::columnOrigin(int index) const { return d_->fields.origin(index); }

std::vector<std::vector<QVariant>> Recordset::takeRows()
{
    NV_REQUIRE_OPEN();
    Data::Rows& rows = *d_->rows;
    const bool alone = d_->rows.use_count() == 1;
    const std::vector<qint64>& view = d_->view;
    // whole means the view is every row in read order: no row was filtered out and sorting moved
    // none.
    bool whole = view.size() == rows.size();
    for (size_t i = 0; whole && i < view.size(); ++i)
        whole = view[i] == qint64(i);
    Data::Rows out;
    // A set holding its rows alone hands the vector over, or moves each row in view order. Shared
    // rows are copied so the other set keeps them.
    if (alone && whole) {
        out = std::move(rows);
    } else {
        out.reserve(view.size());
        for (qint64 r : view) {
            if (alone)
                out.push_back(std::move(rows[size_t(r)]));
            else
                out.push_back(rows[size_t(r)]);
        }
    }
    // The fresh Data leaves the set open with no fields and no rows.
    d_ = std::make_shared<Data>();
    return out;
}

const std::vector<QVariant>& Recordset::currentRowValues() const
{
    NV_REQUIRE_OPEN();
    const std::vector<QVariant>* row = d_->current();
    if (!row)
        raiseNoCurrentRecord();
    return *row;
}

// The column is not range-checked here; Recordset::Fields checks it before making the Field.
const QVariant& Recordset::valueAt(int column) const { return currentRowValues()[size_t(column)]; }

void Recordset::setValueAt(int column, const QVariant& value)
{
    NV_REQUIRE_OPEN();
    if (d_->pos < 0 || d_->pos >= qint64(d_->view.size()))
        raiseNoCurrentRecord();
    // detach comes before the write so a copy sharing the rows keeps the old value. The view is
    // not rebuilt, so a written value takes effect in the filter and order only at the next
    // setFilter or setSort.
    detach();
    (*d_->rows)[size_t(d_->view[size_t(d_->pos)])][size_t(column)] = value;
}

// ---- Field ------------------------------------------------------------------------------

QString Field::Name() const { return rs_->FieldName(column_); }

const QVariant& Field::Value() const { return rs_->valueAt(column_); }

void Field::setValue(const QVariant& value)
{
    // The field belongs to a recordset the caller holds; values change in
    // memory only, as on a client-side row set.
    const_cast<Recordset*>(rs_)->setValueAt(column_, value);
}

// An invalid QVariant and one holding a null value both count as Null.
bool Field::IsNull() const
{
    const QVariant& v = Value();
    return !v.isValid() || v.isNull();
}

namespace {

// The Null failure names the program title as its source, not "Recordset".
const QVariant& notNull(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        raiseNull();
    return v;
}

} // namespace

// Each reader takes the stored type it mostly meets as it is: that is what
// the conversion gives of it, and a list of a thousand rows reads each field
// of each row.
namespace FieldValue {

// A text cell is read straight from the variant's storage without notNull, so a text cell never
// fails here.
QString Text(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    return CStr(notNull(v));
}

double Dbl(const QVariant& v) { return CDbl(notNull(v)); }
qint32 Lng(const QVariant& v) { return CLng(notNull(v)); }
qint16 Int(const QVariant& v) { return CInt(notNull(v)); }

Currency Cur(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Currency>())
        return *static_cast<const Currency*>(v.constData());
    return CCur(notNull(v));
}

// A valid QDateTime is returned as it is. An invalid one, like any other type, goes through
// notNull and CDate.
QDateTime Date(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const auto* d = static_cast<const QDateTime*>(v.constData());
        if (d->isValid())
            return *d;
    }
    return CDate(notNull(v));
}

bool Bool(const QVariant& v) { return CBool(notNull(v)); }

}  // namespace FieldValue

QString Field::Text() const { return FieldValue::Text(Value()); }
double Field::Dbl() const { return FieldValue::Dbl(Value()); }
qint32 Field::Lng() const { return FieldValue::Lng(Value()); }
qint16 Field::Int() const { return FieldValue::Int(Value()); }
Currency Field::Cur() const { return FieldValue::Cur(Value()); }
QDateTime Field::Date() const { return FieldValue::Date(Value()); }
bool Field::Bool() const { return FieldValue::Bool(Value()); }

// State() is 0 only after Close, so a closed set is not closed again.
void closeIfOpen(std::optional<Recordset>& rs)
{
    if (rs && rs->State() != 0)
        rs->Close();
}
