#include "platform/FileTrust.h"

#include <QDir>
#include <QFile>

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
