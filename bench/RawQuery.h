#pragma once

#include <QtGlobal>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

// The raw SQLite side of a benchmark: the statements a real function sends,
// recorded as SQLite runs them (after the dialect translation, with the bound
// values written in), and replayed through the C API on the same handle.
namespace RawQuery {

// Runs fn and returns every statement it had SQLite run, in order.
// Statements that triggers run on their own are left out (the replay of
// their statement runs them again).
std::vector<std::string> record(sqlite3* db, const std::function<void()>& fn);

struct Read {
    qint64 rows = 0;
    quint64 checksum = 0;  // keeps the reads from being optimised away
};

// Prepares and steps each statement, reading every column of every row by
// its storage class (integer, real, text with its bytes, blob with its
// bytes). A statement that fails ends the program with SQLite's message.
Read replay(sqlite3* db, const std::vector<std::string>& statements);

}  // namespace RawQuery
