#include "platform/AtomicSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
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

bool saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failedAt(error, path, errno);
    // QSaveFile drops its temporary file when it is destroyed uncommitted,
    // also when write throws.
    if (!write(file))
        return failed(error, QString());
    if (!file.commit())
        return failedAt(error, path, errno);
    if (error)
        error->clear();
    return true;
}

bool savePrivately(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return failed(error, QStringLiteral("%1 是指向别处的链接，导出不经链接写入文件；请删除该链接后再导出").arg(path));
    // Not QSaveFile: it follows a link at the name to replace its target, and
    // gives a new file the umask's mode. A temporary file is made 0600, and
    // rename() replaces the name itself, also a link planted there since the
    // look above, leaving what the link pointed at as it was.
    const QFileInfo info(path);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return failedAt(error, path, errno);
    // The temporary file is removed when it is destroyed unrenamed, also
    // when write throws.
    if (!write(file))
        return failed(error, QString());
    if (!file.flush())
        return failedAt(error, path, errno);
    if (::fsync(file.handle()) != 0)
        return failedAt(error, path, errno);
    if (::rename(QFile::encodeName(file.fileName()).constData(), native.constData()) != 0)
        return failedAt(error, path, errno);
    file.setAutoRemove(false);
    if (error)
        error->clear();
    return true;
}
