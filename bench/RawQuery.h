#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The raw SQLite side of a benchmark: the statements a real function sends,
// recorded as SQLite runs them (after the dialect translation, with the bound
// values written in), and run again through the C API.
namespace RawQuery {

// Runs fn and returns every statement it had SQLite run, in order.
// Statements that triggers run on their own are left out (the replay of
// their statement runs them again).
std::vector<std::string> record(sqlite3* db, const std::function<void()>& fn);
// The same, where a statement that fn left before its last row (a list
// shown while its rows are still read, then closed) comes with a LIMIT of
// the rows fn stepped, so that a replay reads those alone.
std::vector<std::string> recordAsStepped(sqlite3* db, const std::function<void()>& fn);

// Statements kept in a file, for a benchmark's child process.
void save(const QString& path, const std::vector<std::string>& statements);
std::vector<std::string> load(const QString& path);

struct Read {
    qint64 rows = 0;
    quint64 checksum = 0;  // keeps the reads from being optimised away
};

// A cell as a plain program keeps a row it shows: a number stays a number,
// a text is decoded into the QString it is shown as, a blob keeps its bytes,
// a Null is none.
using Cell = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// Column c of the statement's current row, read by its storage class.
Cell cellOf(sqlite3_stmt* st, int c);
// Column c read as a field of a known type: a text (a Null as the
// null QString), a number, an integer.
QString textAt(sqlite3_stmt* st, int c);
double realAt(sqlite3_stmt* st, int c);
qint64 integerAt(sqlite3_stmt* st, int c);
// A cell's text when a view shows it.
QString textOf(const Cell& cell);

// Prepares and steps each statement anew on every call, reading every column
// of every row by its storage class (integer, real, text with its bytes,
// blob with its bytes). A statement that fails ends the program with
// SQLite's message.
Read replay(sqlite3* db, const std::vector<std::string>& statements);

// The statements prepared once on a connection and run again per call:
// reset, stepped and read, as a program that keeps its statements would.
// A statement whose result has every one of `columns` reads those alone (a
// window that asks a recordset for the fields it shows reads no more);
// every other statement reads all of its columns.
class Prepared
{
public:
    Prepared(sqlite3* db, const std::vector<std::string>& statements, const QStringList& columns = {});
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    Read run();
    // Steps statement i, calling row(st) for each of its rows; every other
    // statement runs as run() runs it.
    Read run(size_t i, const std::function<void(sqlite3_stmt*)>& row);
    // Steps every statement as run() does, except that the rows of each one
    // whose result has every one of `columns` go to row(st, those columns'
    // indexes in the order named).
    Read runNamed(const std::function<void(sqlite3_stmt*, const std::vector<int>&)>& row);
    // Steps every statement as run() does, keeping each statement's rows in
    // a plain vector of their cells, row after row, as a list that keeps the
    // rows it read before showing them. They are let go when the call ends,
    // as a list lets its rows go for the next ones.
    Read runKept();

    size_t size() const { return statements_.size(); }
    const std::vector<int>& columnsOf(size_t i) const { return statements_[i].columns; }

private:
    struct Statement {
        sqlite3_stmt* st = nullptr;
        std::vector<int> columns;
        bool named = false;  // columns are the ones named, not all of its own
    };
    // Steps every statement, handing the rows of those `takes` answers for
    // to row, reading the others' columns.
    Read step(const std::function<void(size_t, sqlite3_stmt*)>& row, const std::function<bool(size_t)>& takes);
    sqlite3* db_;
    std::vector<Statement> statements_;
};

}  // namespace RawQuery
