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
    if (QFileInfo(own).isWritable())
        return own;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}
