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

} // namespace

bool saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(error, file.errorString());
    // QSaveFile drops its temporary file when it is destroyed uncommitted,
    // also when write throws.
    if (!write(file))
        return failed(error, QString());
    if (!file.commit())
        return failed(error, file.errorString());
    if (error)
        error->clear();
    return true;
}

bool savePrivately(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return failed(error, QStringLiteral("%1 是符号链接，文件不会写到它所指之处。").arg(path));
    // Not QSaveFile: it follows a link at the name to replace its target, and
    // gives a new file the umask's mode. A temporary file is made 0600, and
    // rename() replaces the name itself, also a link planted there since the
    // look above, leaving what the link pointed at as it was.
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
