/*
 * Finds the folders the program reads beside itself and writes to: the executable's folder or a
 * test override, a private per-user data folder, the documents folder, and a writable fallback.
 * The override is a function-local static that programFolder and setProgramFolderForTests share.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>


namespace {

QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString programFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in tools without one).
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

void setProgramFolderForTests(const QString& folder)
{
    QString cleaned = folder;
    // Trailing slashes go but a lone "/" stays: "/tmp/x//" becomes "/tmp/x".
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    programFolderOverride() = cleaned;
}

QString userDataFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Nuvarel");
    makePrivateFolder(folder);
    return folder;
}

QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location means the desktop names no documents folder.
    if (folder.isEmpty())
        return userDataFolder();
    QDir().mkpath(folder);
    return folder;
}

bool isFolderWritable(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The probe file is removed again when it goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.nuvarel-write-XXXXXX"));
    return probe.open();
}

QString writableProgramFolder()
{
    const QString folder = programFolder();
    return isFolderWritable(folder) ? folder : userDataFolder();
}
