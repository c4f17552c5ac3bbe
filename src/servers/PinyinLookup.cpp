#include "servers/PinyinLookup.h"

#include "db/Connection.h"
#include "db/HisText.h"
#include "db/Schema.h"
#include "servers/PickerServices.h"

#include <algorithm>
#include <utility>

namespace PinyinLookup {

namespace {

QString escaped(const QString& typed)
{
    QString out;
    for (const QChar c : typed.trimmed()) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')
            || c == QLatin1Char('['))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

}  // namespace

QString prefixPattern(const QString& typed)
{
    return escaped(typed) + QLatin1Char('%');
}

QString containsPattern(const QString& typed)
{
    return QLatin1Char('%') + escaped(typed) + QLatin1Char('%');
}

QString matchCondition(const Connection& connection, const QString& inputColumn, const QString& codeColumn,
                       const QString& nameColumn, const QString& typed, QVariantList& params)
{
    if (connection.backend() == QLatin1String("sqlite")) {
        const QString text = typed.trimmed();
        params << text;
        return QStringLiteral("histext_lookup(%1, %2, %3, ?)").arg(inputColumn, codeColumn, nameColumn);
    }
    params << prefixPattern(typed) << prefixPattern(typed) << containsPattern(typed);
    return QStringLiteral("%1 like ? escape '\\' or %2 like ? escape '\\' or %3 like ? escape '\\'")
        .arg(inputColumn, codeColumn, nameColumn);
}

std::vector<Entry> entriesOf(const Recordset& rows)
{
    std::vector<Entry> found;
    const qint64 count = rows.rowCountUnfiltered();
    found.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const std::vector<QVariant>& row = rows.rowValues(i);
        found.push_back({row[0].toString(), row[1].toString(), row[2].toString(), QVariant()});
    }
    return found;
}

EntryList::EntryList(std::shared_ptr<const std::vector<Entry>> entries) : whole_(std::move(entries)) {}

size_t EntryList::size() const
{
    return whole_ ? whole_->size() : collected_ ? collected_->size() : 0;
}

size_t EntryList::exactCount() const
{
    return collected_ ? collected_->exact_.size() : 0;
}

const Entry& EntryList::operator[](size_t i) const
{
    return whole_ ? (*whole_)[i] : collected_->at(i);
}

QString EntryList::text(size_t i, int field) const
{
    const Entry& e = (*this)[i];
    return field == 0 ? e.code : field == 1 ? e.name : e.inputCode;
}

bool EntryList::complete() const
{
    return !collected_ || !collected_->more_;
}

void EntryList::readAll() const
{
    if (collected_)
        collected_->readAll();
}

void EntryList::fill(size_t entries) const
{
    if (size() < entries)
        readAll();
}

void EntryList::stop() const
{
    if (collected_)
        collected_->stop();
}

Collector::Collector(const QString& typed) : wanted_(typed.trimmed()) {}

void Collector::readLater(std::function<void(Collector& into)> rest)
{
    more_ = std::move(rest);
}

void Collector::readAll()
{
    if (!more_)
        return;
    // Let go of first: the reading is over whether it ends or fails.
    const std::function<void(Collector&)> rest = std::exchange(more_, nullptr);
    rest(*this);
}

void Collector::stop()
{
    more_ = nullptr;
}

bool Collector::isTyped(const QString& text) const
{
    return HisText::compare(QStringView(text).trimmed(), wanted_) == 0;
}

void Collector::add(const Entry& e)
{
    const QPair<QString, QString> key(e.code, e.name);
    if (seen_.contains(key))
        return;
    seen_.insert(key);
    (isTyped(e.inputCode) || isTyped(e.code) ? exact_ : rest_).push_back(e);
}

EntryList Collector::takeList()
{
    EntryList out;
    out.collected_ = std::make_shared<Collector>(std::move(*this));
    *this = Collector(out.collected_->wanted_);
    return out;
}

std::vector<Entry> Collector::take()
{
    const EntryList list = takeList();
    list.readAll();
    std::vector<Entry> out;
    out.reserve(list.size());
    for (const Entry& e : list)
        out.push_back(e);
    return out;
}

std::vector<Entry> ordered(std::vector<Entry> entries, const QString& typed)
{
    Collector collector(typed);
    for (const Entry& e : entries)
        collector.add(e);
    return collector.take();
}

std::optional<Entry> settle(std::vector<Entry> entries, const QString& title)
{
    return settle(EntryList(std::make_shared<const std::vector<Entry>>(std::move(entries))), title);
}

std::optional<Entry> settle(EntryList entries, const QString& title)
{
    // One entry settles without a list: a list still being read must show
    // it has a second before it is shown.
    entries.fill(2);
    if (entries.empty())
        return std::nullopt;
    if (entries.size() == 1)
        return entries[0];
    const Entries listed(std::make_shared<const EntryList>(std::move(entries)));
    const int row = choose(title, listed);
    // What the list had not read yet is no longer wanted.
    listed->stop();
    if (row < 0 || std::size_t(row) >= listed->size())
        return std::nullopt;
    return (*listed)[std::size_t(row)];
}

namespace {

// More rows than a pick list shows at once: a long list is shown as soon
// as these are read, and reads the rest once it is shown.
constexpr size_t kFirstScreenful = 128;

struct Statement {
    QString sql;
    QVariantList params;
};

// Adds the entries of a lookup's rows (code, name and input code in its
// first three columns) until `enough` answers true after a row.
void addRows(Connection& connection, const Statement& statement, Collector& into,
             const std::function<bool()>& enough = [] { return false; })
{
    struct Enough {};
    try {
        connection.eachRow(
            statement.sql, statement.params,
            [](const FieldNames& names) {
                if (names.size() < 3)
                    throw AppError(ErrNo::SqlError, QStringLiteral("PinyinLookup"),
                                   QStringLiteral("查询只有 %1 列，需要 3 列。").arg(names.size()));
            },
            [&](RowCells& cells) {
                into.add({valueText(cells.value(0)), valueText(cells.value(1)), valueText(cells.value(2)), QVariant()});
                if (enough())
                    throw Enough{};  // ends the reading
            });
    } catch (const Enough&) {
    }
}

// The statements' entries in turn, the list taken once it holds a
// screenful: the rest is read when the list asks for it, from the
// statement it stopped in (whose rows read already are there, and so are
// dropped as repeats) on.
EntryList screenfulFirst(Connection& connection, std::vector<Statement> statements, Collector& collector)
{
    size_t at = 0;
    for (; at < statements.size() && collector.size() < kFirstScreenful; ++at)
        addRows(connection, statements[at], collector, [&] { return collector.size() >= kFirstScreenful; });
    if (collector.size() >= kFirstScreenful && at > 0)
        --at;  // stopped in it, or at its end: read again from its start
    statements.erase(statements.begin(), statements.begin() + qsizetype(at));
    if (!statements.empty()) {
        collector.readLater([&connection, statements](Collector& into) {
            for (const Statement& s : statements)
                addRows(connection, s, into);
        });
    }
    return collector.takeList();
}

bool nameSearchUsed = true;

// For a typed text the class's name search serves: the statement reading
// (as select does) the rows of the class whose code (or, with inputCodes,
// input code) begins with the text or whose name may hold it, and that meet
// `condition`; its parameters appended to params, the condition's after.
// Those rows are few (a short text, which matches many, is not served) and
// found through indexes: the name search, the class's code key and its
// pinyin index. Class and order as expressions, so that the statement reads
// those rows by their ids and sorts them rather than visiting the whole
// class in its pinyin index's order. Empty when the table has no name search
// or the text is one it may miss (its folding is not the store's).
QString fewCandidates(const QString& table, const QString& orderBy, const QString& cls, const QString& text,
                      const HisText::PrefixRange& range, const QString& condition, QVariantList& params,
                      bool inputCodes = false)
{
    const QString names = Schema::nameSearchOf(table);
    if (!nameSearchUsed || names.isEmpty() || !HisText::foldsAsTrigramIndex(text))
        return QString();
    // One phrase of the index's syntax: no typed letter is an operator.
    QString phrase = text;
    phrase.replace(u'"', QStringLiteral("\"\""));
    params << u'"' + phrase + u'"' << cls << range.from << range.below;
    // The index's own column (its table's name, unqualified) takes the match.
    QString found = QStringLiteral("select rowid from %1 where %2 match ?"
                                   " union select rowid from %3 where item_class = ? and item_code >= ? and item_code < ?")
                        .arg(names, names.section(u'.', -1), table);
    if (inputCodes) {
        params << cls << range.from << range.below;
        found += QStringLiteral(" union select rowid from %1 where item_class = ? and input_code >= ? and input_code < ?")
                     .arg(table);
    }
    params << cls;
    // Rows alike in orderBy's columns (规格 of one code) keep the order the
    // class's pinyin index gives them, as the statements reading the whole
    // class do: that index goes on with the name, and then the row id.
    return QStringLiteral("select item_code, item_name, input_code from %1 where rowid in (%2) and +item_class = ?"
                          " and (%3) order by +%4, item_name, rowid")
        .arg(table, found, condition, orderBy);
}

}  // namespace

void useNameSearch(bool use)
{
    nameSearchUsed = use;
}

std::optional<Entry> findClassItem(const QString& table, const QString& orderBy,
                                   const QString& itemClass, const QString& typed,
                                   const QString& chooserTitle)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    Connection& connection = Database::connection();
    Collector collector(typed);
    const QString select =
        QStringLiteral("select item_code, item_name, input_code from %1 where item_class = ? and (%2) order by %3");
    const QString cls = itemClass.trimmed();
    const QString text = typed.trimmed();
    // Input codes are pinyin initials: a text beyond ASCII (a name typed)
    // begins none, and a range would only add a bound to compare on every row.
    const bool mayBeInputCode =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const std::optional<HisText::PrefixRange> range = connection.backend() == QLatin1String("sqlite")
                                                              && orderBy.startsWith(QLatin1String("input_code,"))
                                                              && mayBeInputCode
                                                          ? HisText::prefixRange(text)
                                                          : std::nullopt;
    if (range) {
        // The entries that are the typed text itself come first in the
        // list: found first, through the class's pinyin index and the code
        // index, so the list can be shown before the others are all read.
        // (One whose texts have blanks the comparison does not ignore is
        // still found among the others, and put in after these.)
        // (Class and order as expressions, which no index serves: read by
        // the class's index, the statement would visit the whole class.)
        std::vector<Statement> statements = {
            {QStringLiteral("select item_code, item_name, input_code from %1 where +item_class = ?"
                            " and (input_code = ? or item_code = ?) order by +%2")
                 .arg(table, orderBy),
             {cls, text, text}},
        };
        // A short text's input codes hold most of a class. The class's
        // pinyin index is in input-code order, so the rows whose input code
        // begins with the text are one range of it that needs no matching,
        // and the rows before and after it (in that order) are matched as
        // one statement would: the same rows in the same order, without a
        // call into the matching function for every row of the range. No
        // input code outside the range begins with the text, so there the
        // function looks at code and name alone.
        const QString lookup = QStringLiteral("histext_lookup(null, item_code, item_name, ?)");
        const QString inRange = QStringLiteral("input_code >= ? and input_code < ?");
        QVariantList before, after;
        const QString readBefore = fewCandidates(table, orderBy, cls, text, *range,
                                                 QStringLiteral("(input_code is null or input_code < ?) and ") + lookup,
                                                 before);
        if (!readBefore.isEmpty()) {
            // The rows outside the range that may match are few and found
            // through the indexes: read in the class's order, and matched.
            const QString readAfter = fewCandidates(table, orderBy, cls, text, *range,
                                                    QStringLiteral("input_code >= ? and ") + lookup, after);
            statements.insert(statements.end(), {
                {readBefore, before << range->from << text},
                {select.arg(table, inRange, orderBy), {cls, range->from, range->below}},
                {readAfter, after << range->below << text},
            });
        } else {
            statements.insert(statements.end(), {
                {select.arg(table, QStringLiteral("input_code is null and ") + lookup, orderBy), {cls, text}},
                {select.arg(table, QStringLiteral("input_code < ? and ") + lookup, orderBy), {cls, range->from, text}},
                {select.arg(table, inRange, orderBy), {cls, range->from, range->below}},
                {select.arg(table, QStringLiteral("input_code >= ? and ") + lookup, orderBy),
                 {cls, range->below, text}},
            });
        }
        return settle(screenfulFirst(connection, std::move(statements), collector), chooserTitle);
    }
    if (const std::optional<HisText::PrefixRange> anyRange =
            connection.backend() == QLatin1String("sqlite") ? HisText::prefixRange(text) : std::nullopt) {
        // The rows whose input code, code or name may hold the text, found
        // through the indexes, and then matched as every row would be.
        QVariantList few;
        const QString candidates =
            fewCandidates(table, orderBy, cls, text, *anyRange,
                          QStringLiteral("histext_lookup(input_code, item_code, item_name, ?)"), few, true);
        if (!candidates.isEmpty()) {
            addRows(connection, {candidates, few << text}, collector);
            return settle(collector.takeList(), chooserTitle);
        }
    }
    QVariantList params{cls};
    const QString matches = matchCondition(connection, QStringLiteral("input_code"), QStringLiteral("item_code"),
                                           QStringLiteral("item_name"), typed, params);
    addRows(connection, {select.arg(table, matches, orderBy), params}, collector);
    return settle(collector.takeList(), chooserTitle);
}

int choose(const QString& title, const Entries& entries)
{
    const std::optional<int> row = PickerServices::instance().chooseEntry(title, entries);
    return row ? *row : -1;
}

}  // namespace PinyinLookup
