#include "core/SelfUpdate.h"

#include "core/SharedRecords.h"
#include "platform/FileTrust.h"
#include "platform/ScopedFd.h"
#include "platform/UiServices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file of the update folder, opened once: its time and trust are read from
// the open file, and the copy program is copied from it.
struct OpenedFile {
    ScopedFd fd;
    std::optional<qint64> time;  // to the second; unset when missing
    QString refused;             // "path (reason)" when it may not be trusted
};

OpenedFile openInFolder(const TrustedFolder& folder, const QString& folderName, const QString& name)
{
    OpenedFile opened;
    if (folder.fd.get() < 0)
        return opened;
    const QByteArray native = QFile::encodeName(name);
    // Non-blocking, so that a pipe put there cannot hold up start-up.
    opened.fd = ScopedFd(::openat(folder.fd.get(), native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat properties {};
    QString reason;
    if (opened.fd.get() >= 0) {
        if (::fstat(opened.fd.get(), &properties) != 0)
            return opened;
        reason = S_ISREG(properties.st_mode) ? untrustedFileReason(properties) : QStringLiteral("不是普通文件");
    } else if (errno == ELOOP && ::fstatat(folder.fd.get(), native.constData(), &properties, AT_SYMLINK_NOFOLLOW) == 0) {
        reason = QStringLiteral("是符号链接");
    } else {
        return opened;
    }
    opened.time = properties.st_mtim.tv_sec;
    if (!reason.isEmpty())
        opened.refused = folderName + name + QStringLiteral(" (") + reason + QLatin1Char(')');
    return opened;
}

// Puts the copy program, read from the file that was checked, in place of the
// one beside the program file. Written next to it first and renamed over it,
// so a failed copy leaves the old copy program whole, and that one is started
// instead.
void fetchCopyProgram(const OpenedFile& source, const QString& target)
{
    if (source.fd.get() < 0)
        return;
    try {
        const QString partial = target + QStringLiteral(".new");
        QFile::remove(partial);
        QFile from;
        if (!from.open(source.fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return;
        QFile to(partial);
        if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
        bool written = true;
        while (written && !from.atEnd()) {
            const QByteArray block = from.read(1 << 16);
            written = !block.isEmpty() && to.write(block) == block.size();
        }
        written = written && from.error() == QFileDevice::NoError && to.flush();
        to.close();
        written = written && to.error() == QFileDevice::NoError
            && to.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                 | QFileDevice::ExeOther);
        if (!written
            || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::remove(partial);
    } catch (...) {
    }
}

std::function<void()>& checkedHook()
{
    static std::function<void()> hook;
    return hook;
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

void setUpdateCheckedHookForTests(std::function<void()> hook)
{
    checkedHook() = std::move(hook);
}

RefreshOutcome RefreshExe()
{
    QString updateFolder;
    QString programFile;
    QString programName;
    QString copyProgram;
    try {
        updateFolder = updateFolderFor(gSysParam.InputPath);
        programFile = runningProgramFile();
        const QFileInfo program(programFile);
        programName = program.fileName();
        copyProgram = QDir(program.absolutePath()).filePath(kCopyProgram);
    } catch (...) {
    }

    // Without an input path the update folder would be /hisUpdate/, which no
    // one set up to be one.
    if (gSysParam.InputPath.isEmpty()) {
        tell(QStringLiteral("没有设置更新目录(设置 InputPath 为空),不检查程序更新.\n\n请将此情况通知程序员.\n\n"
                            "按确定按钮后,将继续运行本地EXE文件."));
        return RefreshOutcome::Continue;
    }
    // A relative path names a folder below wherever the program happened to
    // be started, and whatever copy program is found there would be run.
    if (!QDir::isAbsolutePath(updateFolder)) {
        refuse(QStringLiteral("更新目录不是绝对路径(请检查设置 InputPath)"), {updateFolder});
        return RefreshOutcome::Continue;
    }

    const std::optional<qint64> programTime = fileTime(programFile);
    const TrustedFolder folder = openTrustedFolder(updateFolder);
    const OpenedFile update = openInFolder(folder, updateFolder, programName);
    const std::optional<qint64> updateTime = update.time;

    if (!updateTime) {
        const QStringList lines = {
            QStringLiteral("没有找到最新的可执行文件:") + updateFolder + programName,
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
    // that someone else may write, or a folder above it that someone else may
    // write (and so swap the update folder for his own), would hand them this
    // user's account.
    const OpenedFile copySource = openInFolder(folder, updateFolder, kCopyProgram);
    QStringList refused = folder.refused;
    for (const QString& reason : {update.refused, copySource.refused}) {
        if (!reason.isEmpty())
            refused << reason;
    }
    if (!refused.isEmpty()) {
        refuse(QStringLiteral("更新目录不安全"), refused);
        return RefreshOutcome::Continue;
    }

    if (checkedHook())
        checkedHook()();
    fetchCopyProgram(copySource, copyProgram);
    try {
        // The copy program reads the new program from the folder it is named:
        // the one that was checked, not a path a link could lead elsewhere.
        QProcess::startDetached(copyProgram, {folder.walked + QLatin1Char(',') + programName + QStringLiteral(",1")},
                                QFileInfo(copyProgram).absolutePath());
    } catch (...) {
    }
    return RefreshOutcome::EndProgram;
}
