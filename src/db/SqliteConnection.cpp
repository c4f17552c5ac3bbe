#include "db/SqliteConnection.h"

#include "db/CallText.h"
#include "db/DateText.h"
#include "db/HisText.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The store's failures, told as the store's: SQLite's own name tells a
// nurse nothing.
const QString kSource = storeErrorSource();

// A damaged file, named, with what to do about it, and SQLite's text after
// it for IT staff.
AppError damagedFileError(const QString& file, const QString& engineText)
{
    return AppError(ErrNo::DatabaseDamaged, kSource,
                    QStringLiteral("数据库文件已损坏: %1\n请关闭本程序，由信息科用备份恢复该文件后再启动。\nSQLite: %2")
                        .arg(QDir::toNativeSeparators(file), engineText));
}

// ---- functions the dialect needs -----------------------------------------------------------

int hisTextCollation(void*, int aLength, const void* a, int bLength, const void* b)
{
    return HisText::compareUtf8(static_cast<const char*>(a), aLength, static_cast<const char*>(b),
                                bLength);
}

QString textArgument(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void getdateFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray now = DateText::format(QDateTime::currentDateTime()).toUtf8();
    sqlite3_result_text(ctx, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

// x LIKE pattern [ESCAPE e]: SQLite passes (pattern, x[, e]).
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    QChar escape;
    if (argc == 3) {
        const QString e = textArgument(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // The pattern is read once a statement while it stays the same (SQLite
    // keeps it with the argument); a kept one of another escape is made anew.
    const auto* kept = static_cast<const HisText::LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<HisText::LikePattern> made;
    if (!kept || kept->escape() != escape) {
        made = std::make_unique<HisText::LikePattern>(textArgument(argv[0]), escape);
        kept = made.get();
    }
    // A start to match is compared on the stored bytes: most of the call
    // was making a text of every row's value.
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int bytes = sqlite3_value_bytes(argv[1]);
    const std::optional<bool> onBytes = kept->matchesUtf8(value, bytes);
    sqlite3_result_int(ctx, onBytes ? *onBytes : kept->matches(QString::fromUtf8(value, bytes)));
    if (made)
        sqlite3_set_auxdata(ctx, 0, made.release(), [](void* p) { delete static_cast<HisText::LikePattern*>(p); });
}

// The typed text of a matching function, folded on the first row and kept
// by SQLite for the rest of the statement while the argument stays the same.
const HisText::FoldedText* foldedArgument(sqlite3_context* ctx, sqlite3_value** argv, int i,
                                          std::unique_ptr<HisText::FoldedText>& made)
{
    if (const auto* kept = static_cast<const HisText::FoldedText*>(sqlite3_get_auxdata(ctx, i)))
        return kept;
    made = std::make_unique<HisText::FoldedText>(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                                                 sqlite3_value_bytes(argv[i]));
    return made.get();
}

// Hands the text folded on this row to SQLite, once the row's answer is
// known: SQLite may drop it at once.
void keepFolded(sqlite3_context* ctx, int i, std::unique_ptr<HisText::FoldedText>& made)
{
    if (made)
        sqlite3_set_auxdata(ctx, i, made.release(),
                            [](void* p) { delete static_cast<HisText::FoldedText*>(p); });
}

// Whether the value (not null) begins with (holds) the text.
bool found(const HisText::FoldedText& text, sqlite3_value* value, bool anywhere)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int n = sqlite3_value_bytes(value);
    return anywhere ? text.inUtf8(p, n) : text.beginsUtf8(p, n);
}

// histext_starts(value, text), histext_contains(value, text): LIKE with a
// literal text, case and trailing blanks as HISTEXT sees them.
template <bool Anywhere>
void findFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::unique_ptr<HisText::FoldedText> made;
    const HisText::FoldedText* text = foldedArgument(ctx, argv, 1, made);
    sqlite3_result_int(ctx, found(*text, argv[0], Anywhere));
    keepFolded(ctx, 1, made);
}

// histext_lookup(input code, code, name, text): the pinyin lookups'
// condition "histext_starts(input code, text) or histext_starts(code, text)
// or histext_contains(name, text)" in one call a row, which they run on every
// row of a dictionary class. 0 where that condition is null.
void lookupFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[3]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    std::unique_ptr<HisText::FoldedText> made;
    const HisText::FoldedText* text = foldedArgument(ctx, argv, 3, made);
    bool any = false;
    for (int i = 0; i < 3 && !any; ++i)
        any = sqlite3_value_type(argv[i]) != SQLITE_NULL && found(*text, argv[i], i == 2);
    sqlite3_result_int(ctx, any);
    keepFolded(ctx, 3, made);
}

// ---- values ---------------------------------------------------------------------------------

enum class Kind { Storage, Text, Integer, Real, Money, DateTime, Blob };

Kind kindOfDeclared(const char* declared)
{
    const QString t = QString::fromUtf8(declared).toUpper();
    const auto has = [&](const char* word) { return t.contains(QLatin1String(word)); };
    if (has("MONEY"))
        return Kind::Money;
    if (has("DATE") || has("TIME"))  // as SqlTranslator::isDateType
        return Kind::DateTime;
    if (has("INT"))
        return Kind::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return Kind::Text;
    if (has("BLOB"))
        return Kind::Blob;
    if (has("REAL") || has("FLOA") || has("DOUB") || has("NUMERIC") || has("DECIMAL"))
        return Kind::Real;
    return Kind::Storage;
}

Kind kindOf(const char* declared)
{
    if (!declared || !*declared)
        return Kind::Storage;
    return kindOfDeclared(declared);
}

QString valueText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

QString columnText(sqlite3_stmt* st, int c) { return valueText(sqlite3_column_value(st, c)); }

QVariant storageValue(sqlite3_value* v, int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return valueText(v);
    }
}

// A date column's stored text: the stored form read directly (it is plain
// ASCII of a fixed length, so no text is made for it), else any form the
// workstations write, else the text as it is.
QVariant dateValue(const char* p, int bytes)
{
    if (auto d = DateText::parseStored(p, bytes))
        return *d;
    const QString text = QString::fromUtf8(p, bytes);
    if (auto d = DateText::parse(text))
        return *d;
    return text;
}

// A money column's value as an amount; false when it is not one after all
// (then what is stored is handed over).
bool amountOf(sqlite3_value* v, int type, Currency& amount)
{
    try {
        // A whole number past the amounts' range raises the overflow here
        // rather than wrap.
        if (type == SQLITE_INTEGER)
            amount = Currency::fromInteger(sqlite3_value_int64(v));
        else if (type == SQLITE_FLOAT)
            amount = Currency::fromDouble(sqlite3_value_double(v));
        else if (type == SQLITE_TEXT)
            amount = Currency::fromString(valueText(v));
        else
            return false;
        return true;
    } catch (const AppError&) {
    }
    return false;
}

// The value of a column whose storage type (not Null) was read already.
QVariant typedValue(sqlite3_value* v, Kind kind, int type)
{
    switch (kind) {
    case Kind::Text:
        return valueText(v);
    case Kind::Integer:
        return storageValue(v, type);
    case Kind::Real:
        if (type == SQLITE_INTEGER)
            return double(sqlite3_value_int64(v));
        return storageValue(v, type);
    case Kind::Money:
        if (Currency amount; amountOf(v, type, amount))
            return QVariant::fromValue(amount);
        return storageValue(v, type);
    case Kind::DateTime:
        if (type == SQLITE_TEXT)
            return dateValue(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        return storageValue(v, type);
    case Kind::Blob:
    case Kind::Storage:
        break;
    }
    return storageValue(v, type);
}

QVariant readValue(sqlite3_stmt* st, int c, Kind kind)
{
    sqlite3_value* v = sqlite3_column_value(st, c);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return QVariant();
    return typedValue(v, kind, type);
}

struct StatementGuard
{
    sqlite3_stmt* st;
    ~StatementGuard() { sqlite3_finalize(st); }
};

// Whether a text was one statement: nothing but blanks after it. (A text
// with a comment after its statement is only never kept.)
bool onlyBlanks(const char* p, const char* end)
{
    for (; p < end; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

bool isSchemaChange(sqlite3_stmt* st)
{
    const char* text = sqlite3_sql(st);
    if (!text)
        return false;
    const QString sql = QString::fromUtf8(text).trimmed();
    return sql.startsWith(u"create", Qt::CaseInsensitive) || sql.startsWith(u"drop", Qt::CaseInsensitive)
           || sql.startsWith(u"alter", Qt::CaseInsensitive)
           || sql.startsWith(u"attach", Qt::CaseInsensitive)
           || sql.startsWith(u"detach", Qt::CaseInsensitive);
}

} // namespace

// ---- opening --------------------------------------------------------------------------------

const QStringList& SqliteConnection::databaseNames()
{
    static const QStringList names = {
        QStringLiteral("hiscomm"), QStringLiteral("medrec"), QStringLiteral("ordadm"),
        QStringLiteral("inpbill"), QStringLiteral("inpadm"), QStringLiteral("exam"),
        QStringLiteral("phamstorenew"), QStringLiteral("lab_db")};
    return names;
}

QStringList SqliteConnection::storeFileNames()
{
    QStringList files{QStringLiteral("main.db"), QStringLiteral("main.db-journal")};
    for (const QString& name : databaseNames()) {
        files.append(name + QStringLiteral(".db"));
        files.append(name + QStringLiteral(".db-journal"));
    }
    return files;
}

namespace {

// The store's collation and the functions its statements call: every
// connection to a store file has them, or its indexes cannot be read.
void registerStoreFunctions(sqlite3* raw)
{
    sqlite3_create_collation_v2(raw, "HISTEXT", SQLITE_UTF8, nullptr, hisTextCollation, nullptr);
    sqlite3_create_function_v2(raw, "getdate", 0, SQLITE_UTF8, nullptr, getdateFunction, nullptr,
                               nullptr, nullptr);
    for (int argc : {2, 3})
        sqlite3_create_function_v2(raw, "like", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(raw, "histext_starts", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               findFunction<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(raw, "histext_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               findFunction<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(raw, "histext_lookup", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               lookupFunction, nullptr, nullptr, nullptr);
}

} // namespace

namespace {

// SQLite's integrity check of the file opened with flags: the problems it
// finds, and the extended result code of the failure that stopped it
// (SQLITE_OK when none did).
int integrityCheck(const QString& path, int flags, QStringList& problems)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    auto fail = [&] {
        problems << (raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory"));
        rc = raw ? sqlite3_extended_errcode(raw) : SQLITE_NOMEM;
    };
    if (rc != SQLITE_OK) {
        fail();
        sqlite3_close_v2(raw);
        return rc;
    }
    // A nuvarel that is committing holds the file for a moment, as it would
    // hold it from another nuvarel.
    sqlite3_busy_timeout(raw, 5000);
    registerStoreFunctions(raw);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
        fail();
    } else {
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(st)) == SQLITE_ROW) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (line != QLatin1String("ok"))
                problems << line;
        }
        if (step != SQLITE_DONE)
            fail();
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(raw);
    return rc;
}

} // namespace

SqliteConnection::FileCheck SqliteConnection::checkFile(const QString& path)
{
    FileCheck check;
    // Read only, so that a sound file is never written; SQLite then refuses
    // to read a file whose journal tells of a save cut short, rather than
    // show pages that save left half written.
    if (integrityCheck(path, SQLITE_OPEN_READONLY, check.problems) != SQLITE_READONLY_ROLLBACK)
        return check;
    // The rollback the program's next use of the file would make (each file
    // of that save has a journal of its own, rolled back at its own turn),
    // after which the file is checked as that use would read it. A file or
    // folder this process may not write keeps its journal, and only what
    // SQLite finds damaged is called so.
    check.problems.clear();
    const int rc = integrityCheck(path, SQLITE_OPEN_READWRITE, check.problems);
    const int primary = rc & 0xff;
    check.cutShortSave =
        rc == SQLITE_OK ? FileCheck::CutShortSave::RolledBack : FileCheck::CutShortSave::NotRolledBack;
    if (rc != SQLITE_OK && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) {
        check.rollbackError = check.problems.join(QStringLiteral("; "));
        check.problems.clear();
    }
    return check;
}

SqliteConnection::SqliteConnection(sqlite3* db, QString folder)
    : db_(db), folder_(std::move(folder))
{
}

SqliteConnection::~SqliteConnection()
{
    kept_.clear();
    if (depth_ > 0 || !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

std::shared_ptr<SqliteConnection> SqliteConnection::openAt(const QString& mainPath, const QString& folder,
                                                     Writes writes)
{
    DateText::readLocalZoneOnce();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(mainPath.toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        sqlite3_close_v2(raw);
        throw AppError(ErrNo::SqlError, kSource,
                       QStringLiteral("无法打开数据库文件: %1\n请检查该文件及其文件夹的权限。\nSQLite: %2")
                           .arg(QDir::toNativeSeparators(mainPath), message));
    }
    std::shared_ptr<SqliteConnection> c(new SqliteConnection(raw, folder));
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    registerStoreFunctions(raw);
    c->exec("PRAGMA foreign_keys = OFF");
    for (const QString& name : databaseNames()) {
        const QString path =
            folder.isEmpty() ? QStringLiteral(":memory:") : QDir(folder).filePath(name + QStringLiteral(".db"));
        try {
            c->execute(QStringLiteral("ATTACH DATABASE ? AS ") + name, {path});
        } catch (const AppError& e) {
            // The file that failed is known here, whatever the message says.
            const QString engineText = QString::fromUtf8(sqlite3_errmsg(raw));
            if (e.Number == ErrNo::DatabaseDamaged)
                throw damagedFileError(path, engineText);
            throw AppError(e.Number, e.Source,
                           QStringLiteral("无法打开数据库文件: %1\n请检查该文件及其文件夹的权限。\nSQLite: %2")
                               .arg(QDir::toNativeSeparators(path), engineText));
        }
    }
    // Set once for all files in one go. Each ATTACH has read its file's
    // schema already, so these pragmas cost no further parse.
    QString pragmas;
    for (const QString& name : QStringList{QStringLiteral("main")} + databaseNames()) {
        // The dictionaries (the price list above all) are read whole by the
        // lookups; SQLite's default of 2 MB a file would read them from the
        // file again on every pass. Pages are taken only as they are read.
        if (name != QLatin1String("main"))  // it holds no table
            pragmas += QStringLiteral("PRAGMA %1.cache_size = -32768;").arg(name);
        if (folder.isEmpty())
            continue;
        if (writes == Writes::Durable) {
            // A rollback journal (not WAL) keeps a commit over several files
            // atomic. DELETE is SQLite's default, but WAL would be kept in a
            // file that someone else switched to it.
            pragmas += QStringLiteral("PRAGMA %1.journal_mode = DELETE;").arg(name);
        } else {
            pragmas += QStringLiteral("PRAGMA %1.journal_mode = MEMORY;PRAGMA %1.synchronous = OFF;").arg(name);
        }
    }
    c->exec(pragmas.toUtf8().constData());
    return c;
}

std::shared_ptr<SqliteConnection> SqliteConnection::open(const QString& folder, Writes writes)
{
    if (!makePrivateFolder(folder))
        throw AppError(ErrNo::SqlError, kSource, QStringLiteral("无法创建数据库文件夹：") + folder);
    QStringList created;  // schema names of the files this opening makes
    for (const QString& name : QStringList{QStringLiteral("main")} + databaseNames())
        if (!QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".db"))))
            created.append(name);
    std::shared_ptr<SqliteConnection> store =
        openAt(QDir(folder).filePath(QStringLiteral("main.db")), QDir(folder).absolutePath(), writes);
    // The files hold patient data: only their owner reads them. SQLite makes
    // new files readable by all, and sets an empty file back to that mode
    // whenever it opens one; it gives each journal its database's mode. So
    // the mode is set first, and then every new file gets its header, also
    // one that will never hold a table (main): no file of a store stays empty.
    if (created.isEmpty())
        return store;
    for (const QString& name : created)
        ::chmod(QFile::encodeName(QDir(folder).filePath(name + QStringLiteral(".db"))).constData(), 0600);
    // One transaction for all of them: one sync, not one a file.
    store->exec("BEGIN");
    for (const QString& name : created)
        store->exec(QStringLiteral("PRAGMA %1.user_version = 1").arg(name).toUtf8().constData());
    store->exec("COMMIT");
    return store;
}

std::shared_ptr<SqliteConnection> SqliteConnection::openInMemory()
{
    return openAt(QStringLiteral(":memory:"), QString(), Writes::Durable);
}

// ---- running ----------------------------------------------------------------------------------

void SqliteConnection::raise() const
{
    raise(QString::fromUtf8(sqlite3_errmsg(db_)));
}

void SqliteConnection::raise(const QString& engineText) const
{
    const QString inFolder =
        folder_.isEmpty() ? QString() : QStringLiteral("（数据库文件夹: %1）").arg(QDir::toNativeSeparators(folder_));
    QString lead;
    switch (sqlite3_errcode(db_) & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: {
        const QString file = damagedFile();
        if (!file.isEmpty())
            throw damagedFileError(file, engineText);
        throw AppError(ErrNo::DatabaseDamaged, kSource,
                       QStringLiteral("数据库文件已损坏%1\n请关闭本程序，由信息科用备份恢复后再启动。\nSQLite: %2")
                           .arg(inFolder, engineText));
    }
    case SQLITE_FULL:
        lead = QStringLiteral("磁盘已满，数据库无法写入%1\n请清理磁盘空间后重试。").arg(inFolder);
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        lead = QStringLiteral("数据库文件无法打开或写入%1\n请检查该文件夹及其中文件的权限。").arg(inFolder);
        break;
    case SQLITE_IOERR:
        lead = QStringLiteral("读写数据库文件出错%1\n请检查磁盘。").arg(inFolder);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        lead = QStringLiteral("数据库正被其他程序使用，请稍后重试。");
        break;
    default:
        lead = QStringLiteral("数据库操作失败。");
        break;
    }
    throw AppError(ErrNo::SqlError, kSource, lead + QStringLiteral("\nSQLite: ") + engineText);
}

// SQLite says that a page is damaged, not in which of the attached files:
// each file's own quick check tells. It reads the files whole, which only a
// damaged store pays for, and once.
QString SqliteConnection::damagedFile() const
{
    if (!damaged_.isEmpty())
        return damaged_;
    for (const QString& name : QStringList{QStringLiteral("main")} + databaseNames()) {
        const char* file = sqlite3_db_filename(db_, name.toUtf8().constData());
        if (!file || !*file)
            continue;
        sqlite3_stmt* st = nullptr;
        const QByteArray check = QStringLiteral("PRAGMA %1.quick_check(1)").arg(name).toUtf8();
        bool whole = false;
        if (sqlite3_prepare_v2(db_, check.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            whole = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
        if (!whole) {
            damaged_ = QString::fromUtf8(file);
            break;
        }
    }
    return damaged_;
}

void SqliteConnection::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        raise(text);
    }
}

void SqliteConnection::executeOwn(const QString& sql)
{
    forgetSchema();
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raise();
}

QList<SqlTranslator::Column> SqliteConnection::columnsOf(const QString& schema, const QString& table)
{
    const QString key = schema.toLower() + u'.' + table.toLower();
    auto it = columnCache_.find(key);
    if (it != columnCache_.end())
        return *it;
    const QString sql = QStringLiteral("PRAGMA ")
                        + (schema.isEmpty() ? QString() : u'"' + QString(schema).replace(u'"', QStringLiteral("\"\"")) + u'"' + u'.')
                        + QStringLiteral("table_info('") + QString(table).replace(u'\'', QStringLiteral("''")) + QStringLiteral("')");
    const QByteArray text = sql.toUtf8();
    QList<SqlTranslator::Column> columns;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK && st) {
        StatementGuard guard{st};
        while (sqlite3_step(st) == SQLITE_ROW)
            columns.append({columnText(st, 1), columnText(st, 2)});
    } else {
        sqlite3_finalize(st);
    }
    // Tables not there yet are looked up again next time.
    if (!columns.isEmpty())
        columnCache_.insert(key, columns);
    return columns;
}

SqlTranslator::Translation SqliteConnection::translate(const QString& sql, bool& complete)
{
    // A table not there yet makes the translation incomplete: it is made
    // anew next time, when the table may have its columns.
    auto columns = [this, &complete](const QString& schema, const QString& table) {
        auto list = columnsOf(schema, table);
        complete = complete && !list.isEmpty();
        return list;
    };
    // One compared column's type is a lookup in the schema SQLite holds,
    // where the table's list would cost a statement of its own.
    auto isDateColumn = [this, &complete](const QString& schema, const QString& table,
                                          const QString& column) -> std::optional<bool> {
        const QByteArray s = schema.toUtf8();
        const QByteArray t = table.toUtf8();
        const QByteArray c = column.toUtf8();
        const char* inSchema = schema.isEmpty() ? nullptr : s.constData();
        const char* type = nullptr;
        if (sqlite3_table_column_metadata(db_, inSchema, t.constData(), c.constData(), &type, nullptr, nullptr, nullptr,
                                          nullptr)
            == SQLITE_OK)
            return SqlTranslator::isDateType(QByteArrayView(type ? type : ""));
        if (sqlite3_table_column_metadata(db_, inSchema, t.constData(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr)
            != SQLITE_OK)
            complete = false;
        return std::nullopt;
    };
    return SqlTranslator::translate(sql, columns, isDateColumn);
}

SqliteConnection::Known SqliteConnection::translation(const QString& sql)
{
    if (auto known = translations_.constFind(sql); known != translations_.cend())
        return *known;
    bool complete = true;
    Known made{translate(sql, complete), {}};
    made.utf8 = made.translation.sql.toUtf8();
    if (complete) {
        if (translations_.size() >= 1000)
            translations_.clear();
        translations_.insert(sql, made);
    }
    return made;
}

Recordset SqliteConnection::execute(const QString& sql, const QVariantList& params)
{
    if (auto known = translations_.constFind(sql); known != translations_.cend())
        return run(known->utf8, params, known->translation.dateParameters);
    if (auto call = CallText::recognise(sql))
        return callProcedure(call->name, call->args);
    const Known t = translation(sql);
    return run(t.utf8, params, t.translation.dateParameters);
}

namespace {

void bindValue(sqlite3_stmt* st, int index, const QVariant& v, bool dateParameter)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    auto bindText = [&](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            sqlite3_bind_double(st, index, v.toDouble());
        else
            sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        return;
    case QMetaType::QDateTime:
        bindText(DateText::format(v.toDateTime()));
        return;
    case QMetaType::QDate:
        bindText(DateText::format(v.toDate().startOfDay()));
        return;
    case QMetaType::QTime:
        bindText(DateText::format(QDateTime(QDate(1900, 1, 1), v.toTime())));
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QString:
        if (dateParameter) {
            const auto stored = DateText::normalise(v.toString());
            if (!stored)
                throw AppError(ErrNo::SqlError, kSource,
                               QStringLiteral("从字符串转换日期和/或时间时，转换失败。"));
            bindText(*stored);
        } else {
            bindText(v.toString());
        }
        return;
    default:
        break;
    }
    if (v.typeId() == qMetaTypeId<Currency>()) {
        sqlite3_bind_double(st, index, v.value<Currency>().toDouble());
        return;
    }
    bindText(v.toString());
}

} // namespace

namespace {

// Binds the statement's share of params, from params[used] on; used moves past it.
void bindShare(sqlite3_stmt* st, const QVariantList& params, int& used, const QList<int>& dateParams)
{
    const int count = sqlite3_bind_parameter_count(st);
    if (used + count > params.size())
        throw AppError(ErrNo::SqlError, kSource,
                       QStringLiteral("语句需要 %1 个参数，只给了 %2 个。")
                           .arg(used + count)
                           .arg(params.size()));
    for (int i = 0; i < count; ++i)
        bindValue(st, i + 1, params[used + i], dateParams.contains(used + i));
    used += count;
}

} // namespace

// What a statement's result looks like: computed once per preparation, since
// the column names and declared types are the same for every run of it.
struct SqliteConnection::Shape
{
    FieldNames fields;  // with where each kept column is stored (Recordset::columnOrigin)
    QList<int> kept;
    QList<int> kinds;
    int prepared = -1;  // SQLite's re-preparation count the shape belongs to
};

struct SqliteConnection::Kept
{
    sqlite3_stmt* st = nullptr;
    Shape shape;
    bool busy = false;  // being stepped: a nested run of the same text prepares its own
    ~Kept() { sqlite3_finalize(st); }
};

// A kept statement while it runs. Reset on every way out, so a kept
// statement never holds a read transaction or its parameters past its run.
struct SqliteConnection::Running
{
    std::shared_ptr<Kept> k;
    explicit Running(std::shared_ptr<Kept> kept) : k(std::move(kept)) { k->busy = true; }
    ~Running()
    {
        sqlite3_reset(k->st);
        sqlite3_clear_bindings(k->st);
        k->busy = false;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

namespace {

int reprepareCount(sqlite3_stmt* st)
{
    return sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
}

// "inpadm.pats_in_hospital.total_charges": the store's own name of a result
// column, under whatever name the statement gives it; empty for a column the
// statement computes.
QString originOf(sqlite3_stmt* st, int c)
{
    const char* table = sqlite3_column_table_name(st, c);
    const char* column = sqlite3_column_origin_name(st, c);
    if (!table || !column)
        return QString();
    const char* database = sqlite3_column_database_name(st, c);
    QString origin = QString::fromUtf8(table) + u'.' + QString::fromUtf8(column);
    if (database && qstrcmp(database, "main") != 0)
        origin.prepend(QString::fromUtf8(database) + u'.');
    return origin;
}

} // namespace

void SqliteConnection::describe(sqlite3_stmt* st, Shape& shape)
{
    // SQLite prepares a statement again when the schema it read changed
    // (another connection's ALTER, say); the shape follows it.
    const int prepared = reprepareCount(st);
    if (shape.prepared == prepared)
        return;
    shape = Shape();
    shape.prepared = prepared;
    const int columns = sqlite3_column_count(st);
    QStringList names;
    QStringList origins;
    names.reserve(columns);
    shape.kept.reserve(columns);
    shape.kinds.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        // a.*, b.* may name a column twice; the first one is the field.
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
        if (seen)
            continue;
        names.append(name);
        shape.kept.append(c);
        shape.kinds.append(int(kindOf(sqlite3_column_decltype(st, c))));
        origins.append(originOf(st, c));
    }
    shape.fields = FieldNames(std::move(names), std::move(origins));
}

Recordset SqliteConnection::read(sqlite3_stmt* st, Shape& shape, const QVariantList& params, int& used,
                                 const QList<int>& dateParams)
{
    bindShare(st, params, used, dateParams);

    int rc = sqlite3_step(st);
    describe(st, shape);
    const int width = int(shape.kept.size());
    std::vector<std::vector<QVariant>> rows;
    for (; rc != SQLITE_DONE; rc = sqlite3_step(st)) {
        if (rc != SQLITE_ROW)
            raise();
        std::vector<QVariant>& row = rows.emplace_back();
        row.reserve(size_t(width));
        for (int k = 0; k < width; ++k)
            row.push_back(readValue(st, shape.kept[k], Kind(shape.kinds[k])));
    }
    return Recordset(shape.fields, std::move(rows));
}

Recordset SqliteConnection::run(const QByteArray& utf8, const QVariantList& params, const QList<int>& dateParams)
{
    int used = 0;
    auto checkAllUsed = [&] {
        if (used != params.size())
            throw AppError(ErrNo::SqlError, kSource,
                           QStringLiteral("语句只需要 %1 个参数，却给了 %2 个。").arg(used).arg(params.size()));
    };

    if (auto found = kept_.find(utf8); found != kept_.end() && !(*found)->busy) {
        Running running(*found);
        Recordset rs = read(running.k->st, running.k->shape, params, used, dateParams);
        checkAllUsed();
        return rs;
    }

    // SQLite reads a text only up to a NUL and would hand the same place
    // back for ever; whatever follows a NUL is never run.
    if (utf8.contains('\0'))
        throw AppError(ErrNo::SqlError, kSource, QStringLiteral("语句中有空字符（NUL），不能执行。"));
    const char* tail = utf8.constData();
    const char* const end = tail + utf8.size();
    std::optional<Recordset> result;
    bool first = true;
    while (tail < end) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, tail, int(end - tail), SQLITE_PREPARE_PERSISTENT, &st, &tail)
            != SQLITE_OK)
            raise();
        if (!st)
            continue;  // blanks or a comment after the last statement
        StatementGuard guard{st};
        const bool only = first && onlyBlanks(tail, end);
        first = false;
        Shape shape;
        Recordset rs = read(st, shape, params, used, dateParams);
        const bool schemaChange = isSchemaChange(st);
        if (schemaChange)
            forgetSchema();
        if (shape.fields.size() > 0 || !result)
            result = std::move(rs);
        if (only && !schemaChange) {
            checkAllUsed();
            keep(utf8, st, std::move(shape));
            guard.st = nullptr;
            return std::move(*result);
        }
    }
    checkAllUsed();
    return result ? std::move(*result) : Recordset();
}

// The row a kept statement stands on, read cell by cell as read() reads it.
struct SqliteConnection::Cells final : RowCells
{
    Cells(SqliteConnection& c, sqlite3_stmt* st, const Shape& shape) : c_(c), st_(st), shape_(shape) {}

    QVariant value(int column) override
    {
        return readValue(st_, shape_.kept[column], Kind(shape_.kinds[column]));
    }

    // The typed readers answer as value() would, reading the cell straight
    // from the statement; the few cells whose value takes more than its
    // storage type to tell (an amount stored as a text, say) go through
    // value().
    bool text(int column, QString& out) override
    {
        const Kind kind = kindAt(column);
        sqlite3_value* v = cellAt(column);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL)
            return false;
        if (kind == Kind::Money || kind == Kind::DateTime) {
            if (type != SQLITE_TEXT)
                return false;
            return RowCells::text(column, out);
        }
        if (kind != Kind::Text && type != SQLITE_TEXT)
            return false;
        out = valueText(v);
        return true;
    }

    bool money(int column, Currency& out) override
    {
        if (kindAt(column) != Kind::Money)
            return false;
        sqlite3_value* v = cellAt(column);
        const int type = sqlite3_value_type(v);
        return type != SQLITE_NULL && amountOf(v, type, out);
    }

    bool integer(int column, qlonglong& out) override
    {
        const Kind kind = kindAt(column);
        if (kind == Kind::Money)
            return RowCells::integer(column, out);
        if (kind == Kind::Text || kind == Kind::Real)
            return false;
        sqlite3_value* v = cellAt(column);
        if (sqlite3_value_type(v) != SQLITE_INTEGER)
            return false;
        out = sqlite3_value_int64(v);
        return true;
    }

    bool real(int column, double& out) override
    {
        const Kind kind = kindAt(column);
        if (kind == Kind::Money)
            return RowCells::real(column, out);
        if (kind == Kind::Text)
            return false;
        sqlite3_value* v = cellAt(column);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_FLOAT)
            out = sqlite3_value_double(v);
        else if (kind == Kind::Real && type == SQLITE_INTEGER)
            out = double(sqlite3_value_int64(v));
        else
            return false;
        return true;
    }

    bool dateAndTime(int column, DateText::DateAndTime& out) override
    {
        if (kindAt(column) == Kind::DateTime) {
            sqlite3_value* v = cellAt(column);
            if (sqlite3_value_type(v) == SQLITE_TEXT) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                if (const auto stored = DateText::storedDateAndTime(p, sqlite3_value_bytes(v))) {
                    out = *stored;
                    return true;
                }
            }
        }
        return RowCells::dateAndTime(column, out);
    }

private:
    QString origin(int column) override { return shape_.fields.origin(column); }

    Kind kindAt(int column) const { return Kind(shape_.kinds[column]); }
    sqlite3_value* cellAt(int column) const { return sqlite3_column_value(st_, shape_.kept[column]); }

    SqliteConnection& c_;
    sqlite3_stmt* st_;
    const Shape& shape_;
};

void SqliteConnection::eachRow(const QString& sql, const QVariantList& params,
                               const std::function<void(const FieldNames& names)>& fields,
                               const std::function<void(RowCells& cells)>& row)
{
    // A statement run before and kept prepared is read straight to the
    // caller. Anything else (a first run, a procedure, several statements,
    // parameters that do not fit) goes the way of execute(), which keeps the
    // statement for the next time or raises what it raises.
    const Known* known = nullptr;
    std::shared_ptr<Kept> kept;
    if (const auto at = translations_.find(sql); at != translations_.end()) {
        known = &*at;
        kept = keptOf(*at);
    } else if (!CallText::recognise(sql)) {
        known = keepForReading(sql, kept);
    }
    if (!kept || kept->busy || sqlite3_bind_parameter_count(kept->st) != params.size()) {
        Connection::eachRow(sql, params, fields, row);
        return;
    }
    Running running(std::move(kept));
    sqlite3_stmt* st = running.k->st;
    int used = 0;
    bindShare(st, params, used, known->translation.dateParameters);
    int rc = sqlite3_step(st);
    describe(st, running.k->shape);
    const Shape& shape = running.k->shape;
    fields(shape.fields);
    Cells cells(*this, st, shape);
    for (; rc != SQLITE_DONE; rc = sqlite3_step(st)) {
        if (rc != SQLITE_ROW)
            raise();
        row(cells);
    }
}

std::shared_ptr<SqliteConnection::Kept> SqliteConnection::keptOf(Known& known)
{
    if (std::shared_ptr<Kept> k = known.kept.lock())
        return k;
    const auto found = kept_.constFind(known.utf8);
    if (found == kept_.cend())
        return nullptr;
    known.kept = *found;
    return *found;
}

// A statement's rows are read straight from it, on its first run too.
// What cannot be kept (a table not there yet, several statements, a text
// that does not prepare) is left to execute(), which reports what it meets.
const SqliteConnection::Known* SqliteConnection::keepForReading(const QString& sql, std::shared_ptr<Kept>& kept)
{
    bool complete = true;
    SqlTranslator::Translation t = translate(sql, complete);
    if (!complete)
        return nullptr;
    QByteArray utf8 = t.sql.toUtf8();
    if (const auto found = kept_.constFind(utf8); found != kept_.cend()) {
        kept = *found;
    } else {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const char* const end = utf8.constData() + utf8.size();
        if (sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail)
                != SQLITE_OK
            || !st || !onlyBlanks(tail, end) || isSchemaChange(st)) {
            sqlite3_finalize(st);
            return nullptr;
        }
        kept = keep(utf8, st, Shape());
    }
    if (translations_.size() >= 1000)
        translations_.clear();
    return &*translations_.insert(sql, {std::move(t), std::move(utf8), kept});
}

std::shared_ptr<SqliteConnection::Kept> SqliteConnection::keep(const QByteArray& sql, sqlite3_stmt* st, Shape shape)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // The texts a program sends are few; one that builds its texts as it
    // goes would grow the set without end, so it starts over instead.
    if (kept_.size() >= 200)
        kept_.clear();
    auto k = std::make_shared<Kept>();
    k->st = st;
    k->shape = std::move(shape);
    kept_.insert(sql, k);
    return k;
}

void SqliteConnection::forgetSchema()
{
    columnCache_.clear();
    translations_.clear();
    kept_.clear();
}

void SqliteConnection::prepareEach(const QString& sql, const QVariantList& params, const QList<int>& dateParams,
                                   const std::function<void(sqlite3_stmt*)>& step)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* const end = tail + utf8.size();
    int used = 0;
    while (tail < end) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, tail, int(end - tail), &st, &tail) != SQLITE_OK)
            raise();
        if (!st)
            continue;  // blanks or a comment after the last statement
        StatementGuard guard{st};
        bindShare(st, params, used, dateParams);
        step(st);
        if (isSchemaChange(st))
            forgetSchema();
    }
    if (used != params.size())
        throw AppError(ErrNo::SqlError, kSource,
                       QStringLiteral("语句只需要 %1 个参数，却给了 %2 个。").arg(used).arg(params.size()));
}

// ---- bulk rows ---------------------------------------------------------------------------------

SqliteConnection::RowWriter::RowWriter(SqliteConnection& connection, const QString& table,
                                       const QStringList& columns)
    : c_(connection)
{
    // The date columns, known by the columns' declared types as the
    // translation of an INSERT knows them.
    const qsizetype dot = table.lastIndexOf(u'.');
    const QList<SqlTranslator::Column> declared =
        c_.columnsOf(dot < 0 ? QString() : table.left(dot), table.mid(dot + 1));
    for (const QString& column : columns) {
        bool date = false;
        for (const SqlTranslator::Column& d : declared)
            if (d.name.compare(column, Qt::CaseInsensitive) == 0)
                date = SqlTranslator::isDateType(d.declaredType);
        dateColumns_.append(date);
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")),
                                    QStringList(columns.size(), QStringLiteral("?")).join(u','))
                               .toUtf8();
    if (sqlite3_prepare_v3(c_.db_, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st_,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(st_);
        st_ = nullptr;
        c_.raise();
    }
}

SqliteConnection::RowWriter::~RowWriter() { sqlite3_finalize(st_); }

void SqliteConnection::RowWriter::add(const QVariantList& row)
{
    if (row.size() != dateColumns_.size())
        throw AppError(ErrNo::SqlError, kSource,
                       QStringLiteral("语句需要 %1 个参数，却给了 %2 个。").arg(dateColumns_.size()).arg(row.size()));
    sqlite3_reset(st_);
    for (int i = 0; i < row.size(); ++i)
        bindValue(st_, i + 1, row[i], dateColumns_[i]);
    if (sqlite3_step(st_) != SQLITE_DONE) {
        c_.raise();
    }
}

Recordset SqliteConnection::callProcedure(const QString& qualifiedName, const QVariantList& args)
{
    const ProcedureFn* found = findProcedure(qualifiedName);
    if (!found)
        throw AppError(ErrNo::SqlError, kSource,
                       QStringLiteral("找不到存储过程 '%1'。").arg(qualifiedName));
    const ProcedureFn fn = *found;
    return fn(*this, args);
}

// ---- transactions -------------------------------------------------------------------------------

void SqliteConnection::beginTransaction()
{
    // Nested begins count, as SQL Server's transaction count does; only the
    // outermost commit stores.
    if (depth_ == 0)
        exec("BEGIN IMMEDIATE");
    ++depth_;
}

void SqliteConnection::commit()
{
    if (depth_ == 0)
        throw AppError(ErrNo::SqlError, kSource, QStringLiteral("COMMIT 没有对应的 BEGIN TRANSACTION。"));
    if (depth_ == 1)
        exec("COMMIT");  // on failure the transaction stays open for the rollback
    --depth_;
}

void SqliteConnection::rollback()
{
    depth_ = 0;
    if (!sqlite3_get_autocommit(db_))
        exec("ROLLBACK");
}

bool SqliteConnection::inTransaction() const { return depth_ > 0; }
