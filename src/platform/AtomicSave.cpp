#include "platform/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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

} // namespace

bool savePrivately(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return failed(error, QStringLiteral("%1 是符号链接，文件不会写到它所指之处。").arg(path));
    // Not QSaveFile: it follows a link at the name to replace its target, and
    // gives a new file the umask's mode. QTemporaryFile makes its file with
    // O_CREAT | O_EXCL and 0600, and rename() replaces the name itself, also
    // a link planted there since the look above, leaving what the link
    // pointed at as it was.
    const QFileInfo info(path);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return failed(error, file.errorString());
    // The temporary file is removed when it is destroyed unrenamed, also
    // when write throws.
    if (!write(file))
        return failed(error, QString());
    if (!file.flush())
        return failed(error, file.errorString());
    if (::fsync(file.handle()) != 0)
        return failed(error, qt_error_string(errno));
    if (::rename(QFile::encodeName(file.fileName()).constData(), native.constData()) != 0)
        return failed(error, qt_error_string(errno));
    file.setAutoRemove(false);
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
    const int fd = ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool made = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (made && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        made = ::fchmod(fd, st.st_mode & 0700) == 0;
    ::close(fd);
    return made;
}
