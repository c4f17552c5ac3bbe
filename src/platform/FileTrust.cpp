#include "platform/FileTrust.h"

#include "platform/AtomicSave.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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
