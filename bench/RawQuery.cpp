#include "RawQuery.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace RawQuery {

namespace {

int traced(unsigned type, void* context, void* p, void* x)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    // A trigger's statements come as comments naming the trigger.
    if (std::strncmp(static_cast<const char*>(x), "--", 2) == 0)
        return 0;
    char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
    if (expanded) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(expanded);
        sqlite3_free(expanded);
    }
    return 0;
}

}  // namespace

std::vector<std::string> record(sqlite3* db, const std::function<void()>& fn)
{
    std::vector<std::string> statements;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traced, &statements);
    try {
        fn();
    } catch (...) {
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return statements;
}

Read replay(sqlite3* db, const std::vector<std::string>& statements)
{
    Read read;
    for (const std::string& sql : statements) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "replay: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
            std::exit(1);
        }
        const int columns = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++read.rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    read.checksum += quint64(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    read.checksum += quint64(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT: {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    const int bytes = sqlite3_column_bytes(st, c);
                    read.checksum += quint64(bytes) + (bytes ? text[0] : 0);
                    break;
                }
                case SQLITE_BLOB: {
                    const void* blob = sqlite3_column_blob(st, c);
                    read.checksum += quint64(sqlite3_column_bytes(st, c)) + (blob ? 1 : 0);
                    break;
                }
                default:
                    ++read.checksum;
                    break;
                }
            }
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "replay: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
            std::exit(1);
        }
        sqlite3_finalize(st);
    }
    return read;
}

}  // namespace RawQuery
