#include "core/SelfUpdate.h"

#include "core/SharedRecords.h"
#include "platform/FileTrust.h"
#include "platform/UiServices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <optional>

namespace {

const QString kCopyProgram = QStringLiteral("Kestrup");

QString& programFileOverride()
{
    static QString path;
    return path;
}

// Modification time to the second; nullopt when it cannot be read.
std::optional<qint64> fileTime(const QString& path)
{
    try {
        const QFileInfo info(path);
        if (!info.exists())
            return std::nullopt;
        const QDateTime time = info.lastModified();
        if (!time.isValid())
            return std::nullopt;
        return time.toSecsSinceEpoch();
    } catch (...) {
        return std::nullopt;
    }
}

void tell(const QString& text)
{
    try {
        MsgBox(text, vbOKOnly | vbCritical, QStringLiteral("提示"));
    } catch (...) {
        // The update never stops start-up, not even through its messages.
    }
}

void refuse(const QString& why, const QStringList& paths)
{
    tell(why + QStringLiteral(",已拒绝更新:\n") + paths.join(QLatin1Char('\n'))
         + QStringLiteral("\n\n请将此情况通知程序员.\n\n按确定按钮后,将继续运行本地EXE文件."));
}

// Puts the copy program from the update folder in place of the one beside the
// program file. Written next to it first and renamed over it, so a failed copy
// leaves the old copy program whole, and that one is started instead.
void fetchCopyProgram(const QString& source, const QString& target)
{
    try {
        const QString partial = target + QStringLiteral(".new");
        QFile::remove(partial);
        if (!QFile::copy(source, partial))
            return;
        QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::remove(partial);
    } catch (...) {
    }
}

} // namespace

QString updateFolderFor(const QString& inputPath)
{
    return inputPath + QStringLiteral("/hisUpdate/");
}

QString runningProgramFile()
{
    if (!programFileOverride().isEmpty())
        return programFileOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

void setProgramFileForTests(const QString& path)
{
    programFileOverride() = path;
}

QString insecureUpdateSource(const QString& path)
{
    return untrustedPathReason(path);
}

RefreshOutcome RefreshExe()
{
    QString updateFolder;
    QString programFile;
    QString programName;
    QString updateFile;
    QString copyProgram;
    QString copySource;
    try {
        updateFolder = updateFolderFor(gSysParam.InputPath);
        programFile = runningProgramFile();
        const QFileInfo program(programFile);
        programName = program.fileName();
        updateFile = updateFolder + programName;
        copyProgram = QDir(program.absolutePath()).filePath(kCopyProgram);
        copySource = updateFolder + kCopyProgram;
    } catch (...) {
    }

    // A relative path names a folder below wherever the program happened to
    // be started, and whatever copy program is found there would be run.
    if (!QDir::isAbsolutePath(updateFolder)) {
        refuse(QStringLiteral("更新目录不是绝对路径(请检查设置 InputPath)"), {updateFolder});
        return RefreshOutcome::Continue;
    }

    const std::optional<qint64> programTime = fileTime(programFile);
    const std::optional<qint64> updateTime = fileTime(updateFile);

    if (!updateTime) {
        const QStringList lines = {
            QStringLiteral("没有找到最新的可执行文件:") + updateFile,
            QString(),
            QStringLiteral("原因1:存放最新EXE的服务器或者工作站没有打开;"),
            QStringLiteral("原因2:存放最新EXE的路径错误或者EXE文件不存在;"),
            QStringLiteral("请将此情况通知程序员."),
            QString(),
            QString(),
            QStringLiteral("按确定按钮后,将继续运行本地EXE文件."),
        };
        tell(lines.join(QStringLiteral("\r\n")));
    }
    if (!updateTime || !programTime)
        return RefreshOutcome::Continue;
    if (*programTime >= *updateTime)
        return RefreshOutcome::Continue;

    // Whatever the update folder holds is run as this user: a folder or file
    // that someone else may write would hand them this user's account.
    QStringList refused;
    for (const QString& path : {updateFolder, updateFile, copySource}) {
        const QString reason = insecureUpdateSource(path);
        if (!reason.isEmpty())
            refused << path + QStringLiteral(" (") + reason + QLatin1Char(')');
    }
    if (!refused.isEmpty()) {
        refuse(QStringLiteral("更新目录不安全"), refused);
        return RefreshOutcome::Continue;
    }

    fetchCopyProgram(copySource, copyProgram);
    try {
        QProcess::startDetached(copyProgram, {updateFolder + QLatin1Char(',') + programName + QStringLiteral(",1")},
                                QFileInfo(copyProgram).absolutePath());
    } catch (...) {
    }
    return RefreshOutcome::EndProgram;
}
