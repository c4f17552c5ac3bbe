// save_killed_at_sync <store folder> <journal|database> <n>:
// one save over two databases of the store (hiscomm and inpbill), as the
// program commits it, with the process killed (SIGKILL) at the commit's n-th
// sync of a file of that kind: what a crash or a power cut at that moment
// leaves. Ends with 3 when the save got through without that sync.
#include "db/SqliteConnection.h"

#include <QCoreApplication>
#include <QString>

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

int killAtKind = 0;  // the SQLITE_OPEN_* kind of file whose n-th sync kills
int syncsLeft = 0;   // syncs of that kind still to go through
bool armed = false;
sqlite3_vfs* real = nullptr;
sqlite3_vfs killing;

// A file of the store: the real one behind it, and its kind.
struct File
{
    sqlite3_file base;
    int kind;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

sqlite3_io_methods methods;

int sync(sqlite3_file* f, int flags)
{
    if (armed && of(f)->kind == killAtKind && syncsLeft-- == 0)
        std::raise(SIGKILL);
    return of(f)->real()->pMethods->xSync(of(f)->real(), flags);
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = of(f);
    file->base.pMethods = nullptr;
    file->kind = flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL);
    const int rc = real->xOpen(real, name, file->real(), flags, outFlags);
    if (file->real()->pMethods)
        file->base.pMethods = &methods;
    return rc;
}

// Every other call goes to the real file as it is. Version 1: a rollback
// journal, no shared memory, no memory-mapped pages.
void forwardEachMethod()
{
    methods.iVersion = 1;
    methods.xClose = [](sqlite3_file* f) { return of(f)->real()->pMethods->xClose(of(f)->real()); };
    methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return of(f)->real()->pMethods->xRead(of(f)->real(), b, n, o);
    };
    methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return of(f)->real()->pMethods->xWrite(of(f)->real(), b, n, o);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return of(f)->real()->pMethods->xTruncate(of(f)->real(), size);
    };
    methods.xSync = sync;
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return of(f)->real()->pMethods->xFileSize(of(f)->real(), size);
    };
    methods.xLock = [](sqlite3_file* f, int lock) { return of(f)->real()->pMethods->xLock(of(f)->real(), lock); };
    methods.xUnlock = [](sqlite3_file* f, int lock) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), lock); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
    };
    methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
    };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const char* kind = argv[2];
    killAtKind = std::strcmp(kind, "journal") == 0    ? SQLITE_OPEN_MAIN_JOURNAL
                 : std::strcmp(kind, "database") == 0 ? SQLITE_OPEN_MAIN_DB
                                                      : 0;
    syncsLeft = std::atoi(argv[3]) - 1;
    if (!killAtKind || syncsLeft < 0)
        return 2;
    real = sqlite3_vfs_find(nullptr);
    killing = *real;
    killing.zName = "killing";
    killing.szOsFile = int(sizeof(File)) + real->szOsFile;
    killing.xOpen = open;
    forwardEachMethod();
    sqlite3_vfs_register(&killing, 1);

    auto store = SqliteConnection::open(QString::fromLocal8Bit(argv[1]));
    armed = true;
    store->beginTransaction();
    store->execute(QStringLiteral("INSERT INTO inpbill.bills (amount) VALUES (?)"), {QStringLiteral("saved")});
    store->execute(QStringLiteral("INSERT INTO hiscomm.names (name) VALUES (?)"), {QStringLiteral("saved")});
    store->commit();
    return 3;
}
