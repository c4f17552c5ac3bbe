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
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    int error = 0;               // why it could not be opened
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
        opened.error = errno;
        return opened;
    }
    opened.time = properties.st_mtim.tv_sec;
    if (!reason.isEmpty())
        opened.refused = folderName + name + QStringLiteral(" (") + reason + QLatin1Char(')');
    return opened;
}

// The copy program put beside the program file: a read-only descriptor on the
// very file written, or the file that failed and why.
struct PlacedCopy {
    ScopedFd program;
    QString failed;  // "path (reason)"
};

PlacedCopy copyFailed(const QString& path, int error)
{
    PlacedCopy failed;
    failed.failed = path + QStringLiteral(" (") + qt_error_string(error) + QLatin1Char(')');
    return failed;
}

// Copies the rest of from into to; 0, or the error and whether it was the
// read's.
std::pair<int, bool> copyBytes(int from, int to)
{
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {got < 0 ? errno : 0, true};
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, block.constData() + done, size_t(got - done));
            if (put < 0 && errno != EINTR)
                return {errno, false};
            if (put == 0)
                return {EIO, false};
            done += put < 0 ? 0 : put;
        }
    }
}

// Removes the partial copy, when the name still holds it: in a folder others
// can write, whatever stands there now may be someone else's.
void removePartial(int folder, const QByteArray& name, int partial)
{
    struct stat ours {};
    struct stat there {};
    if (::fstat(partial, &ours) == 0 && ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && ours.st_dev == there.st_dev && ours.st_ino == there.st_ino)
        ::unlinkat(folder, name.constData(), 0);
}

// Copies the checked copy program from the update folder in beside the
// program file, as Kestrup. The program folder may be one others can write:
// the copy is made under a new name nobody could foresee, created here and
// now, so nothing put there beforehand can block it or be taken for it, and
// then renamed over Kestrup. What is kept is a descriptor on the file written,
// for reading only, so that no writer is left open when it is started.
PlacedCopy placeCopyProgram(const OpenedFile& source, const QString& sourcePath, int folder,
                            const QString& programFolder)
{
    if (source.fd.get() < 0)
        return copyFailed(sourcePath, source.error ? source.error : ENOENT);

    const QByteArray partialName = QFile::encodeName(kCopyProgram) + '.'
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    const QString partialPath = QDir(programFolder).filePath(QFile::decodeName(partialName));
    ScopedFd writer(::openat(folder, partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRWXU));
    if (writer.get() < 0)
        return copyFailed(partialPath, errno);

    ScopedFd reader;
    const auto [copyError, reading] = copyBytes(source.fd.get(), writer.get());
    int error = copyError;
    QString failedPath = error && reading ? sourcePath : partialPath;
    if (!error && ::fchmod(writer.get(), S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) != 0)
        error = errno;
    if (!error) {
        const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(writer.get());
        reader = ScopedFd(::open(self.constData(), O_RDONLY | O_CLOEXEC));
        if (reader.get() < 0)
            error = errno;
    }
    // Closed now, and checked: a write that fails only as the file is closed
    // leaves a partial copy, and a writer still open would keep the file from
    // being started.
    if (!error)
        error = writer.close();
    if (!error
        && ::renameat(folder, partialName.constData(), folder, QFile::encodeName(kCopyProgram).constData()) != 0) {
        error = errno;
        failedPath = QDir(programFolder).filePath(kCopyProgram);
    }
    if (error) {
        removePartial(folder, partialName, reader.get() >= 0 ? reader.get() : writer.get());
        return copyFailed(failedPath, error);
    }
    PlacedCopy placed;
    placed.program = std::move(reader);
    return placed;
}

// The descriptor a started copy program finds itself on: a script's
// interpreter reads the script through it.
constexpr int kStartedProgramFd = 3;

// Starts the copy program through its descriptor, never by a name someone
// could since have put another file at, in a grandchild of a session of its
// own that outlives this program, working in the program folder. It inherits
// no descriptor but the standard three and its own, which stays open across
// the start (a script's interpreter reads it there), and no ignored or blocked
// signal. The program has threads: between the fork and the start only calls
// a signal handler may make are made, everything else is ready before.
void startDetached(int program, int workingFolder, const QString& name, const QString& argument)
{
    QByteArray programName = QFile::encodeName(name);
    QByteArray programArgument = argument.toLocal8Bit();
    char* const argv[] = {programName.data(), programArgument.data(), nullptr};
    char** const env = environ;
    sigset_t none;
    ::sigemptyset(&none);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int lastFd = openMax > 0 && openMax < INT_MAX ? int(openMax) : 65536;

    const pid_t middle = ::fork();
    if (middle < 0)
        return;
    if (middle == 0) {
        // A session of its own, and a child that is not its leader, so that
        // it neither ends with this program's terminal nor takes one.
        if (::setsid() < 0)
            ::_exit(1);
        const pid_t started = ::fork();
        if (started != 0)
            ::_exit(started < 0 ? 1 : 0);
        for (int number = 1; number < NSIG; ++number)
            ::sigaction(number, &byDefault, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::fchdir(workingFolder) != 0)
            ::_exit(127);
        if (program == kStartedProgramFd ? ::fcntl(program, F_SETFD, 0) != 0
                                         : ::dup2(program, kStartedProgramFd) != kStartedProgramFd)
            ::_exit(127);
        if (::close_range(kStartedProgramFd + 1, ~0U, 0) != 0) {
            for (int fd = kStartedProgramFd + 1; fd < lastFd; ++fd)
                ::close(fd);
        }
        ::fexecve(kStartedProgramFd, argv, env);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
}

std::function<void()>& checkedHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& placedHook()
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

void setCopyPlacedHookForTests(std::function<void()> hook)
{
    placedHook() = std::move(hook);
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
    const QString programFolder = QFileInfo(copyProgram).absolutePath();
    const ScopedFd folderFd(
        ::open(QFile::encodeName(programFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const PlacedCopy placed = folderFd.get() < 0
        ? copyFailed(programFolder, errno)
        : placeCopyProgram(copySource, updateFolder + kCopyProgram, folderFd.get(), programFolder);
    // Nothing is started in place of the copy: a copy program already beside
    // the program is not one this update checked.
    if (placed.program.get() < 0) {
        tell(QStringLiteral("不能复制更新程序,未启动更新:\n") + placed.failed
             + QStringLiteral("\n\n请将此情况通知程序员.\n\n按确定按钮后,将继续运行本地EXE文件."));
        return RefreshOutcome::Continue;
    }
    if (placedHook())
        placedHook()();
    // The copy program reads the new program from the folder it is named:
    // the one that was checked, not a path a link could lead elsewhere.
    startDetached(placed.program.get(), folderFd.get(), copyProgram,
                  folder.walked + QLatin1Char(',') + programName + QStringLiteral(",1"));
    return RefreshOutcome::EndProgram;
}
