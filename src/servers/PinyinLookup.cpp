#include "servers/PinyinLookup.h"

#include "db/Connection.h"
#include "db/HisText.h"
#include "servers/PickerServices.h"

#include <QHashFunctions>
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

Collector::Collector(const QString& typed) : wanted_(typed.trimmed()) {}

void Collector::reserve(qsizetype rows)
{
    rest_.reserve(size_t(rows));
    size_t size = 16;
    while (size < 2 * size_t(rows))
        size *= 2;
    if (size > seen_.size())
        rehash(size);
}

void Collector::rehash(size_t size)
{
    std::vector<Slot> old = std::exchange(seen_, std::vector<Slot>(size, Slot{0, 0}));
    for (const Slot& s : old) {
        if (!s.ref)
            continue;
        size_t i = s.hash & (size - 1);
        while (seen_[i].ref)
            i = (i + 1) & (size - 1);
        seen_[i] = s;
    }
}

const Entry& Collector::at(quint32 ref) const
{
    const quint32 i = (ref - 1) / 2;
    return ((ref - 1) & 1) ? exact_[i] : rest_[i];
}

void Collector::add(Entry e)
{
    if (2 * (kept_ + 1) > seen_.size())
        rehash(seen_.empty() ? 16 : 2 * seen_.size());
    const quint32 hash = quint32(qHashMulti(0, e.code, e.name));
    const size_t mask = seen_.size() - 1;
    size_t i = hash & mask;
    for (; seen_[i].ref; i = (i + 1) & mask) {
        if (seen_[i].hash != hash)
            continue;
        const Entry& kept = at(seen_[i].ref);
        if (kept.code == e.code && kept.name == e.name)
            return;
    }
    const bool isExact = HisText::compare(QStringView(e.inputCode).trimmed(), wanted_) == 0
        || HisText::compare(QStringView(e.code).trimmed(), wanted_) == 0;
    std::vector<Entry>& into = isExact ? exact_ : rest_;
    seen_[i] = {hash, quint32(1 + 2 * into.size() + (isExact ? 1 : 0))};
    ++kept_;
    into.push_back(std::move(e));
}

std::vector<Entry> Collector::take()
{
    std::vector<Entry> out = std::move(rest_);
    out.insert(out.begin(), std::make_move_iterator(exact_.begin()), std::make_move_iterator(exact_.end()));
    exact_.clear();
    rest_.clear();
    seen_.clear();
    kept_ = 0;
    return out;
}

std::vector<Entry> ordered(std::vector<Entry> entries, const QString& typed)
{
    Collector collector(typed);
    collector.reserve(qsizetype(entries.size()));
    for (Entry& e : entries)
        collector.add(std::move(e));
    return collector.take();
}

std::optional<Entry> settle(std::vector<Entry> entries, const QString& title)
{
    if (entries.empty())
        return std::nullopt;
    if (entries.size() == 1)
        return std::move(entries.front());
    const Entries listed = std::make_shared<const std::vector<Entry>>(std::move(entries));
    const int row = choose(title, listed);
    if (row < 0 || std::size_t(row) >= listed->size())
        return std::nullopt;
    return (*listed)[std::size_t(row)];
}

std::optional<Entry> findClassItem(const QString& table, const QString& orderBy,
                                   const QString& itemClass, const QString& typed,
                                   const QString& chooserTitle)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    Connection& connection = Database::connection();
    QVariantList params{itemClass.trimmed()};
    const QString matches = matchCondition(connection, QStringLiteral("input_code"), QStringLiteral("item_code"),
                                           QStringLiteral("item_name"), typed, params);
    Collector collector(typed);
    connection.readTexts(
        QStringLiteral("select item_code, item_name, input_code from %1 where item_class = ? and (%2) order by %3")
            .arg(table, matches, orderBy),
        params, 3, [&](QString* texts) {
            collector.add({std::move(texts[0]), std::move(texts[1]), std::move(texts[2]), QVariant()});
        });
    return settle(collector.take(), chooserTitle);
}

int choose(const QString& title, const Entries& entries)
{
    const std::optional<int> row = PickerServices::instance().chooseEntry(title, entries);
    return row ? *row : -1;
}

}  // namespace PinyinLookup
