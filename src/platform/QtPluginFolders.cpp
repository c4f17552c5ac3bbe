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

// A plugin folder as checked: the path to hand Qt, and why it may not be
// used (empty when it may).
struct CheckedFolder {
    QString walked;  // link-free; empty when the folder cannot be reached
    QString reason;
};

// Walks to the folder from "/" (the path as given: what Qt resolves it to
// later is what the walk checked only when every folder and link on the way
// is sound), then checks the tree below through the folder the walk opened.
// Qt loads plugins from the folders below a plugin folder (platforms/,
// platformthemes/, imageformats/, …, and whatever folder names later Qt
// modules add), never from its own files, so those are not looked at unless
// the folder holds plugins itself (QT_QPA_PLATFORM_PLUGIN_PATH names one);
// links below are never followed. A folder that cannot be reached gives
// neither a path nor a reason: Qt would pass it over too.
CheckedFolder checkPluginFolder(const QString& folder, bool holdsPlugins, const QString& installed)
{
    const QString absolute =
        QDir::isAbsolutePath(folder) ? folder : QDir::currentPath() + QLatin1Char('/') + folder;
    const TrustedFolder opened = openTrustedFolder(absolute);
    if (!opened.refused.isEmpty())
        return {QString(), opened.refused.join(QStringLiteral(", "))};
    if (opened.fd.get() < 0)
        return {};
    // No link is left on the walked path, so cleaning it names the same
    // folder, as Qt will write it.
    const QString walked = QDir::cleanPath(opened.walked);
    if (walked == installed)
        return {walked, QString()};
    return {walked, untrustedTreeReason(opened.fd.get(), walked, holdsPlugins, 0)};
}

} // namespace

QStringList keepQtPluginsToTrustedFolders()
{
    const QString installed = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
    const QString programFolder =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).dir().canonicalPath();

    QStringList leftOut;
    const auto check = [&](const QString& folder, bool holdsPlugins) {
        const CheckedFolder checked = checkPluginFolder(folder, holdsPlugins, installed);
        if (!checked.reason.isEmpty()) {
            leftOut << leftOutLine(folder, checked.reason);
            return QString();
        }
        return checked.walked;
    };

    // Each folder of QT_PLUGIN_PATH as Qt reads it, and the program folder,
    // which Qt adds to them.
    QStringList fromEnvironment;
    const QString pluginPath = qEnvironmentVariable("QT_PLUGIN_PATH");
    for (const QString& folder : pluginPath.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QString walked = check(folder, false);
        if (!walked.isEmpty() && !fromEnvironment.contains(walked))
            fromEnvironment << walked;
    }
    const QString programFolderWalked = programFolder.isEmpty() ? QString() : check(programFolder, false);

    // Qt reads QT_PLUGIN_PATH again when the application object is made,
    // each folder as it resolves then, and adds the program folder; of the
    // paths set here it keeps only what they took away from those it saw
    // when they were set. So it sees the walked folders and the program
    // folder as they are set, and from then on the walked folders only: a
    // link re-pointed or a folder swapped meanwhile leads it nowhere else.
    QStringList seen = fromEnvironment;
    if (!programFolder.isEmpty())
        seen << programFolder;
    qputenv("QT_PLUGIN_PATH", QFile::encodeName(seen.join(QDir::listSeparator())));
    QStringList kept = fromEnvironment;
    for (const QString& folder : {programFolderWalked, installed}) {
        if (!folder.isEmpty() && !kept.contains(folder))
            kept << folder;
    }
    QCoreApplication::setLibraryPaths(kept);
    if (fromEnvironment.isEmpty())
        qunsetenv("QT_PLUGIN_PATH");
    else
        qputenv("QT_PLUGIN_PATH", QFile::encodeName(fromEnvironment.join(QDir::listSeparator())));

    // Qt loads the display platform from this folder, and adds it to the
    // plugin folders.
    const QString platformFolder = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    const QString platformWalked = platformFolder.isEmpty() ? QString() : check(platformFolder, true);
    if (platformWalked.isEmpty())
        qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    else
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QFile::encodeName(platformWalked));
    return leftOut;
}
