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

std::vector<Entry> ordered(std::vector<Entry> entries, const QString& typed)
{
    const QString wanted = typed.trimmed();
    std::vector<Entry> exact;
    std::vector<Entry> rest;
    QSet<QString> seen;
    for (Entry& e : entries) {
        const QString key = e.code + QChar(0x1f) + e.name;
        if (seen.contains(key))
            continue;
        seen.insert(key);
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
    Recordset rs = Database::connection().execute(
        QStringLiteral("select item_code, item_name, input_code from %1"
                       " where item_class = ? and (input_code like ? escape '\\'"
                       " or item_code like ? escape '\\' or item_name like ? escape '\\')"
                       " order by %2")
            .arg(table, orderBy),
        {itemClass.trimmed(), prefixPattern(typed), prefixPattern(typed), containsPattern(typed)});
    std::vector<Entry> found;
    for (; !rs.Eof(); rs.MoveNext())
        found.push_back({rs["item_code"].toString(), rs["item_name"].toString(),
                         rs["input_code"].toString(), QVariant()});
    rs.Close();
    return settle(ordered(std::move(found), typed), chooserTitle);
}

int choose(const QString& title, const std::vector<QStringList>& rows)
{
    const std::optional<int> row = PickerServices::instance().chooseEntry(title, rows);
    return row ? *row : -1;
}

}  // namespace PinyinLookup
