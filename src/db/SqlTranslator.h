#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The hospital's SQL is SQL Server's dialect. The embedded store runs it on
// SQLite after this translation; the ODBC connection only needs the old outer
// joins rewritten. Translation works on tokens, so text literals are never
// touched except where a date literal meets a date column and is brought to
// the stored form, as SQL Server would convert it.
namespace SqlTranslator {

// A table's columns as the store declares them, in order. Schema may be empty
// (a table named without its database). Unknown tables give an empty list.
struct Column
{
    QString name;
    QString declaredType;
};
using ColumnsOf = std::function<QList<Column>(const QString& schema, const QString& table)>;
// Whether one column's declared type holds dates; nullopt when the table
// has no such column. A store that answers this without listing the table
// spares a statement's first translation that list for the columns it
// compares with values, and the type's text for each.
using IsDateColumn =
    std::function<std::optional<bool>(const QString& schema, const QString& table, const QString& column)>;

struct Translation
{
    QString sql;
    // Zero-based numbers of the '?' parameters that meet a date column: the
    // caller brings their texts to the stored date form.
    QList<int> dateParameters;
};

// SQL Server text to SQLite text. Lock hints on a table ("with (updlock,
// holdlock)") are dropped: a transaction on the store holds it whole.
// columnsOf, when given, lets literals and parameters compared with or
// written into DATETIME columns be normalised; isDateColumn, when given too,
// answers for the compared columns in its place.
// Raises AppError when a date literal for a date column cannot be converted,
// and when a statement with old outer joins has an empty entry in its FROM
// list ("from a, , b").
Translation translate(const QString& sql, const ColumnsOf& columnsOf = {}, const IsDateColumn& isDateColumn = {});

enum class JoinStyle {
    // "from a, b left outer join c on ..." (SQLite joins a comma list left to right)
    Sqlite,
    // "from a cross join b left outer join c on ..." (SQL Server binds a comma
    // looser than a join, so the ON clause could not see a)
    SqlServer,
};
// Only the rewrite of the old outer joins "a.x *= c.x" in the WHERE clause into
// LEFT OUTER JOIN ... ON; everything else is kept as it is.
// Raises AppError for an empty entry in the FROM list, as translate() does.
QString rewriteOuterJoins(const QString& sql, JoinStyle style);

// Whether a declared column type holds date-times (DATETIME, DATE, SMALLDATETIME).
bool isDateType(const QString& declaredType);
// The same for a type as the store gives it, in UTF-8.
bool isDateType(QByteArrayView declaredType);

} // namespace SqlTranslator
