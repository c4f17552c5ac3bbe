#include "PhotoName.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool isPlainPhotoName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
        if (c.isSurrogate() && !name.isValidUtf16())
            return false;
    }
    return QFile::encodeName(name).size() <= MaxPhotoNameBytes;
}

QString photoFolderOf(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("照片文件夹/");
}

QString programFolder()
{
    const QString own = QCoreApplication::applicationDirPath();
    // A photo folder the host set up beside a read-only program is still the
    // place the host looks for the photo.
    if (QFileInfo(own).isWritable() || QFileInfo(photoFolderOf(own)).isWritable())
        return own;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}
