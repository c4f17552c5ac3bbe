#include "insurance/QuorvaneLibrary.h"

#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/FileTrust.h"
#include "platform/ScopedFd.h"
#include "platform/SettingsStore.h"
#include "platform/VbValue.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using QuorvaneHandleFunction = short (*)(char* request, char* answer);

// Error numbers of the hospital's other programs for a library that is
// missing, cannot be loaded or lacks its entry point.
constexpr qint32 FileNotFound = 53;
constexpr qint32 FileAccess = 75;
constexpr qint32 LibraryLoadError = 48;
constexpr qint32 EntryPointMissing = 453;

[[noreturn]] void raise(qint32 number, const QString& description)
{
    throw AppError(number, programTitle(), description);
}

// The library once loaded: it stays loaded for the run, and a later call
// with the same path uses it without looking at the file again.
struct LoadedLibrary
{
    QString path;
    QuorvaneHandleFunction handle = nullptr;
};

LoadedLibrary& loaded()
{
    static LoadedLibrary library;
    return library;
}

std::function<void()>& checkedHook()
{
    static std::function<void()> hook;
    return hook;
}

QuorvaneHandleFunction load(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QDir::isAbsolutePath(path))
        raise(FileAccess, QStringLiteral("医保接口库的路径不是绝对路径:") + shown);

    // O_PATH names the file without opening it: a FIFO at the path would
    // hold a read open (and the save of an insured order) until someone
    // wrote into it, and a device's open may act on the device. Only what
    // fstat() then shows to be a regular file is opened, by the loader,
    // through this descriptor: the very file checked, with no name to race.
    ScopedFd file(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC));
    if (file.get() < 0)
        raise(FileNotFound, QStringLiteral("找不到医保接口库:") + shown);
    struct stat checked {};
    if (::fstat(file.get(), &checked) != 0 || !S_ISREG(checked.st_mode))
        raise(FileAccess, QStringLiteral("医保接口库不是文件:") + shown);
    const QString reason = untrustedFileReason(checked);
    if (!reason.isEmpty())
        raise(FileAccess, QStringLiteral("医保接口库%1,不予加载:%2").arg(reason, shown));
    if (checkedHook())
        checkedHook()();

    // What is loaded is the file checked, through its descriptor: a file
    // put at the path since (only someone who can write the folder can) is
    // never loaded, so not even its start-up code runs.
    const QByteArray checkedFile = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(file.get());
    void* library = ::dlopen(checkedFile.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        raise(LibraryLoadError,
              QStringLiteral("医保接口库不能加载:%1(%2)").arg(shown, QString::fromLocal8Bit(::dlerror())));
    void* symbol = ::dlsym(library, "QuorvaneHandle");
    if (!symbol) {
        ::dlclose(library);
        raise(EntryPointMissing, QStringLiteral("医保接口库中找不到函数 QuorvaneHandle:") + shown);
    }
    // The loader knows a loaded library by the name it was loaded under: the
    // descriptor stays open while the library stays loaded (for the run), so
    // that name never comes to mean another file.
    file.release();
    return reinterpret_cast<QuorvaneHandleFunction>(symbol);
}

QuorvaneHandleFunction handleFor(const QString& path)
{
    LoadedLibrary& library = loaded();
    if (!library.handle || library.path != path) {
        QuorvaneHandleFunction handle = load(path);
        library = {path, handle};
    }
    return library.handle;
}

// The answer's bytes: up to the library's zero byte, or the whole buffer when
// the padding's last space is still there.
QByteArray answerBytes(const QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf('\0');
    if (end >= 0)
        return buffer.left(end);
    if (buffer.endsWith(' '))
        return buffer;
    raise(ErrNo::InvalidProcedureCall,
          QStringLiteral("医保接口的应答超出了应答缓冲区(%1字节),应答不完整,按拒绝处理。")
              .arg(QuorvaneAnswerSize));
}

} // namespace

void setQuorvaneCheckedHookForTests(std::function<void()> hook)
{
    checkedHook() = std::move(hook);
}

QString quorvaneLibraryPath()
{
    const QString configured =
        GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("医保"), QStringLiteral("接口库")).trimmed();
    if (!configured.isEmpty())
        return configured;
    return QDir(programFolder()).filePath(QStringLiteral("libquorvane.so"));
}

QuorvaneAnswer callQuorvane(const QString& request)
{
    const QuorvaneHandleFunction handle = handleFor(quorvaneLibraryPath());

    QByteArray requestBytes = toAnsi(request);
    // QByteArray keeps a zero byte after its last byte: the terminator the
    // library expects after the request and after the padded buffer.
    QByteArray buffer(QuorvaneAnswerSize, ' ');
    QuorvaneAnswer answer;
    answer.result = handle(requestBytes.data(), buffer.data());

    const std::optional<QString> text = fromAnsiExact(answerBytes(buffer));
    if (!text)
        raise(ErrNo::InvalidProcedureCall,
              QStringLiteral("医保接口的应答不是有效的GBK文本,按拒绝处理。"));
    answer.text = Trim(*text);
    return answer;
}
