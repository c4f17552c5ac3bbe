#pragma once

#include "db/Connection.h"
#include "db/DateText.h"
#include "db/SqlTranslator.h"

#include <QHash>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The embedded store: one SQLite file per hospital database, attached under
// the database's name to one main file, so that "hiscomm.dbo.price_list" is
// "hiscomm.price_list" after translation and one transaction spans all of
// them (rollback journal; the main database is a file so that a commit over
// several files stays atomic).
//
// Text is compared by the HISTEXT collation (case and trailing blanks do not
// count); getdate() and LIKE behave as on SQL Server. Values come back by the
// declared column type: TEXT as QString, INTEGER/SMALLINT/INT as qlonglong,
// REAL/NUMERIC/DECIMAL as double, MONEY as Currency, DATETIME as QDateTime;
// expression columns by what SQLite holds. Stored procedures are C++
// functions registered by name (registerProcedure) and called by either call
// form, never run as SQL.
//
// One thread at a time uses a connection (it may be opened on another one):
// its kept statements and translations are not shared-safe, so SQLite's own
// lock around every call, which a lookup of thousands of rows pays per
// column read, is left out.
class SqliteConnection : public Connection
{
public:
    // How the files of a store are written.
    enum class Writes {
        // Synced at each commit: the store in use.
        Durable,
        // Never synced, and a transaction's journal kept in memory: a store
        // built in a private folder, that is thrown away whole when the build
        // fails and synced once by its builder before it is put in place.
        Unsynced,
    };

    // The store in folder (created when missing): main.db and <name>.db for
    // each of databaseNames().
    static std::shared_ptr<SqliteConnection> open(const QString& folder, Writes writes = Writes::Durable);
    // The same databases, all in memory: for tests.
    static std::shared_ptr<SqliteConnection> openInMemory();

    // hiscomm, medrec, ordadm, inpbill, inpadm, exam, phamstorenew, lab_db.
    static const QStringList& databaseNames();
    // Every file a store folder may hold (databases and their journals).
    static QStringList storeFileNames();
    // What the check of one database file of a store found.
    struct FileCheck {
        // A save cut short (the process killed or the power lost while it
        // committed) leaves the file's journal behind, which SQLite rolls
        // back at the file's next use by a process that may write it.
        enum class CutShortSave {
            None,
            RolledBack,     // here, before the check, as the program's next start would
            NotRolledBack,  // the file was not checked: damaged (problems), or not to be written by this process
        };
        CutShortSave cutShortSave = CutShortSave::None;
        // NotRolledBack without problems: what SQLite said when it tried.
        QString rollbackError;
        // What SQLite's integrity check finds wrong; empty when nothing is. A
        // file that cannot be opened or read gives the error.
        QStringList problems;
    };
    // SQLite's integrity check of one database file of a store, with the
    // store's own collation (which a plain sqlite3 shell lacks, so its check
    // stops at the first index). It only reads, but for a save cut short,
    // which it rolls back first.
    static FileCheck checkFile(const QString& path);

    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Recordset execute(const QString& sql, const QVariantList& params = {}) override;
    Recordset callProcedure(const QString& qualifiedName, const QVariantList& args) override;
    void eachRow(const QString& sql, const QVariantList& params,
                 const std::function<void(const FieldNames& names)>& fields,
                 const std::function<void(RowCells& cells)>& row) override;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

    QString backend() const override { return QStringLiteral("sqlite"); }

    // The folder of the store; empty in memory.
    QString folder() const { return folder_; }
    // For code that needs SQLite itself (backups, bulk loads in benchmarks).
    sqlite3* handle() const { return db_; }

    // Runs statements written for SQLite itself (the store's own schema),
    // outside the dialect translation, without parameters or results.
    void executeOwn(const QString& sql);

    // Adds rows to one of the store's own tables ("inpbill.inp_bill_detail")
    // through one statement prepared for all of them, outside the dialect
    // translation, for builders that fill a store in bulk. Values are bound
    // by execute()'s own binder, so they are stored as an INSERT with the
    // same columns stores them (a null QString is the empty text, only an
    // invalid QVariant is Null; texts for date columns in the stored form).
    class RowWriter
    {
    public:
        RowWriter(SqliteConnection& connection, const QString& table, const QStringList& columns);
        ~RowWriter();
        RowWriter(const RowWriter&) = delete;
        RowWriter& operator=(const RowWriter&) = delete;

        void add(const QVariantList& row);

    private:
        SqliteConnection& c_;
        sqlite3_stmt* st_ = nullptr;
        QList<bool> dateColumns_;
    };

private:
    SqliteConnection(sqlite3* db, QString folder);
    static std::shared_ptr<SqliteConnection> openAt(const QString& mainPath, const QString& folder, Writes writes);

    struct Shape;
    struct Kept;
    struct Running;
    struct Cells;
    struct Known;
    // A text read row by row for the first time, translated and prepared
    // to be kept as execute() keeps it; nullptr when it is not to be kept.
    // `kept` is then its kept statement.
    const Known* keepForReading(const QString& sql, std::shared_ptr<Kept>& kept);
    // The kept statement of a text translated before, if there is one.
    std::shared_ptr<Kept> keptOf(Known& known);
    // sql is the translated text as UTF-8.
    Recordset run(const QByteArray& sql, const QVariantList& params, const QList<int>& dateParams);
    // Prepares each statement of sql in turn, binds its share of params and
    // hands it to `step`, which steps it.
    void prepareEach(const QString& sql, const QVariantList& params, const QList<int>& dateParams,
                     const std::function<void(sqlite3_stmt*)>& step);
    Recordset read(sqlite3_stmt* st, Shape& shape, const QVariantList& params, int& used,
                   const QList<int>& dateParams);
    static void describe(sqlite3_stmt* st, Shape& shape);
    std::shared_ptr<Kept> keep(const QByteArray& sql, sqlite3_stmt* st, Shape shape);
    void forgetSchema();
    QList<SqlTranslator::Column> columnsOf(const QString& schema, const QString& table);
    // complete turns false when a table the text names is not in the store.
    SqlTranslator::Translation translate(const QString& sql, bool& complete);
    // sql's translation, kept for the next time when its tables all exist.
    Known translation(const QString& sql);
    void exec(const char* sql);
    // The connection's last failure, in words a nurse can act on, with
    // SQLite's own text after them.
    [[noreturn]] void raise() const;
    [[noreturn]] void raise(const QString& engineText) const;
    QString damagedFile() const;

    sqlite3* db_;
    QString folder_;
    mutable QString damaged_;  // the file SQLite's check found damaged, once found
    int depth_ = 0;
    QHash<QString, QList<SqlTranslator::Column>> columnCache_;
    // The dialect text -> its translation, for texts whose tables all exist
    // (a missing table may appear and change the translation).
    struct Known
    {
        SqlTranslator::Translation translation;
        QByteArray utf8;  // the translated text as SQLite reads it
        // Its kept statement, once found: a text read again and again is
        // not looked up a second time by its translation. Not held, so that
        // a statement dropped from the kept ones is finalized all the same.
        std::weak_ptr<Kept> kept = {};
    };
    QHash<QString, Known> translations_;
    // Translated single statements kept prepared for their next run, keyed
    // by their text; a schema change on this connection drops them all.
    QHash<QByteArray, std::shared_ptr<Kept>> kept_;
};
