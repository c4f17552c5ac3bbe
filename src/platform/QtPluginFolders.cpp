#include "platform/QtPluginFolders.h"

#include "platform/FileTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

void keepQtPluginsToTrustedFolders()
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
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        if (folder == installed || untrustedPathReason(folder).isEmpty())
            kept.append(folder);
    }
    QCoreApplication::setLibraryPaths(kept);

    if (pluginPath.isNull())
        qunsetenv("QT_PLUGIN_PATH");
    else
        qputenv("QT_PLUGIN_PATH", pluginPath);
}
