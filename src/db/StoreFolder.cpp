#include "db/StoreFolder.h"

#include "db/SqliteConnection.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/MemoryUse.h"
#include "platform/ScopedFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace StoreFolder {

namespace {

const QString kSource = storeErrorSource();

// How long a process waits for another one that is building the store. A
// build takes well under a second; a minute means something is wrong.
constexpr int LockWaitMs = 60000;

[[noreturn]] void fail(const QString& text)
{
    throw AppError(ErrNo::SqlError, kSource, text);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString filePath(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// main.db and one file per hospital database: the files that make a store.
QStringList databaseFiles()
{
    QStringList files{QStringLiteral("main.db")};
    for (const QString& name : SqliteConnection::databaseNames())
        files.append(name + QStringLiteral(".db"));
    return files;
}

// Held while a process looks for the store and builds it; the kernel drops
// it when the process ends, however it ends.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
    {
        const QString path = filePath(folder, LockFile);
        const QByteArray native = QFile::encodeName(path);
        fd_.reset(::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (fd_.get() < 0)
            fd_.reset(::open(native.constData(), O_RDONLY | O_CLOEXEC));
        if (fd_.get() < 0)
            fail(QStringLiteral("无法打开数据库的锁文件 %1：%2").arg(path, systemError()));
        for (int waited = 0;; waited += 10) {
            if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                fail(QStringLiteral("无法锁定数据库的锁文件 %1：%2").arg(path, systemError()));
            if (waited >= LockWaitMs)
                fail(QStringLiteral("另一个程序建立数据库 %1 超过一分钟还没有完成").arg(folder));
            QThread::msleep(10);
        }
    }

private:
    ScopedFd fd_;
};

void syncPath(const QString& path, int flags)
{
    if (const ScopedFd fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC)); fd.get() >= 0)
        ::fsync(fd.get());
}

void syncFolder(const QString& folder)
{
    syncPath(folder, O_RDONLY | O_DIRECTORY);
}

void writeMark(const QString& path, const QByteArray& content)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.commit())
        fail(QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString()));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A marked store is used only whole: a missing file would be made anew, and
// an empty one read as a database without tables, both as a hospital without
// data. main.db holds no table: nothing is lost without it.
void checkComplete(const QString& folder)
{
    for (const QString& database : SqliteConnection::databaseNames()) {
        const QString name = database + QStringLiteral(".db");
        const QFileInfo file(QDir(folder).filePath(name));
        if (!file.exists())
            fail(QStringLiteral("数据库文件 %1 不见了。").arg(file.filePath()));
        if (file.size() == 0)
            fail(QStringLiteral("数据库文件 %1 是空的（长度为 0）。").arg(file.filePath()));
    }
}

// Moves a built store from its build folder into place and marks it. Safe to
// run again on a move cut short: files already moved are simply not found in
// the build folder any more.
void moveIn(const QString& folder, const QString& build)
{
    for (const QString& name : databaseFiles()) {
        const QString from = QDir(build).filePath(name);
        if (!QFileInfo::exists(from))
            continue;
        const QString to = QDir(folder).filePath(name);
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            fail(QStringLiteral("无法把数据库文件 %1 移到 %2：%3").arg(from, to, systemError()));
    }
    syncFolder(folder);
    checkComplete(folder);
    writeMark(filePath(folder, ReadyMark), QByteArrayLiteral("nuvarel store\n"));
    QFile::remove(filePath(folder, MovingMark));
    QDir(build).removeRecursively();
}

// The build folder a move mark names, or empty when the mark is not ours.
QString movingBuild(const QString& folder)
{
    QFile mark(filePath(folder, MovingMark));
    if (!mark.open(QIODevice::ReadOnly))
        return QString();
    const QString name = QString::fromUtf8(mark.readAll()).trimmed();
    if (!name.startsWith(QLatin1String(BuildPrefix)) || name.contains(QLatin1Char('/')))
        return QString();
    return QDir(folder).filePath(name);
}

// Build folders of processes that ended while building. Only called under the
// lock, so no process is building in any of them now.
void removeAbandonedBuilds(const QString& folder)
{
    // Listed without a name pattern: Qt would compile one into a regular
    // expression, whose library a first start then loads for this alone.
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        if (name.startsWith(QLatin1String(BuildPrefix)))
            QDir(QDir(folder).filePath(name)).removeRecursively();
}

QStringList databaseFilesPresent(const QString& folder)
{
    QStringList present;
    for (const QString& name : SqliteConnection::storeFileNames())
        if (QFileInfo::exists(QDir(folder).filePath(name)))
            present.append(name);
    return present;
}

// Builds a new store in a private folder beside its place, synced and named
// by the move mark; returns that folder.
QString build(const QString& folder, const std::function<void(Connection&)>& creator)
{
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QLatin1String(BuildPrefix) + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data()))
        fail(QStringLiteral("无法在 %1 中建立数据库：%2").arg(folder, systemError()));
    const QString buildFolder = QFile::decodeName(pattern);
    try {
        {
            // Nothing reads this copy before it is moved in, and a build cut
            // short is thrown away whole, so its many commits need no sync
            // each: its files are synced once below, before the move-in. The
            // move-in, the folder's sync and the ready mark after it keep the
            // store as durable as one built with a sync at every commit.
            std::shared_ptr<SqliteConnection> store =
                SqliteConnection::open(buildFolder, SqliteConnection::Writes::Unsynced);
            creator(*store);
        }
        // The build's pages and statements, freed now, would otherwise stay
        // with this thread for the life of the program.
        releaseFreedMemory();
        for (const QString& name : databaseFiles())
            syncPath(QDir(buildFolder).filePath(name), O_RDONLY);
        writeMark(filePath(folder, MovingMark), QFile::encodeName(QFileInfo(buildFolder).fileName()));
    } catch (...) {
        QDir(buildFolder).removeRecursively();
        throw;
    }
    return buildFolder;
}

} // namespace

std::shared_ptr<SqliteConnection> open(const QString& folder,
                                       const std::function<void(Connection&)>& creator,
                                       const Upgrade& upgrade)
{
    if (!makePrivateFolder(folder))
        fail(QStringLiteral("无法建立数据库文件夹 %1").arg(folder));
    const QString ready = filePath(folder, ReadyMark);
    if (!QFileInfo::exists(ready)) {
        const FolderLock lock(folder);
        // Another process may have finished the store while this one waited.
        if (!QFileInfo::exists(ready)) {
            const QString cutShort = movingBuild(folder);
            if (!cutShort.isEmpty() && QFileInfo(cutShort).isDir()) {
                moveIn(folder, cutShort);
            } else {
                removeAbandonedBuilds(folder);
                const QStringList present = databaseFilesPresent(folder);
                if (!present.isEmpty())
                    fail(QStringLiteral("数据库文件夹 %1 中的数据库没有建立完成（没有文件 %2），"
                                        "程序不使用它。请移走其中的数据库文件（%3），"
                                        "程序下次启动时会重新建立；"
                                        "如果这些文件是完整的数据库，请在该文件夹中建立文件 %2。")
                             .arg(folder, QLatin1String(ReadyMark), present.join(QStringLiteral("、"))));
                if (!creator)
                    return SqliteConnection::open(folder);
                moveIn(folder, build(folder, creator));
                // A store the creator has just made is as this program
                // makes stores: it is not asked for the upgrade, which
                // would only read its whole schema again.
                return SqliteConnection::open(folder);
            }
        }
    }
    checkComplete(folder);
    std::shared_ptr<SqliteConnection> store = SqliteConnection::open(folder);
    if (upgrade.needed && upgrade.apply && upgrade.needed(*store)) {
        const FolderLock lock(folder);
        if (upgrade.needed(*store))
            upgrade.apply(*store);
    }
    return store;
}

} // namespace StoreFolder
