/*
 * Reads the bench's statements through a QtSql connection of its own on the store's files. The
 * constructor opens main.db with Qt's SQLite driver, registers the HISTEXT collation on the
 * driver's raw sqlite3 handle and attaches each named database, keeping the first failure in
 * fault_. prepare must follow construction and come before run: it prepares each statement as a
 * QSqlQuery and, through a second raw prepare on the same handle, learns which result columns are
 * declared date-times. run executes every prepared query, reads every field by name and adds rows
 * and null fields into the returned Read.
 */
#include "QtSqlPeer.h"

#include "db/HisText.h"
#include "db/SqliteConnection.h"

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

namespace {

// SQLite passes each text with its byte length and no terminator, so both lengths go to the
// comparison; the first argument is the user data, given as nullptr at registration.
int storeCollation(void*, int aLength, const void* a, int bLength, const void* b)
{
    return HisText::compareUtf8(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

// SQLite of the driver's connection, which the store's collation is
// registered on.
sqlite3* driverHandle(const QSqlDatabase& db)
{
    // The driver wraps its raw pointer in a QVariant; the type name is checked before the cast so
    // that a handle of any other type yields nullptr rather than a misread pointer.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// As the store declares its date-time columns.
bool declaredDateTime(const char* declared)
{
    // Upper-cased so that "datetime" and "DateTime" match alike; e.g. "TIMESTAMP" and
    // "SMALLDATETIME" count, while any type naming MONEY never does, whatever else it contains.
    const QString type = QString::fromUtf8(declared).toUpper();
    return !type.contains(QLatin1String("MONEY"))
           && (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")));
}

// QSqlDatabase keeps connections in a process-wide registry keyed by name, so each peer takes the
// next number: the first is "qtsql-peer-1", the second "qtsql-peer-2".
int gConnections = 0;

}  // namespace

struct QtSqlPeer::Statement {
    explicit Statement(const QSqlDatabase& db) : query(db) {}
    QSqlQuery query;
    // Names of the result columns whose declared type is a date-time, matched in run against the
    // field names of the query's record.
    QStringList dateFields;
};

QtSqlPeer::QtSqlPeer(const QString& storeFolder)
    : connection_(QStringLiteral("qtsql-peer-%1").arg(++gConnections))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QDir(storeFolder).filePath(QStringLiteral("main.db")));
    if (!db.open()) {
        fault_ = QStringLiteral("Qt's SQLite driver: ") + db.lastError().text();
        return;
    }
    sqlite3* handle = driverHandle(db);
    if (!handle) {
        fault_ = QStringLiteral("Qt's SQLite driver gave no handle");
        return;
    }
    // Registered before any statement is prepared, so statements that use COLLATE HISTEXT find the
    // collation when they are compiled.
    sqlite3_create_collation_v2(handle, "HISTEXT", SQLITE_UTF8, nullptr, storeCollation, nullptr);
    QSqlQuery setup(db);
    for (const QString& name : SqliteConnection::databaseNames()) {
        const QString path = QDir(storeFolder).filePath(name + QStringLiteral(".db"));
        // The same page cache a file as the store's own opening gives it.
        if (!setup.exec(QStringLiteral("ATTACH DATABASE '%1' AS %2").arg(path, name))
            || !setup.exec(QStringLiteral("PRAGMA %1.cache_size = -32768").arg(name))) {
            fault_ = QStringLiteral("attaching %1: %2").arg(path, setup.lastError().text());
            return;
        }
    }
}

QtSqlPeer::~QtSqlPeer()
{
    // The queries go first, and the QSqlDatabase copy lives only in the inner block, so that no
    // object still uses the connection when removeDatabase drops it.
    statements_.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool QtSqlPeer::prepare(const std::vector<std::string>& sqls)
{
    if (!fault_.isEmpty())
        return false;
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    sqlite3* handle = driverHandle(db);
    for (const std::string& sql : sqls) {
        auto s = std::make_unique<Statement>(db);
        if (!s->query.prepare(QString::fromStdString(sql))) {
            fault_ = s->query.lastError().text() + u'\n' + QString::fromStdString(sql);
            return false;
        }
        sqlite3_stmt* st = nullptr;
        // This raw prepare only reads the declared column types; if it fails, dateFields stays
        // empty and the statement still counts as prepared. Finalizing a null statement is a no-op
        // in SQLite.
        if (sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &st, nullptr) == SQLITE_OK && st) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                if (const char* declared = sqlite3_column_decltype(st, c); declared && declaredDateTime(declared))
                    s->dateFields.append(QString::fromUtf8(sqlite3_column_name(st, c)));
        }
        sqlite3_finalize(st);
        statements_.push_back(std::move(s));
    }
    return true;
}

RawQuery::Read QtSqlPeer::run()
{
    RawQuery::Read read;
    for (const auto& s : statements_) {
        QSqlQuery& q = s->query;
        if (!q.exec()) {
            fault_ = q.lastError().text();
            // Rows already counted are discarded: -1 marks the whole run as failed.
            read.rows = -1;
            return read;
        }
        const QSqlRecord record = q.record();
        QStringList names;
        std::vector<bool> isDate;
        for (int i = 0; i < record.count(); ++i) {
            names.append(record.fieldName(i));
            // Whether a column is a date is worked out once per statement, not once per row.
            isDate.push_back(s->dateFields.contains(names.back()));
        }
        while (q.next()) {
            ++read.rows;
            for (qsizetype i = 0; i < names.size(); ++i) {
                // Each field is looked up by name rather than by index, so every row pays for the
                // name lookup.
                QVariant v = q.value(names[i]);
                if (isDate[size_t(i)] && !v.isNull())
                    v = QDateTime::fromString(v.toString(), Qt::ISODate);
                // Only null fields add to the checksum; e.g. a statement with 3 rows and one null
                // field in each row adds 3.
                read.checksum += v.isNull() ? 1 : 0;
            }
        }
    }
    return read;
}
