#include "db/Schema.h"

#include "db/Connection.h"
#include "db/SchemaTables.h"
#include "db/SqliteConnection.h"
#include "platform/AppError.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace Schema {

namespace {

// Splits "a, b(c, d), e" at the separator outside parentheses, trimmed.
QStringList splitTop(const QString& text, QChar separator)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'(') {
            ++depth;
        } else if (ch == u')') {
            --depth;
        } else if (depth == 0 && ch == separator) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // An unclosed parenthesis keeps the rest as one part, which then fails
    // to read rather than vanish.
    const QString last = text.mid(start).trimmed();
    if (!last.isEmpty())
        parts << last;
    return parts;
}

[[noreturn]] void badTable(const TableText& t, const QString& what)
{
    throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("Schema"),
                   QStringLiteral("表 %1.%2 的定义有误：%3").arg(t.database, t.name, what));
}

QString declaredType(const TableText& t, const QString& code)
{
    for (const TypeCode& c : typeCodes())
        if (code == QLatin1String(c.code))
            return QLatin1String(c.type);
    if (code.startsWith(QLatin1String("NUMERIC(")) && code.endsWith(u')'))
        return code;
    badTable(t, code);
}

}  // namespace

// A mistake in the texts stops every start and every test at once, so none
// reaches a store.
TableDef readTable(const TableText& text)
{
    TableDef t{QString::fromUtf8(text.database), QString::fromUtf8(text.name), {}, {}, {}};
    for (const QString& column : splitTop(QString::fromUtf8(text.columns), u',')) {
        const qsizetype blank = column.indexOf(u' ');
        if (blank <= 0)
            badTable(text, column);
        t.columns.append(ColumnDef{column.left(blank), declaredType(text, column.mid(blank + 1).trimmed())});
    }
    t.primaryKey = splitTop(QString::fromUtf8(text.key), u',');
    for (const QString& key : t.primaryKey)
        if (!t.hasColumn(key))
            badTable(text, key);
    for (QString index : splitTop(QString::fromUtf8(text.indexes), u';')) {
        IndexDef ix;
        if (index.startsWith(QLatin1String("unique "))) {
            ix.unique = true;
            index = index.mid(7);
        }
        const qsizetype open = index.indexOf(u'(');
        if (open <= 0 || !index.endsWith(u')'))
            badTable(text, index);
        ix.name = index.left(open).trimmed();
        ix.columns = splitTop(index.mid(open + 1, index.size() - open - 2), u',');
        for (const QString& column : ix.columns)
            if (!t.hasColumn(column.section(u' ', 0, 0)))  // "std_indicator DESC"
                badTable(text, index);
        t.indexes.append(std::move(ix));
    }
    return t;
}

namespace {

QList<TableDef> buildTables()
{
    QList<TableDef> t;
    for (const TableText& text : tableTexts())
        t.append(readTable(text));
    return t;
}

QString columnSql(const ColumnDef& c, bool notNull)
{
    QString s = c.name + ' ' + c.type;
    if (c.type == QLatin1String("TEXT"))
        s += QStringLiteral(" COLLATE HISTEXT");
    if (notNull)
        s += QStringLiteral(" NOT NULL");
    return s;
}

bool containsNoCase(const QStringList& list, const QString& s)
{
    return list.contains(s, Qt::CaseInsensitive);
}

QString createIndexSql(const TableDef& t, const IndexDef& ix)
{
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2.%3 ON %4 (%5)")
        .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), t.database, ix.name, t.name,
             ix.columns.join(QStringLiteral(", ")));
}

// Data steps that adding tables and columns cannot do by itself (filling a
// new column, moving values), run once when a store older than their version
// is upgraded. Structural changes need no step: a table or column added to
// the schema's tables (SchemaTables.cpp) is created in every store that lacks it.
struct Migration
{
    int version;
    void (*apply)(Connection&);
};
const Migration kMigrations[] = {
    {1, nullptr},  // the first schema: nothing to move
    {2, nullptr},  // indexes only
    {3, nullptr},  // the record of template orders imported as patients' orders
    {4, nullptr},  // the dictionaries' name searches, built and filled by create()
};

// The dictionaries whose names the pinyin lookups look for a typed text in.
// Each keeps a trigram index of the names, so that a typed text finds the
// names that may hold it without reading every name of a class. It holds
// row ids only (the names stay in the dictionary) and is kept by triggers.
struct NameSearch
{
    const char* database;
    const char* table;
    const char* column;
};
const NameSearch kNameSearches[] = {
    {"hiscomm", "price_list", "item_name"},
    {"hiscomm", "clinic_item", "item_name"},
};

QString nameSearchName(const NameSearch& s)
{
    return QLatin1String(s.table) + QLatin1String("_name_search");
}

// The index, filled from the rows there are, and the triggers that keep it:
// an entry removed must be given with the very name it was added with.
QStringList nameSearchSql(const NameSearch& s)
{
    const QString db = QLatin1String(s.database), table = QLatin1String(s.table), column = QLatin1String(s.column);
    const QString search = nameSearchName(s);
    const QString add = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.rowid, new.%2);").arg(search, column);
    const QString remove =
        QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.rowid, old.%2);").arg(search, column);
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1.%2 USING fts5(%3, content='%4', content_rowid='rowid',"
                       " tokenize='trigram', columnsize=0)")
            .arg(db, search, column, table),
        QStringLiteral("INSERT INTO %1.%2 (%2) VALUES ('rebuild')").arg(db, search),
        QStringLiteral("CREATE TRIGGER %1.%2_added AFTER INSERT ON %3 BEGIN %4 END").arg(db, search, table, add),
        QStringLiteral("CREATE TRIGGER %1.%2_removed AFTER DELETE ON %3 BEGIN %4 END").arg(db, search, table, remove),
        QStringLiteral("CREATE TRIGGER %1.%2_changed AFTER UPDATE ON %3 BEGIN %4 %5 END")
            .arg(db, search, table, remove, add),
    };
}

QStringList existingTables(Connection& c, const QString& database)
{
    QStringList names;
    Recordset rs = c.execute(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table'")
                                 .arg(database));
    for (; !rs.Eof(); rs.MoveNext())
        names << rs.Fields(0).Text();
    return names;
}

// The schema's own statements are plain SQLite that the dialect translation
// leaves as they are, so on the embedded store they skip it.
void runOwn(Connection& c, const QString& sql)
{
    if (auto* store = dynamic_cast<SqliteConnection*>(&c))
        store->executeOwn(sql);
    else
        c.execute(sql);
}

// On the embedded store many statements go as one text: one call, and one
// schema change for the connection's kept statements instead of one a
// statement.
void runOwn(Connection& c, const QStringList& statements)
{
    if (auto* store = dynamic_cast<SqliteConnection*>(&c)) {
        store->executeOwn(statements.join(u';'));
        return;
    }
    for (const QString& sql : statements)
        c.execute(sql);
}

void setVersion(Connection& c)
{
    const QString at = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    c.execute(QStringLiteral("DELETE FROM hiscomm.nv_schema_version"));
    c.execute(QStringLiteral("INSERT INTO hiscomm.nv_schema_version (id, version, upgraded_at) "
                             "VALUES (1, ?, ?)"),
              {CurrentVersion, at});
}

QStringList existingColumns(Connection& c, const TableDef& t)
{
    // An empty select still reports its columns, on every backend.
    Recordset rs = c.execute(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.qualifiedName()));
    return rs.columnNames();
}

}  // namespace

bool TableDef::hasColumn(const QString& column) const
{
    for (const ColumnDef& c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const QList<TableDef>& tables()
{
    static const QList<TableDef> all = buildTables();
    return all;
}

QStringList tableNames()
{
    QStringList names;
    for (const TableDef& t : tables())
        names << t.qualifiedName();
    return names;
}

const TableDef* findTable(const QString& qualifiedName)
{
    // Compared part by part: a first start looks up every table it fills,
    // and a joined name per table and lookup is the cost of it.
    const qsizetype dot = qualifiedName.indexOf(u'.');
    if (dot < 0)
        return nullptr;
    const QStringView database = QStringView(qualifiedName).left(dot);
    const QStringView name = QStringView(qualifiedName).mid(dot + 1);
    for (const TableDef& t : tables())
        if (name.compare(t.name, Qt::CaseInsensitive) == 0 && database.compare(t.database, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString createTableSql(const TableDef& t)
{
    QStringList parts;
    for (const ColumnDef& c : t.columns)
        parts << columnSql(c, containsNoCase(t.primaryKey, c.name));
    if (!t.primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\n  %2\n)")
        .arg(t.qualifiedName(), parts.join(QStringLiteral(",\n  ")));
}

QString nameSearchOf(const QString& qualifiedName)
{
    // "hiscomm.price_list" or, as the servers write it, "hiscomm.dbo.price_list".
    const QStringList parts = qualifiedName.split(u'.');
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[1].compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0))
        return QString();
    for (const NameSearch& s : kNameSearches)
        if (parts.front().compare(QLatin1String(s.database), Qt::CaseInsensitive) == 0
            && parts.back().compare(QLatin1String(s.table), Qt::CaseInsensitive) == 0)
            return qualifiedName.left(qualifiedName.size() - parts.back().size()) + nameSearchName(s);
    return QString();
}

int version(Connection& c)
{
    if (!existingTables(c, QStringLiteral("hiscomm")).contains(QStringLiteral("nv_schema_version"),
                                                               Qt::CaseInsensitive))
        return 0;
    Recordset rs = c.execute(QStringLiteral("SELECT version FROM hiscomm.nv_schema_version WHERE id = 1"));
    return rs.Eof() || rs.Fields(0).IsNull() ? 0 : rs.Fields(0).Lng();
}

namespace {

void requireEmbedded(Connection& c)
{
    if (c.backend() != QLatin1String("sqlite"))
        throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("Schema"),
                       QStringLiteral("只有内嵌数据库可以由程序建立表结构"));
}

// The catalogues of all databases in one query.
bool hasNoTables(Connection& c)
{
    QStringList databases;
    for (const TableDef& t : tables())
        if (!databases.contains(t.database))
            databases << t.database;
    QStringList selects;
    for (const QString& db : databases)
        selects << QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table'").arg(db);
    return c.execute(selects.join(QStringLiteral(" UNION ALL "))).rowCountUnfiltered() == 0;
}

}  // namespace

void create(Connection& c)
{
    requireEmbedded(c);

    Transaction tx(c);
    const int stored = version(c);
    if (stored > CurrentVersion)
        throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("Schema"),
                       QStringLiteral("数据库结构版本 %1 高于本程序支持的版本 %2，请更新程序")
                           .arg(stored)
                           .arg(CurrentVersion));

    QHash<QString, QStringList> present;  // database -> its tables
    for (const TableDef& t : tables()) {
        if (!present.contains(t.database))
            present.insert(t.database, existingTables(c, t.database));
        if (!containsNoCase(present[t.database], t.name)) {
            runOwn(c, createTableSql(t));
        } else {
            // A table from an older version: add what it lacks. Added
            // columns cannot be keys; every key column existed from the start.
            const QStringList have = existingColumns(c, t);
            for (const ColumnDef& col : t.columns)
                if (!containsNoCase(have, col.name))
                    c.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                  .arg(t.qualifiedName(), columnSql(col, false)));
        }
        for (const IndexDef& ix : t.indexes)
            runOwn(c, createIndexSql(t, ix));
    }
    for (const NameSearch& s : kNameSearches) {
        const QString database = QLatin1String(s.database);
        if (!containsNoCase(present.value(database), nameSearchName(s)))
            runOwn(c, nameSearchSql(s));
    }

    for (const Migration& m : kMigrations)
        if (m.version > stored && m.apply)
            m.apply(c);

    if (stored != CurrentVersion)
        setVersion(c);
    tx.commit();
}

bool isOlder(Connection& c)
{
    return version(c) < CurrentVersion;
}

void upgrade(Connection& c)
{
    create(c);
}

void createFilled(Connection& c, const std::function<void(Connection&)>& fill)
{
    requireEmbedded(c);
    if (!hasNoTables(c)) {
        create(c);
        fill(c);
        return;
    }
    QStringList tablesSql;
    QStringList indexesSql;
    for (const TableDef& t : tables()) {
        tablesSql << createTableSql(t);
        for (const IndexDef& ix : t.indexes)
            indexesSql << createIndexSql(t, ix);
    }
    for (const NameSearch& s : kNameSearches)
        indexesSql << nameSearchSql(s);
    Transaction tx(c);
    runOwn(c, tablesSql);
    setVersion(c);
    fill(c);
    runOwn(c, indexesSql);
    tx.commit();
}

}  // namespace Schema
