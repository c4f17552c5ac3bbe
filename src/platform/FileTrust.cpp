#include "platform/FileTrust.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

QString untrustedFileReason(const struct stat& properties)
{
    if (properties.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("其他用户可写");
    if (properties.st_uid != ::geteuid() && properties.st_uid != 0)
        return QStringLiteral("属于其他用户");
    return QString();
}

QString untrustedPathReason(const QString& path)
{
    struct stat properties {};
    if (::stat(QFile::encodeName(path).constData(), &properties) != 0)
        return QString();
    return untrustedFileReason(properties);
}
