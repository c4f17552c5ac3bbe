#include "platform/FileTrust.h"

#include "platform/AtomicSave.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a folder on the way may not be trusted: whoever can write it can
// rename the folder below away and put one of his own in its place, or
// re-point a link in it. A sticky folder of root's (as /tmp) lets nobody
// rename or remove what is not theirs.
QString untrustedParentReason(const struct stat& properties)
{
    if (properties.st_uid != ::geteuid() && properties.st_uid != 0)
        return QStringLiteral("属于其他用户");
    const bool othersWrite = properties.st_mode & (S_IWGRP | S_IWOTH);
    if (othersWrite && !((properties.st_mode & S_ISVTX) && properties.st_uid == 0))
        return QStringLiteral("其他用户可写");
    return QString();
}

// As the system counts them before it gives up on a path.
constexpr int kMostLinks = 40;

} // namespace

QString untrustedFileReason(const struct stat& properties)
{
    if (properties.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("其他用户可写");
    if (properties.st_uid != ::geteuid() && properties.st_uid != 0)
        return QStringLiteral("属于其他用户");
    return QString();
}

QString untrustedPathReason(const QString& path)
{
    struct stat properties {};
    if (::stat(QFile::encodeName(path).constData(), &properties) != 0)
        return QString();
    return untrustedFileReason(properties);
}

// The path is walked as it is given, name by name from "/": a link met on the
// way is read and its target walked in turn, so every folder whose names lead
// to the folder, as given or as linked, is checked.
TrustedFolder openTrustedFolder(const QString& path)
{
    TrustedFolder opened;
    QStringList pending = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList walked;  // the names from "/" to the folder open in current
    bool throughLink = false;
    int links = 0;
    const auto here = [&walked] { return QLatin1Char('/') + walked.join(QLatin1Char('/')); };
    const auto refuse = [&opened](const QString& where, const QString& reason) {
        const QString line = where + QStringLiteral(" (") + reason + QLatin1Char(')');
        if (!opened.refused.contains(line))
            opened.refused << line;
    };

    ScopedFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (current.get() >= 0) {
        struct stat properties {};
        if (::fstat(current.get(), &properties) != 0)
            return opened;
        if (pending.isEmpty()) {
            const QString reason = untrustedFileReason(properties);
            if (!reason.isEmpty())
                refuse(path, reason);
            if (!throughLink)
                opened.walked = path;
            else
                opened.walked = here() + (path.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
            opened.fd = std::move(current);
            return opened;
        }
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            // The folder above the one reached, not the one the name was
            // written after: as the system reads a path.
            current = ScopedFd(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!walked.isEmpty())
                walked.removeLast();
            continue;
        }
        const QString reason = untrustedParentReason(properties);
        if (!reason.isEmpty())
            refuse(here(), reason);

        const QByteArray native = QFile::encodeName(name);
        struct stat entry {};
        if (::fstatat(current.get(), native.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return opened;
        if (S_ISLNK(entry.st_mode)) {
            if (++links > kMostLinks)
                return opened;
            if (entry.st_uid != ::geteuid() && entry.st_uid != 0)
                refuse(QDir(here()).filePath(name), QStringLiteral("符号链接属于其他用户"));
            QByteArray target(PATH_MAX, '\0');
            const ssize_t size = ::readlinkat(current.get(), native.constData(), target.data(), size_t(target.size()));
            if (size <= 0 || size >= target.size())
                return opened;
            target.truncate(size);
            throughLink = true;
            pending = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            if (target.startsWith('/')) {
                current = ScopedFd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                walked.clear();
            }
            continue;
        }
        current = ScopedFd(::openat(current.get(), native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked << name;
    }
    return opened;
}

namespace {

std::function<void(const QString&)>& checkedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Why what these properties describe may not be used as the program's own
// file (folder when folder is set); empty when it may.
QString ownRefusal(const struct stat& properties, bool folder)
{
    if (S_ISLNK(properties.st_mode))
        return QStringLiteral("是符号链接");
    if (folder ? !S_ISDIR(properties.st_mode) : !S_ISREG(properties.st_mode))
        return folder ? QStringLiteral("不是文件夹") : QStringLiteral("不是普通文件");
    return untrustedFileReason(properties);
}

// An open that failed with errnum: what stands at the name tells why (a file
// of another's in a sticky folder is not ours to open, a link is not
// followed); nothing there and nothing to make is no refusal.
OwnFile failedOpen(int folder, const QByteArray& native, int errnum, bool making, bool isFolder)
{
    OwnFile result;
    struct stat properties {};
    if (::fstatat(folder, native.constData(), &properties, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || errnum != ENOENT || making)
            result.error = errnum;
        return result;
    }
    result.refusal = ownRefusal(properties, isFolder);
    if (result.refusal.isEmpty())
        result.refusal = systemErrorText(errnum);
    return result;
}

OwnFile judged(ScopedFd fd, const QString& name, bool isFolder)
{
    OwnFile result;
    struct stat properties {};
    if (::fstat(fd.get(), &properties) != 0) {
        result.error = errno;
        return result;
    }
    result.refusal = ownRefusal(properties, isFolder);
    if (!result.refusal.isEmpty())
        return result;
    // Ours and only readable by others (made under another umask): ours
    // alone from now on, as every folder and file of patient data is.
    if (isFolder && properties.st_uid == ::geteuid() && (properties.st_mode & 077) != 0
        && ::fchmod(fd.get(), properties.st_mode & 0700) != 0) {
        result.error = errno;
        return result;
    }
    if (checkedHook())
        checkedHook()(name);
    result.fd = std::move(fd);
    return result;
}

} // namespace

OwnFile openOwnFile(int folder, const QString& name, int flags, mode_t mode)
{
    const QByteArray native = QFile::encodeName(name);
    flags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    ScopedFd fd(::openat(folder, native.constData(), flags, mode));
    if (fd.get() < 0)
        return failedOpen(folder, native, errno, (flags & O_CREAT) != 0, false);
    return judged(std::move(fd), name, false);
}

OwnFile openOwnFolder(int folder, const QString& name, bool make)
{
    // A trailing separator would have a link at the name followed.
    QByteArray native = QFile::encodeName(name);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    if (make && ::mkdirat(folder, native.constData(), 0700) != 0 && errno != EEXIST)
        return failedOpen(folder, native, errno, true, true);
    ScopedFd fd(::openat(folder, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return failedOpen(folder, native, errno, make, true);
    return judged(std::move(fd), name, true);
}

void setOwnFileCheckedHookForTests(std::function<void(const QString& name)> hook)
{
    checkedHook() = std::move(hook);
}
