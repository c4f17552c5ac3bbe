#include "core/ErrorReporter.h"

#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/FileTrust.h"
#include "platform/ScopedFd.h"
#include "platform/ShownText.h"
#include "platform/StoredValues.h"
#include "platform/UiServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPair>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<QDateTime()>& errorClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime now()
{
    if (errorClock())
        return errorClock()();
    return QDateTime::currentDateTime();
}

QString buildLogLine(const AppError& error, const std::optional<QString>& caption)
{
    return QStringLiteral("错误Source:") + error.Source + QStringLiteral(" 时间:")
        + now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("错误号:")
        + QString::number(error.Number) + QStringLiteral(" 错误描述:")
        + (caption ? *caption : error.Description);
}

// The failures told in the live TellEachFailureOnce scope, by number and
// text; the title may differ between the handlers that tell one.
struct ToldOnce
{
    bool active = false;
    QSet<QPair<qint32, QString>> told;
};

ToldOnce& toldOnce()
{
    static ToldOnce instance;
    return instance;
}

void report(const AppError& error, const std::optional<QString>& caption)
{
    const bool told = toldAlready(error);
    // Copies first: the message box must show what was raised, whatever the
    // log write does.
    const QString description = error.Description;
    const QString title = errorBoxTitle(error);
    WriteLog(buildLogLine(error, caption));
    if (!told)
        MsgBox(description, vbOKOnly | vbCritical, title);
}

} // namespace

TellEachFailureOnce::TellEachFailureOnce()
{
    toldOnce() = {true, {}};
}

TellEachFailureOnce::~TellEachFailureOnce()
{
    toldOnce() = {};
}

bool TellEachFailureOnce::toldDamagedDatabase() const
{
    for (const auto& [number, text] : std::as_const(toldOnce().told)) {
        if (number == ErrNo::DatabaseDamaged)
            return true;
    }
    return false;
}

void tellStoredFaults(const StoredValueFaults& faults, const QString& whose, const QString& title)
{
    if (faults.empty() || faults.enclosed())
        return;
    for (const StoredValueFault& f : faults.faults())
        WriteLog(buildLogLine(AppError(f.number, storeErrorSource(),
                                       QStringLiteral("%1 %2：“%3”（%4）").arg(whose, f.where, f.stored, f.reason)),
                              std::nullopt));
    MsgBox(faults.message(whose), vbOKOnly | vbExclamation, title);
}

StoredFaultsTold::StoredFaultsTold(QString title, std::function<QString()> whose)
    : title_(std::move(title)), whose_(std::move(whose)), failures_(std::uncaught_exceptions())
{
}

StoredFaultsTold::~StoredFaultsTold()
{
    if (std::uncaught_exceptions() > failures_)
        return;
    try {
        if (!faults_.empty() && !faults_.enclosed())
            tellStoredFaults(faults_, whose_(), title_);
    } catch (...) {
        // A load that told nothing is no reason to end the program.
    }
}

bool toldAlready(const AppError& error)
{
    ToldOnce& once = toldOnce();
    if (!once.active)
        return false;
    const QPair<qint32, QString> key{error.Number, error.Description};
    if (once.told.contains(key))
        return true;
    once.told.insert(key);
    return false;
}

QString errorBoxTitle(const AppError& error)
{
    const bool caption = error.Source != storeErrorSource()
                         && std::any_of(error.Source.cbegin(), error.Source.cend(),
                                        [](QChar c) { return c.script() == QChar::Script_Han; });
    return caption ? error.Source : programTitle();
}

void ShowError(const AppError& error)
{
    report(error, std::nullopt);
}

void ShowError(const AppError& error, const QVariant& caption)
{
    report(error, caption.isValid() ? caption.toString() : QString());
}

namespace {

QString logIn(const QString& folder)
{
    return QDir(folder).filePath(programTitle() + QStringLiteral(".log"));
}

constexpr int kLogFlags = O_WRONLY | O_APPEND | O_CREAT;

// One line as the log holds it. Quotes inside the line are written as they
// are: the file is read by people, not parsed back. Control characters are
// not: one line per error, whatever the error text carries; nor a text of
// megabytes, which a failure at every start would add again each time.
void writeLine(int fd, const QString& line)
{
    const QByteArray bytes = "\"" + toAnsi(shownText(boundedText(line))) + "\"\r\n";
    // One write call per line, so lines of processes logging at once do
    // not interleave.
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    (void)written;
}

// The log tells of patients and users: only its owner reads it. Ours and
// readable by others (made under another umask) is made ours alone first.
bool ownersAlone(const OwnFile& log)
{
    struct stat st {};
    return ::fstat(log.fd.get(), &st) == 0 && ((st.st_mode & 077) == 0 || ::fchmod(log.fd.get(), st.st_mode & 0700) == 0);
}

// The program folder's log, unless the folder cannot be written; why it
// was refused, when it was.
OwnFile programFolderLog(QString* refusal)
{
    const QString folder = programFolder();
    if (!isFolderWritable(folder))
        return OwnFile();
    const QString path = logIn(folder);
    OwnFile log = openOwnFile(path, kLogFlags);
    if (log.usable() && !ownersAlone(log))
        log = OwnFile{ScopedFd(), systemErrorText(errno)};
    if (!log.refusal.isEmpty())
        *refusal = QStringLiteral("日志文件 %1 %2，不予写入，日志写在本文件中").arg(path, log.refusal);
    return log;
}

} // namespace

QString logFilePath()
{
    // Judged without making it: a look at where the lines go makes no file.
    const QString folder = programFolder();
    if (isFolderWritable(folder)) {
        const QString path = logIn(folder);
        if (openOwnFile(path, O_RDONLY).refusal.isEmpty())
            return path;
    }
    return logIn(userDataFolder());
}

void WriteLog(const QString& line)
{
    try {
        // The program folder may be one every user of the PC writes: a log
        // another user made there first (or one others may write) would take
        // every nurse's lines, or lose them. Such a log is left alone, and
        // the lines go to the nurse's own log, which says once a run why.
        QString refusal;
        OwnFile log = programFolderLog(&refusal);
        if (!log.usable()) {
            log = openOwnFile(logIn(userDataFolder()), kLogFlags);
            if (!log.usable() || !ownersAlone(log))
                return;
            static std::mutex telling;
            static QSet<QString> told;
            const std::lock_guard<std::mutex> lock(telling);
            if (!refusal.isEmpty() && !told.contains(refusal)) {
                told.insert(refusal);
                writeLine(log.fd.get(), refusal);
            }
        }
        writeLine(log.fd.get(), line);
    } catch (...) {
        // A lost log line must never hide the error being reported.
    }
}

AppError currentError()
{
    try {
        throw;
    } catch (const AppError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return AppError(7, programTitle(), QStringLiteral("内存不足"));
    } catch (const std::exception& e) {
        return AppError(ErrNo::InvalidProcedureCall, programTitle(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return AppError(ErrNo::InvalidProcedureCall, programTitle(), QStringLiteral("未知错误"));
    }
}

void setErrorClockForTests(std::function<QDateTime()> clock)
{
    errorClock() = std::move(clock);
}
