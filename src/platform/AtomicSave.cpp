#include "platform/AtomicSave.h"

#include "platform/ScopedFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failed(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// A failed step of writing path, with the system's reason.
bool failedAt(QString* error, const QString& path, int errnum)
{
    return failed(error, QStringLiteral("不能写入文件 %1：%2").arg(path, systemErrorText(errnum)));
}

} // namespace

QString systemErrorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘已满");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR: return QStringLiteral("路径中有一段不是文件夹");
    case EISDIR: return QStringLiteral("同名的是一个文件夹");
    case EROFS: return QStringLiteral("磁盘是只读的");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case EIO: return QStringLiteral("磁盘读写出错");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正在被使用");
    case EXDEV: return QStringLiteral("不能跨磁盘替换文件");
    case 0: return QStringLiteral("原因不明");
    default: return QStringLiteral("系统错误 %1").arg(error);
    }
}

bool savePrivately(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    // The folder is the caller's choice, links and all; only the name in it
    // is never followed.
    const QFileInfo info(path);
    const ScopedFd folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failedAt(error, path, errno);
    return savePrivatelyAt(folder.get(), info.fileName(), path, write, error);
}

bool savePrivatelyAt(int folderFd, const QString& name, const QString& shown,
                     const std::function<bool(QIODevice&)>& write, QString* error)
{
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(folderFd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return failed(error, QStringLiteral("%1 是符号链接，文件不会写到它所指之处。").arg(shown));
    // Not QSaveFile: it follows a link at the name to replace its target, and
    // gives a new file the umask's mode. The temporary file is made with
    // O_CREAT | O_EXCL (which never follows a link) and 0600, and rename()
    // replaces the name itself, also a link planted there since the look
    // above, leaving what the link pointed at as it was.
    QByteArray temporary;
    ScopedFd fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        temporary = "." + native + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd.reset(::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.get() < 0)
        return failedAt(error, shown, errno);
    // The temporary file is removed unless it replaced the target, also when
    // write throws.
    bool renamed = false;
    const auto removeUnrenamed = qScopeGuard([&] {
        if (!renamed)
            ::unlinkat(folderFd, temporary.constData(), 0);
    });
    QFile file;
    if (!file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return failedAt(error, shown, errno);
    if (!write(file))
        return failed(error, QString());
    if (!file.flush())
        return failedAt(error, shown, errno);
    if (::fsync(fd.get()) != 0)
        return failedAt(error, shown, errno);
    if (::renameat(folderFd, temporary.constData(), folderFd, native.constData()) != 0)
        return failedAt(error, shown, errno);
    renamed = true;
    if (error)
        error->clear();
    return true;
}

bool makePrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QFileInfo(absolute).isDir()) {
        // Component by component, so that every folder this call makes gets
        // 0700 whatever the umask; mkpath would give the umask's mode.
        const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString path;
        for (const QString& part : parts) {
            path += QLatin1Char('/') + part;
            const QByteArray native = QFile::encodeName(path);
            if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    const ScopedFd fd(::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    bool made = ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode);
    if (made && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        made = ::fchmod(fd.get(), st.st_mode & 0700) == 0;
    return made;
}
