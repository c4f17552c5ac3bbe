#include "platform/QtPluginFolders.h"

#include "platform/FileTrust.h"
#include "platform/ScopedFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than any plugin layout; a tree deeper than this is not walked to
// its end, and so not trusted.
constexpr int kDeepestFolder = 32;

QString because(const QString& path, const QString& reason)
{
    return path + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// The folder open at fd, and everything below it. Files directly in a plugin
// folder are not plugins to Qt (filesToo false there, unless it holds plugins
// itself), but a link there could stand for a plugin-type folder.
QString untrustedTreeReason(int fd, const QString& path, bool filesToo, int depth)
{
    struct stat properties {};
    if (::fstat(fd, &properties) != 0)
        return because(path, QStringLiteral("无法读取"));
    const QString reason = untrustedFileReason(properties);
    if (!reason.isEmpty())
        return because(path, reason);
    if (depth > kDeepestFolder)
        return because(path, QStringLiteral("目录层次过深"));

    ScopedFd listed(::dup(fd));
    DIR* dir = listed.get() >= 0 ? ::fdopendir(listed.get()) : nullptr;
    if (!dir)
        return because(path, QStringLiteral("无法读取"));
    listed.release(); // the directory stream closes it now
    QString found;
    while (found.isEmpty()) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        const QString entryPath = path + QLatin1Char('/') + QFile::decodeName(name);
        struct stat entryProperties {};
        if (::fstatat(fd, name, &entryProperties, AT_SYMLINK_NOFOLLOW) != 0) {
            found = because(entryPath, QStringLiteral("无法读取"));
        } else if (S_ISDIR(entryProperties.st_mode)) {
            const ScopedFd below(::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            found = below.get() < 0 ? because(entryPath, QStringLiteral("无法读取"))
                                    : untrustedTreeReason(below.get(), entryPath, true, depth + 1);
        } else if (S_ISLNK(entryProperties.st_mode)) {
            found = because(entryPath, QStringLiteral("是符号链接"));
        } else if (!filesToo) {
            continue;
        } else if (!S_ISREG(entryProperties.st_mode)) {
            found = because(entryPath, QStringLiteral("不是普通文件"));
        } else if (const QString fileReason = untrustedFileReason(entryProperties); !fileReason.isEmpty()) {
            found = because(entryPath, fileReason);
        }
    }
    ::closedir(dir);
    return found;
}

QString leftOutLine(const QString& folder, const QString& reason)
{
    return QStringLiteral("不从此目录加载Qt插件:") + folder + QStringLiteral(",因为 ") + reason;
}

} // namespace

QString untrustedPluginFolderReason(const QString& folder, bool holdsPlugins)
{
    const ScopedFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return because(folder, QStringLiteral("无法读取"));
    return untrustedTreeReason(fd.get(), folder, holdsPlugins, 0);
}

QStringList keepQtPluginsToTrustedFolders()
{
    const QString installed = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
    const QString programFolder =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).dir().canonicalPath();

    // Qt adds the program folder to the paths only when the application
    // object is made, and keeps it whatever was set before: a folder left out
    // here stays out only when it was among the paths Qt saw. Named in
    // QT_PLUGIN_PATH for that one look, it is.
    const QByteArray pluginPath = qgetenv("QT_PLUGIN_PATH");
    QByteArray withProgramFolder = QFile::encodeName(programFolder);
    if (!pluginPath.isEmpty())
        withProgramFolder += ':' + pluginPath;
    qputenv("QT_PLUGIN_PATH", withProgramFolder);

    QStringList kept;
    QStringList leftOut;
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QString reason = folder == installed ? QString() : untrustedPluginFolderReason(folder);
        if (reason.isEmpty())
            kept.append(folder);
        else
            leftOut << leftOutLine(folder, reason);
    }
    QCoreApplication::setLibraryPaths(kept);

    // Qt loads the display platform from this folder, and adds it to the
    // plugin folders.
    const QString platformFolder = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    const QString canonical = platformFolder.isEmpty() ? QString() : QDir(platformFolder).canonicalPath();
    if (!canonical.isEmpty() && canonical != installed) {
        const QString reason = untrustedPluginFolderReason(canonical, true);
        if (!reason.isEmpty()) {
            qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
            leftOut << leftOutLine(platformFolder, reason);
        }
    }

    if (pluginPath.isNull())
        qunsetenv("QT_PLUGIN_PATH");
    else
        qputenv("QT_PLUGIN_PATH", pluginPath);
    return leftOut;
}
