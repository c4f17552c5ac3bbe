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
        params << text << text << text;
        return QStringLiteral("histext_starts(%1, ?) or histext_starts(%2, ?) or histext_contains(%3, ?)")
            .arg(inputColumn, codeColumn, nameColumn);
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

std::vector<Entry> ordered(std::vector<Entry> entries, const QString& typed)
{
    const QString wanted = typed.trimmed();
    std::vector<Entry> exact;
    std::vector<Entry> rest;
    rest.reserve(entries.size());
    QSet<std::pair<QString, QString>> seen;
    seen.reserve(qsizetype(entries.size()));
    for (Entry& e : entries) {
        const qsizetype before = seen.size();
        seen.insert({e.code, e.name});
        if (seen.size() == before)
            continue;
        const bool isExact = HisText::compare(e.inputCode.trimmed(), wanted) == 0
            || HisText::compare(e.code.trimmed(), wanted) == 0;
        (isExact ? exact : rest).push_back(std::move(e));
    }
    exact.insert(exact.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return exact;
}

std::optional<Entry> settle(const std::vector<Entry>& entries, const QString& title)
{
    if (entries.empty())
        return std::nullopt;
    if (entries.size() == 1)
        return entries.front();
    std::vector<QStringList> rows;
    rows.reserve(entries.size());
    for (const Entry& e : entries)
        rows.push_back({e.code, e.name, e.inputCode});
    const int row = choose(title, rows);
    if (row < 0 || std::size_t(row) >= entries.size())
        return std::nullopt;
    return entries[std::size_t(row)];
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
    const Recordset rs = connection.execute(
        QStringLiteral("select item_code, item_name, input_code from %1 where item_class = ? and (%2) order by %3")
            .arg(table, matches, orderBy),
        params);
    return settle(ordered(entriesOf(rs), typed), chooserTitle);
}

int choose(const QString& title, const std::vector<QStringList>& rows)
{
    const std::optional<int> row = PickerServices::instance().chooseEntry(title, rows);
    return row ? *row : -1;
}

}  // namespace PinyinLookup
