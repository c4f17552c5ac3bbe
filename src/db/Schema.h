#pragma once

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

class Connection;

// The one schema of the embedded store: every table that the program's SQL,
// the stand-in servers and their stored procedures read or write, under the
// hospital's own database and table names (hiscomm, medrec, ordadm, inpbill,
// inpadm, exam, phamstorenew, lab_db).
//
// Column types are the engine's declared types: TEXT (always with the HISTEXT
// collation, SQL Server's case- and trailing-blank-blind comparison), SMALLINT
// and INTEGER, MONEY (read back as Currency), NUMERIC(p,s) and REAL (double),
// DATETIME (text "YYYY-MM-DD HH:MM:SS", read back as QDateTime).
namespace Schema {

// Raised by one whenever a table, column or index is added; a store below
// it is brought up to it once, when the program opens it (upgrade()).
//   1  the first schema
//   2  the pinyin lookups' covering indexes
//   4  the dictionaries' name searches (nameSearchOf())
inline constexpr int CurrentVersion = 4;

struct ColumnDef
{
    QString name;
    QString type;  // declared type without the collation
};

struct IndexDef
{
    QString name;
    QStringList columns;
    bool unique = false;
};

struct TableDef
{
    QString database;
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<IndexDef> indexes;

    QString qualifiedName() const { return database + '.' + name; }
    bool hasColumn(const QString& column) const;
};

// Every table of the current version, in creation order.
const QList<TableDef>& tables();
// "database.table" of every table, in creation order.
QStringList tableNames();
// nullptr when the schema has no such table ("db.table", compared without case).
const TableDef* findTable(const QString& qualifiedName);

// The trigram index of a dictionary's names ("db.table" or "db.dbo.table",
// answered in the same form), an FTS5 table of the embedded store whose
// MATCH with a text quoted as one phrase finds (as row ids of the
// dictionary) every name holding the text, folded as the tokenizer folds it,
// and maybe a few more; empty when the table has none. Texts shorter than
// three characters find nothing in it.
QString nameSearchOf(const QString& qualifiedName);

// The CREATE TABLE statement of one table, IF NOT EXISTS, in plain SQLite.
QString createTableSql(const TableDef& table);

// Creates the schema in an empty store, or brings an existing one up to
// CurrentVersion: missing tables and columns are added, indexes created, the
// migrations newer than the stored version run, and the version row is set —
// all in one transaction. Running it on a current store changes nothing.
// A store written by a newer program (stored version above CurrentVersion)
// is refused with an AppError rather than touched.
void create(Connection& connection);

// create() followed by fill. In a store without tables both go in one
// transaction, so that a failure leaves nothing, and the rows go in between
// the tables and their indexes: building an index over the rows costs far
// less than keeping it up at every insert, and a unique index the rows break
// fails the build as the duplicate insert would have. The store comes out
// with the same tables, indexes and rows either way.
void createFilled(Connection& connection, const std::function<void(Connection&)>& fill);

// The version stored in hiscomm.nv_schema_version; 0 when the store has none.
int version(Connection& connection);

// Whether the store was last brought up by an older build (its version
// below CurrentVersion). Reads the version row only, so every start asks it.
bool isOlder(Connection& connection);
// Brings such a store up to CurrentVersion: the tables, columns and indexes
// later builds added, in one transaction, rows untouched (create()). A step
// that fails (a unique index the rows break) leaves the store as it was,
// version and all, and is raised.
void upgrade(Connection& connection);

}  // namespace Schema
