/*
 * Records the SQL statements a function has SQLite run, keeps them in a file, and runs them again
 * through the C API while folding every cell read into a checksum. record and recordAsStepped run
 * the caller's function under a trace callback (traced, tracedRows) that collects each statement
 * with its bound values expanded into literals; save and load move that list through a file.
 * replay prepares each statement on every call, while Prepared prepares once in its constructor
 * and resets on each run; all of Prepared's run variants go through step. Any prepare or step
 * failure ends the process through fail.
 */
#include "RawQuery.h"

#include <QFile>
#include <QLocale>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace RawQuery {

namespace {

// Callback for sqlite3_trace_v2. On a statement event, context is the caller's vector of strings
// and x is the statement's SQL text; other event types are ignored.
int traced(unsigned type, void* context, void* p, void* x)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    // A trigger's statements come as comments naming the trigger.
    if (std::strncmp(static_cast<const char*>(x), "--", 2) == 0)
        return 0;
    // This is null when SQLite cannot build the expanded text, for example when memory runs out.
    // The statement then goes unrecorded.
    char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
    if (expanded) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(expanded);
        sqlite3_free(expanded);
    }
    return 0;
}

// Prints SQLite's message and the statement, then exits with status 1. Callers therefore need no
// error path after calling it.
[[noreturn]] void fail(sqlite3* db, const std::string& sql)
{
    std::fprintf(stderr, "raw query: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
    std::exit(1);
}

// A cell read as its value once, then asked for its type and contents:
// the cheapest reading SQLite offers, as the program reads cells. Each
// sqlite3_column_* call goes through the statement's column checks again,
// which made a raw side of many cells a sixth dearer than it need be.
void readColumn(sqlite3_stmt* st, int c, Read& read)
{
    sqlite3_value* v = sqlite3_column_value(st, c);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        read.checksum += quint64(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        read.checksum += quint64(sqlite3_value_double(v));
        break;
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_value_text(v);
        const int bytes = sqlite3_value_bytes(v);
        // A text adds its byte count plus its first byte. For example, "ab" adds 2 + 97 = 99, and
        // an empty text adds 0.
        read.checksum += quint64(bytes) + (bytes ? text[0] : 0);
        break;
    }
    case SQLITE_BLOB: {
        const void* blob = sqlite3_value_blob(v);
        // A blob adds its length, plus 1 when SQLite returns a non-null pointer. A Null, handled
        // in the default case, adds 1.
        read.checksum += quint64(sqlite3_value_bytes(v)) + (blob ? 1 : 0);
        break;
    }
    default:
        ++read.checksum;
        break;
    }
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and stepped many times, as
    // Prepared does. A prepare failure ends the program.
    if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        fail(db, sql);
    return st;
}

}  // namespace

namespace {

QString textOfValue(sqlite3_value* v)
{
    // A Null gives a null pointer and 0 bytes, so the result is a null QString.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

}  // namespace

// Read through the cell's value, as the program reads its cells: each
// sqlite3_column_* call would go through the statement's checks again.
Cell cellOf(sqlite3_stmt* st, int c)
{
    sqlite3_value* v = sqlite3_column_value(st, c);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return qint64(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: return textOfValue(v);
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: return std::monostate();
    }
}

QString textAt(sqlite3_stmt* st, int c)
{
    return textOfValue(sqlite3_column_value(st, c));
}

double realAt(sqlite3_stmt* st, int c)
{
    return sqlite3_value_double(sqlite3_column_value(st, c));
}

qint64 integerAt(sqlite3_stmt* st, int c)
{
    return sqlite3_value_int64(sqlite3_column_value(st, c));
}

QString textOf(const Cell& cell)
{
    struct Text {
        QString operator()(std::monostate) const { return QString(); }
        QString operator()(qint64 n) const { return QString::number(n); }
        // FloatingPointShortest gives the shortest text that reads back as the same double. For
        // example, 0.1 becomes "0.1".
        QString operator()(double d) const { return QString::number(d, 'g', QLocale::FloatingPointShortest); }
        QString operator()(const QString& s) const { return s; }
        QString operator()(const QByteArray& b) const { return QString::fromUtf8(b); }
    };
    return std::visit(Text(), cell);
}

namespace {

// fn run with SQLite's trace of `events` handed to callback.
void tracing(sqlite3* db, unsigned events, int (*callback)(unsigned, void*, void*, void*), void* context,
             const std::function<void()>& fn)
{
    // The trace is removed on both the normal and the throwing path, because context points at an
    // object on the caller's stack that must not outlive the call.
    sqlite3_trace_v2(db, events, callback, context);
    try {
        fn();
    } catch (...) {
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
}

}  // namespace

std::vector<std::string> record(sqlite3* db, const std::function<void()>& fn)
{
    std::vector<std::string> statements;
    tracing(db, SQLITE_TRACE_STMT, traced, &statements, fn);
    return statements;
}

namespace {

// The three vectors stay parallel. Each kept statement pushes one entry to each, and a dropped
// trigger comment pushes none.
struct Stepped {
    std::vector<std::string> statements;
    std::vector<qint64> rows;              // rows stepped, by statement run
    std::vector<sqlite3_stmt*> stepping;   // the statement of each run
};

int tracedRows(unsigned type, void* context, void* p, void* x)
{
    auto* s = static_cast<Stepped*>(context);
    auto* st = static_cast<sqlite3_stmt*>(p);
    if (type == SQLITE_TRACE_STMT) {
        const size_t before = s->statements.size();
        traced(type, &s->statements, p, x);
        // The rows and stepping entries are pushed only when traced kept the statement, so index i
        // means the same run in all three vectors.
        if (s->statements.size() > before) {
            s->rows.push_back(0);
            s->stepping.push_back(st);
        }
        return 0;
    }
    // A row of the statement's latest run.
    for (size_t i = s->stepping.size(); i-- > 0;)
        if (s->stepping[i] == st) {
            ++s->rows[i];
            break;
        }
    return 0;
}

}  // namespace

std::vector<std::string> recordAsStepped(sqlite3* db, const std::function<void()>& fn)
{
    Stepped s;
    tracing(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, tracedRows, &s, fn);
    // Each statement that produced rows is probed again by stepping at most one row past the count
    // fn stepped. For example, fn read 50 rows of a 200-row result: the probe reaches 51 > 50, so
    // " LIMIT 50" is appended. If the result holds exactly 50 rows, the probe stops at 50 and no
    // LIMIT is added.
    for (size_t i = 0; i < s.statements.size(); ++i) {
        if (s.rows[i] == 0)
            continue;  // its first step found its end
        sqlite3_stmt* st = prepare(db, s.statements[i]);
        qint64 rows = 0;
        // Only read-only statements are stepped by the probe, so writes are never run twice. A
        // write ends with rows at 0, so it never gets a LIMIT.
        if (sqlite3_stmt_readonly(st))
            while (sqlite3_step(st) == SQLITE_ROW && rows <= s.rows[i])
                ++rows;
        sqlite3_finalize(st);
        if (rows > s.rows[i])
            s.statements[i] += " LIMIT " + std::to_string(s.rows[i]);
    }
    return s.statements;
}

// One statement after the other, each ended by a NUL: a statement's text
// has none, and may hold line breaks.
void save(const QString& path, const std::vector<std::string>& statements)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    for (const std::string& sql : statements)
        file.write(sql.c_str(), qint64(sql.size() + 1));
}

std::vector<std::string> load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    const QByteArray bytes = file.readAll();
    std::vector<std::string> statements;
    // The bytes are split at each NUL. Any bytes after the last NUL are dropped, and an empty file
    // gives no statements.
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            break;
        statements.emplace_back(bytes.constData() + start, size_t(end - start));
        start = end + 1;
    }
    return statements;
}

Read replay(sqlite3* db, const std::vector<std::string>& statements)
{
    Read read;
    for (const std::string& sql : statements) {
        sqlite3_stmt* st = nullptr;
        // Plain prepare_v2 is used with no persistence hint, because each call prepares and
        // finalizes every statement anew.
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            fail(db, sql);
        const int columns = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++read.rows;
            for (int c = 0; c < columns; ++c)
                readColumn(st, c, read);
        }
        if (rc != SQLITE_DONE)
            fail(db, sql);
        sqlite3_finalize(st);
    }
    return read;
}

Prepared::Prepared(sqlite3* db, const std::vector<std::string>& statements, const QStringList& columns) : db_(db)
{
    // For each name, the first result column matching it without regard to case is taken. For
    // example, names {a, b} over columns (B, X, A) give [2, 0]. If any name is missing, all
    // columns 0..count-1 are read instead.
    for (const std::string& sql : statements) {
        Statement s;
        s.st = prepare(db, sql);
        const int count = sqlite3_column_count(s.st);
        std::vector<int> named;
        for (const QString& name : columns)
            for (int c = 0; c < count; ++c)
                if (name.compare(QString::fromUtf8(sqlite3_column_name(s.st, c)), Qt::CaseInsensitive) == 0) {
                    named.push_back(c);
                    break;
                }
        // An empty name list never counts as named, even though every name (of none) was found.
        if (!columns.isEmpty() && named.size() == size_t(columns.size())) {
            s.columns = std::move(named);
            s.named = true;
        } else {
            for (int c = 0; c < count; ++c)
                s.columns.push_back(c);
        }
        statements_.push_back(std::move(s));
    }
}

Prepared::~Prepared()
{
    for (const Statement& s : statements_)
        sqlite3_finalize(s.st);
}

Read Prepared::run()
{
    // With no takes function, step's "takes && takes(n)" is false, so every statement's columns go
    // into the checksum.
    return step({}, {});
}

Read Prepared::run(size_t i, const std::function<void(sqlite3_stmt*)>& row)
{
    // When i is not a valid statement index, no statement is handed to row.
    return step([&row](size_t, sqlite3_stmt* st) { row(st); }, [i](size_t n) { return n == i; });
}

Read Prepared::runNamed(const std::function<void(sqlite3_stmt*, const std::vector<int>&)>& row)
{
    return step([this, &row](size_t n, sqlite3_stmt* st) { row(st, statements_[n].columns); },
               [this](size_t n) { return statements_[n].named; });
}

Read Prepared::runKept()
{
    std::vector<std::vector<Cell>> kept(statements_.size());
    Read read = step(
        [this, &kept](size_t n, sqlite3_stmt* st) {
            for (int c : statements_[n].columns)
                kept[n].push_back(cellOf(st, c));
        },
        [](size_t) { return true; });
    // Adding the number of kept cells to the checksum makes use of kept. The cells are released
    // when kept goes out of scope at return.
    for (const std::vector<Cell>& cells : kept)
        read.checksum += cells.size();
    return read;
}

Read Prepared::step(const std::function<void(size_t, sqlite3_stmt*)>& row, const std::function<bool(size_t)>& takes)
{
    Read read;
    for (size_t n = 0; n < statements_.size(); ++n) {
        const Statement& s = statements_[n];
        const bool taken = takes && takes(n);
        // The reset lets a statement that finished in an earlier call start again from its first
        // row.
        sqlite3_reset(s.st);
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
            ++read.rows;
            // A taken statement's rows still count in rows, but its cells are read only by row and
            // never add to the checksum.
            if (taken) {
                row(n, s.st);
                continue;
            }
            for (int c : s.columns)
                readColumn(s.st, c, read);
        }
        if (rc != SQLITE_DONE)
            fail(db_, sqlite3_sql(s.st));
    }
    return read;
}

}  // namespace RawQuery
