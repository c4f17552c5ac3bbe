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

// Raised by one whenever a table or column is added; migrations (see
// Schema.cpp) bring an older store up to it.
inline constexpr int CurrentVersion = 1;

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

// Indexes added to the schema after a store was made (the pinyin lookups'
// indexes) reach that store when the program opens it. An index is made
// only on a table the store has, with every column it names; tables and
// columns are create()'s business.
//
// Whether the store lacks such an index. It only reads, so every start can
// ask.
bool lacksIndexes(Connection& connection);
// Makes the indexes the store lacks, all in one transaction, and touches no
// row; on a store that lacks none it changes nothing. A unique index whose
// rows are not unique fails the whole step, and the store stays as it was.
void addMissingIndexes(Connection& connection);

}  // namespace Schema
