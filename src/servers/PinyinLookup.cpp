#include "servers/PinyinLookup.h"

#include "db/Connection.h"
#include "db/HisText.h"
#include "servers/PickerServices.h"

#include <QSet>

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
    seen_.reserve(rows);
    rest_.reserve(size_t(rows));
}

void Collector::add(Entry e)
{
    const qsizetype before = seen_.size();
    seen_.insert({e.code, e.name});
    if (seen_.size() == before)
        return;
    const bool isExact = HisText::compare(QStringView(e.inputCode).trimmed(), wanted_) == 0
        || HisText::compare(QStringView(e.code).trimmed(), wanted_) == 0;
    (isExact ? exact_ : rest_).push_back(std::move(e));
}

std::vector<Entry> Collector::take()
{
    std::vector<Entry> out = std::move(exact_);
    out.insert(out.end(), std::make_move_iterator(rest_.begin()), std::make_move_iterator(rest_.end()));
    rest_.clear();
    seen_.clear();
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
        params, 3, [&](const QString* texts) { collector.add({texts[0], texts[1], texts[2], QVariant()}); });
    return settle(collector.take(), chooserTitle);
}

int choose(const QString& title, const Entries& entries)
{
    const std::optional<int> row = PickerServices::instance().chooseEntry(title, entries);
    return row ? *row : -1;
}

}  // namespace PinyinLookup
