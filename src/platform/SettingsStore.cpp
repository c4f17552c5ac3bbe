#include "platform/SettingsStore.h"

#include "platform/AppError.h"
#include "platform/AtomicSave.h"
#include "platform/CodePage.h"
#include "platform/ScopedFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint32 kPathFileAccessError = 75;

QString& folderOverride()
{
    static QString folder;
    return folder;
}

QString settingsFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Nuvarel");
}

[[noreturn]] void raiseAccessError(const QString& path)
{
    throw AppError(kPathFileAccessError, programTitle(),
                   QStringLiteral("路径/文件访问错误: ") + QDir::toNativeSeparators(path));
}

// A file that is there but cannot be read is never taken for no settings:
// the program would start on other settings than the workstation's, and the
// next save would put a file of that one value in their place.
[[noreturn]] void raiseUnreadable(const QString& path, bool forWriting, const QString& reason)
{
    throw AppError(kPathFileAccessError, programTitle(),
                   QStringLiteral("设置文件无法读取(") + reason + QStringLiteral(")，") +
                       (forWriting ? QStringLiteral("设置未保存，文件未改动: ") : QStringLiteral("请检查该文件: ")) +
                       QDir::toNativeSeparators(path));
}

[[noreturn]] void raiseUndecodable(const QString& path, bool forWriting)
{
    throw AppError(kPathFileAccessError, programTitle(),
                   QStringLiteral("设置文件既不是 UTF-8 也不是 GBK 文本，") +
                       (forWriting ? QStringLiteral("设置未保存，文件未改动: ") : QStringLiteral("不能读取: ")) +
                       QDir::toNativeSeparators(path));
}

// A program's settings take some kilobytes. A file of many megabytes is no
// settings file (a log or a database copied over it, lines added by a
// runaway script): refused whole, as an undecodable one is, rather than
// read for minutes and rewritten at the next save.
constexpr qint64 kMostSettingsBytes = 16 * 1024 * 1024;

QString tooLarge()
{
    return QStringLiteral("大于 %1 MB，不是设置文件").arg(kMostSettingsBytes / (1024 * 1024));
}

// The application name becomes a file name: nothing in it may lead out of
// the settings folder.
QString fileNameFor(const QString& appName)
{
    QString name = appName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QChar(0), QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return name + QStringLiteral(".ini");
}

// What stat() says of a file or folder: while it stays the same, so does the
// content.
struct FileStamp
{
    bool exists = false;
    int error = 0;  // why stat() failed when it was not for a missing file
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStamp stampOf(const struct stat& st)
{
    return {true, 0, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// What a failed stat() or open() says: missing, or there but not to be read.
FileStamp failedStamp(int error)
{
    FileStamp missing;
    if (error != ENOENT && error != ENOTDIR)
        missing.error = error;
    return missing;
}

FileStamp stampOf(const QByteArray& nativePath)
{
    struct stat st {};
    if (::stat(nativePath.constData(), &st) != 0)
        return failedStamp(errno);
    return stampOf(st);
}

// ---- file text ---------------------------------------------------------------

// Names additionally escape the characters that would make a line look like
// a section header, a comment or the end of the key.
QString escape(const QString& text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '=': case '[': case ']': case ';': case '#':
            if (isName)
                out += QLatin1Char('\\');
            out += c;
            break;
        default: out += c; break;
        }
    }
    return out;
}

QString unescape(QStringView text)
{
    // Most names and values hold no escape: taken as they stand.
    if (!text.contains(QLatin1Char('\\')))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

std::optional<QString> sectionName(QStringView line)
{
    // Most lines are a key's: told by their first character that is no
    // blank, without the line trimmed at both ends first. A line without
    // a bracket is no header whatever its blanks, which are not looked at:
    // keys mostly begin with a Chinese character, which only the Unicode
    // tables tell from a blank.
    if (std::find(line.cbegin(), line.cend(), QLatin1Char('[')) == line.cend())
        return std::nullopt;
    qsizetype first = 0;
    while (first < line.size() && line[first].isSpace())
        ++first;
    if (first == line.size() || line[first] != QLatin1Char('['))
        return std::nullopt;
    const QStringView t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return std::nullopt;
    return unescape(t.mid(1, t.size() - 2));
}

using Entry = SettingsSnapshot::Entry;

std::optional<Entry> entryOf(QStringView line)
{
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    bool escaped = false;  // a backslash in the key
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\')) {
            escaped = true;
            ++i;
        } else if (line[i] == QLatin1Char('=')) {
            // The key was looked through for escapes on the way here.
            const QStringView key = line.left(i);
            return Entry{escaped ? unescape(key) : key.toString(), unescape(line.mid(i + 1))};
        }
    }
    return std::nullopt;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

using SettingsSection = SettingsSnapshot::Section;
using SettingsSections = QList<SettingsSection>;

// Names are compared without case, so at most one section matches.
qsizetype sectionIndex(const SettingsSections& sections, QStringView name)
{
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (sameName(sections[i].name, name))
            return i;
    }
    return -1;
}

// The file's sections as its lines come: a section's entries gather under
// the first header of its name, and of a key written twice the first value
// counts. Lines before the first header belong to no section.
// Names are looked up by their case-folded text, so that a file of many
// sections or keys is read in time in step with its size.
class SectionsOfLines
{
public:
    void add(QStringView line)
    {
        if (auto name = sectionName(line)) {
            const QString folded = name->toCaseFolded();
            const auto at = sectionAt_.constFind(folded);
            if (at != sectionAt_.cend()) {
                current_ = *at;
            } else {
                current_ = sections_.size();
                sectionAt_.insert(folded, current_);
                sections_.append({std::move(*name), {}});
            }
            return;
        }
        auto entry = current_ >= 0 ? entryOf(line) : std::nullopt;
        if (!entry)
            return;
        const std::pair<qsizetype, QString> key{current_, entry->key.toCaseFolded()};
        if (keys_.contains(key))
            return;
        keys_.insert(key);
        sections_[current_].entries.append(std::move(*entry));
    }

    SettingsSections take() { return std::move(sections_); }

private:
    SettingsSections sections_;
    QHash<QString, qsizetype> sectionAt_;      // by case-folded name
    QSet<std::pair<qsizetype, QString>> keys_;  // section and case-folded key
    qsizetype current_ = -1;
};

// The file as lines, so that a write changes only the lines it means to and
// hand edits elsewhere survive.
class IniText
{
public:
    // Only a missing file reads as empty; one that is there but cannot be
    // read, or whose text cannot be decoded, is never read as anything.
    static IniText read(const QString& path, bool forWriting = false)
    {
        IniText ini;
        const std::optional<QString> text = ini.load(path, forWriting);
        if (!text)
            return ini;
        ini.lines_ = text->split(QLatin1Char('\n'));
        for (QString& line : ini.lines_) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
        while (!ini.lines_.isEmpty() && ini.lines_.last().isEmpty())
            ini.lines_.removeLast();
        return ini;
    }

    // The file's sections, read straight from its text: no text of its own
    // for every line, which only a write needs.
    // stamp takes what fstat() says of the file read (or why it could not
    // be opened), so that no stat() of its own is needed beside the open.
    // With notAFile, what is there but no plain file (a folder of the name)
    // is not read: notAFile is set and nothing is returned.
    static SettingsSections readSections(const QString& path, FileStamp& stamp, bool* notAFile = nullptr)
    {
        IniText ini;
        const std::optional<QString> text = ini.load(path, false, &stamp, notAFile);
        SectionsOfLines sections;
        if (!text)
            return sections.take();
        const QStringView all(*text);
        for (qsizetype start = 0; start <= all.size();) {
            qsizetype end = all.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = all.size();
            QStringView line = all.mid(start, end - start);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            sections.add(line);
            start = end + 1;
        }
        return sections.take();
    }

    void write(const QString& path) const
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            raiseAccessError(path);
        // The file may hold the store's connection string with its password.
        // The new file would take the old one's mode (or the umask's), so it
        // is set before a byte is written, and a file once readable by others
        // is tightened by the next save.
        if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
            raiseAccessError(path);
        const QByteArray bytes = encode();
        if (file.write(bytes) != bytes.size() || !file.commit())
            raiseAccessError(path);
    }

    // Line ranges [first line after the header, end) of every section of
    // that name, in file order.
    QList<QPair<qsizetype, qsizetype>> sections(const QString& section) const
    {
        QList<QPair<qsizetype, qsizetype>> ranges;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const auto name = sectionName(lines_[i]);
            if (!name || !sameName(*name, section))
                continue;
            qsizetype end = i + 1;
            while (end < lines_.size() && !sectionName(lines_[end]))
                ++end;
            ranges.append({i + 1, end});
            i = end - 1;
        }
        return ranges;
    }

    void set(const QString& section, const QString& key, const QString& value)
    {
        const auto ranges = sections(section);
        for (const auto& [first, end] : ranges) {
            for (qsizetype i = first; i < end; ++i) {
                const auto entry = entryOf(lines_[i]);
                if (entry && sameName(entry->key, key)) {
                    // The key keeps the spelling it was first written with.
                    lines_[i] = escape(entry->key, true) + QLatin1Char('=') + escape(value, false);
                    return;
                }
            }
        }
        const QString line = escape(key, true) + QLatin1Char('=') + escape(value, false);
        if (!ranges.isEmpty()) {
            // After the section's last line, ahead of the blank lines that
            // separate it from the next one.
            qsizetype at = ranges.first().second;
            while (at > ranges.first().first && lines_[at - 1].trimmed().isEmpty())
                --at;
            lines_.insert(at, line);
            return;
        }
        if (!lines_.isEmpty())
            lines_.append(QString());
        lines_.append(QLatin1Char('[') + escape(section, true) + QLatin1Char(']'));
        lines_.append(line);
    }

    bool removeKey(const QString& section, const QString& key)
    {
        bool removed = false;
        const auto ranges = sections(section);
        for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
            for (qsizetype i = it->second; i-- > it->first;) {
                const auto entry = entryOf(lines_[i]);
                if (entry && sameName(entry->key, key)) {
                    lines_.removeAt(i);
                    removed = true;
                }
            }
        }
        return removed;
    }

    bool removeSection(const QString& section)
    {
        const auto ranges = sections(section);
        for (auto it = ranges.crbegin(); it != ranges.crend(); ++it)
            lines_.remove(it->first - 1, it->second - it->first + 1);
        return !ranges.isEmpty();
    }

private:
    // The file's decoded text; nothing for a missing file. With a stamp
    // (a read the cache keeps), the file is read as far as the size fstat()
    // gave: what it has grown by since changes its stamp, and is read with
    // the rest at the next look, without a read here to meet its end. A
    // read that rewrites the file goes to its end.
    std::optional<QString> load(const QString& path, bool forWriting, FileStamp* stamp = nullptr,
                                bool* notAFile = nullptr)
    {
        const QByteArray native = QFile::encodeName(path);
        const ScopedFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) {
            const int error = errno;
            if (stamp)
                *stamp = failedStamp(error);
            if (error == ENOENT || error == ENOTDIR)
                return std::nullopt;
            raiseUnreadable(path, forWriting, qt_error_string(error));
        }
        QByteArray bytes;
        int error = 0;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) {
            error = errno;
        } else if (notAFile && !S_ISREG(st.st_mode)) {
            *notAFile = true;
            return std::nullopt;
        } else if (st.st_size > kMostSettingsBytes) {
            raiseUnreadable(path, forWriting, tooLarge());
        } else {
            if (stamp)
                *stamp = stampOf(st);
            bytes.resize(qsizetype(st.st_size));
            qsizetype have = 0;
            char beyond[512];  // what the file has grown by since fstat, and its end
            for (;;) {
                if (stamp && have > 0 && have == qsizetype(st.st_size))
                    break;
                const bool inPlace = have < bytes.size();
                char* into = inPlace ? bytes.data() + have : beyond;
                const size_t room = inPlace ? size_t(bytes.size() - have) : sizeof beyond;
                const ssize_t n = ::read(fd.get(), into, room);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    error = errno;
                    break;
                }
                if (n == 0)
                    break;
                if (inPlace) {
                    have += n;
                } else {
                    bytes.append(beyond, qsizetype(n));
                    have = bytes.size();
                    if (have > kMostSettingsBytes)
                        raiseUnreadable(path, forWriting, tooLarge());
                }
            }
            bytes.truncate(have);
        }
        if (error)
            raiseUnreadable(path, forWriting, qt_error_string(error));
        std::optional<QString> text = decode(bytes);
        if (!text)
            raiseUndecodable(path, forWriting);
        return text;
    }


    enum class Encoding { Utf8, Gbk };

    // UTF-8 as the program writes it; otherwise GBK, the code page of the
    // hospital's other files, which settings copied from elsewhere are often
    // in. A byte-order mark says UTF-8 and nothing else. Text that is neither
    // is refused whole: read with replacement characters it would give wrong
    // values, and saving it back would destroy the lines it came from.
    std::optional<QString> decode(QByteArray bytes)
    {
        bom_ = bytes.startsWith(kBom);
        if (bom_)
            bytes.remove(0, kBom.size());
        if (std::optional<QString> text = fromUtf8Exact(bytes)) {
            encoding_ = Encoding::Utf8;
            return text;
        }
        if (bom_)
            return std::nullopt;
        encoding_ = Encoding::Gbk;
        return fromAnsiExact(bytes);
    }

    // A GBK file stays GBK, so that whoever keeps it in that code page can
    // go on editing it; only a value GBK cannot hold turns the whole file
    // into UTF-8, which loses nothing and reads back the same.
    QByteArray encode() const
    {
        QString text;
        for (const QString& line : lines_)
            text += line + QLatin1Char('\n');
        if (encoding_ == Encoding::Gbk) {
            if (const std::optional<QByteArray> gbk = toAnsiExact(text))
                return *gbk;
        }
        return (bom_ ? kBom : QByteArray()) + text.toUtf8();
    }

    static inline const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

    QStringList lines_;
    Encoding encoding_ = Encoding::Utf8;
    bool bom_ = false;
};

// ---- reading once ------------------------------------------------------------
//
// The program reads dozens of settings in a row (the parameter record alone
// reads about fifty), so a file is read and parsed once and read again only
// when stat() says it changed, and the folder is listed again only when its
// own stamp changed. Saves by this process forget what was read; another
// process's saves replace the file (a new inode) and hand edits change its
// times.

qint64 nowNs()
{
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// A file's time advances in clock ticks (whole seconds on some file systems),
// so a second change within the tick of the one before leaves the stamp as it
// was. What had changed that recently when it was read is read again next
// time rather than trusted.
bool settledAt(const FileStamp& stamp, qint64 readStartNs)
{
    if (!stamp.exists)
        return true;
    const bool wholeSeconds = stamp.modifiedNs % 1'000'000'000 == 0;
    const qint64 tick = wholeSeconds ? 2'000'000'000 : 50'000'000;
    return stamp.modifiedNs < readStartNs - tick;
}

// What was read of a file or folder is trusted while stat() says the same.
// A look not settled is not asked at all: what it read is read again, and
// the stamp taken from what is opened for that, where a stat() beside the
// open would tell nothing more.
struct Look
{
    FileStamp stamp;
    bool settled = false;

    bool stillHolds(const QString& path) const { return settled && stampOf(QFile::encodeName(path)) == stamp; }

    // What was read anew, with the stamp it was read along with, taken at
    // or after startNs.
    void took(const FileStamp& now, qint64 startNs)
    {
        stamp = now;
        settled = settledAt(now, startNs);
    }
};

struct FolderListing
{
    QString folder;
    Look look;
    QStringList iniFiles;
};

struct ReadFile
{
    Look look;
    SettingsSections sections;
};

struct SettingsCache
{
    QMutex mutex;
    FolderListing listing;
    QHash<QString, ReadFile> files;  // by path

    ReadFile& file(const QString& path) { return files[path]; }
    void forgetFile(const QString& path) { files.remove(path); }
};

SettingsCache& cache()
{
    static SettingsCache instance;
    return instance;
}

// The settings in the file, from what was read before while the file has not
// changed. A file that cannot be decoded raises on every read.
SettingsSections sectionsOf(const QString& path)
{
    SettingsCache& c = cache();
    QMutexLocker locker(&c.mutex);
    ReadFile& file = c.file(path);
    const qint64 start = nowNs();
    if (file.look.stillHolds(path))
        return file.sections;
    try {
        FileStamp stamp;
        file.sections = IniText::readSections(path, stamp);
        file.look.took(stamp, start);
    } catch (...) {
        c.forgetFile(path);
        throw;
    }
    return file.sections;
}

// The settings of the file under the very name, as settingsFilePath() would
// choose it when it is a plain file there: found by opening it (or, read
// before, by one stat() of it), where asking first whether it is there
// looked the path up twice. Nothing when it is not there or is no plain
// file: the folder's listing then says which file it is.
std::optional<SettingsSections> sectionsOfVeryName(const QString& path)
{
    SettingsCache& c = cache();
    QMutexLocker locker(&c.mutex);
    ReadFile& file = c.file(path);
    const qint64 start = nowNs();
    if (file.look.settled && stampOf(QFile::encodeName(path)) == file.look.stamp) {
        // A file once read (a plain one: reading anything else fails) that
        // stays as it was; a stamp of nothing there says nothing of the
        // files of other case beside.
        if (!file.look.stamp.exists)
            return std::nullopt;
        return file.sections;
    }
    try {
        FileStamp stamp;
        bool notAFile = false;
        SettingsSections sections = IniText::readSections(path, stamp, &notAFile);
        if (notAFile || !stamp.exists) {
            c.forgetFile(path);
            return std::nullopt;
        }
        file.sections = std::move(sections);
        file.look.took(stamp, start);
    } catch (...) {
        c.forgetFile(path);
        throw;
    }
    return file.sections;
}

void forget(const QString& path)
{
    SettingsCache& c = cache();
    QMutexLocker locker(&c.mutex);
    c.forgetFile(path);
    c.listing.look.settled = false;
}

// Read, change and replace the file while holding its lock, so that two
// programs saving at once do not lose each other's settings.
template <typename Change>
void modify(const QString& appName, Change change)
{
    const QString path = settingsFilePath(appName);
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        raiseAccessError(path);
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(10000))
        raiseAccessError(path);
    IniText ini = IniText::read(path, true);
    if (change(ini)) {
        ini.write(path);
        forget(path);
    }
}

// The files of the folder whose names end in ".ini" (in any case), in Qt's
// name order; a link counts as what it leads to, and hidden files (whose
// names no application name becomes) are left out. stamp takes what stat()
// says of the folder, before it is listed: a change while it is listed is
// then seen at the next look.
QStringList iniFilesIn(const QString& folder, FileStamp& stamp)
{
    stamp = stampOf(QFile::encodeName(folder));
    return QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files);
}

} // namespace

void setSettingsFolderForTests(const QString& folder)
{
    folderOverride() = folder;
}

namespace {

// The file of the name `wanted` in any case among what the folder holds,
// when none is a plain file under the very name.
QString pathFromListing(const QString& folder, const QString& wanted)
{
    SettingsCache& c = cache();
    QMutexLocker locker(&c.mutex);
    FolderListing& listing = c.listing;
    const qint64 start = nowNs();
    if (listing.folder != folder || !listing.look.stillHolds(folder)) {
        FileStamp stamp;
        listing.iniFiles = iniFilesIn(folder, stamp);
        listing.folder = folder;
        listing.look.took(stamp, start);
    }
    // Application names are compared without case too. Of files whose
    // names differ only in case, none of them the very name, the first in
    // name order is the one.
    for (const QString& name : std::as_const(listing.iniFiles)) {
        if (sameName(name, wanted))
            return folder + QLatin1Char('/') + name;
    }
    return folder + QLatin1Char('/') + wanted;
}

SettingsSections sectionsOfApp(const QString& appName)
{
    const QString folder = settingsFolder();
    const QString wanted = fileNameFor(appName);
    if (std::optional<SettingsSections> sections = sectionsOfVeryName(folder + QLatin1Char('/') + wanted))
        return std::move(*sections);
    return sectionsOf(pathFromListing(folder, wanted));
}

}  // namespace

void keepSettingsFolderPrivate()
{
    const QString folder = settingsFolder();
    if (QFileInfo(folder).isDir())
        makePrivateFolder(folder);
}

QString settingsFilePath(const QString& appName)
{
    const QString folder = settingsFolder();
    const QString wanted = fileNameFor(appName);
    // A file under the very name is the one, whatever else differs only in
    // case beside it: one stat() instead of reading the whole folder, and
    // the same file on every machine, where the folder's order is its own.
    const QString exact = folder + QLatin1Char('/') + wanted;
    struct stat exactStat {};
    if (::stat(QFile::encodeName(exact).constData(), &exactStat) == 0 && S_ISREG(exactStat.st_mode))
        return exact;
    return pathFromListing(folder, wanted);
}

SettingsSnapshot::SettingsSnapshot(const QString& appName)
    : sections_(sectionsOfApp(appName))
{
}

QList<QPair<QString, QString>> SettingsSnapshot::section(const QString& section) const
{
    const qsizetype at = sectionIndex(sections_, section);
    QList<QPair<QString, QString>> entries;
    if (at < 0)
        return entries;
    entries.reserve(sections_[at].entries.size());
    for (const Entry& e : sections_[at].entries)
        entries.append({e.key, e.value});
    return entries;
}

QString SettingsSnapshot::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString* found = find(section, key);
    return found ? *found : defaultValue;
}

const SettingsSnapshot::Section* SettingsSnapshot::sectionNamed(QStringView section) const
{
    const qsizetype at = sectionIndex(sections_, section);
    return at < 0 ? nullptr : &sections_[at];
}

const QString* SettingsSnapshot::find(const Section* section, QStringView key)
{
    if (!section)
        return nullptr;
    for (const Entry& e : section->entries) {
        if (sameName(e.key, key))
            return &e.value;
    }
    return nullptr;
}

const QString* SettingsSnapshot::find(QStringView section, QStringView key) const
{
    return find(sectionNamed(section), key);
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    return SettingsSnapshot(appName).value(section, key, defaultValue);
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    if (section.isEmpty() || key.isEmpty())
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(), QStringLiteral("无效的过程调用或参数"));
    modify(appName, [&](IniText& ini) {
        ini.set(section, key, value);
        return true;
    });
}

void DeleteSetting(const QString& appName, const QString& section, const QString& key)
{
    if (!QFile::exists(settingsFilePath(appName)))
        return;
    modify(appName, [&](IniText& ini) { return key.isEmpty() ? ini.removeSection(section) : ini.removeKey(section, key); });
}

QList<QPair<QString, QString>> GetAllSettings(const QString& appName, const QString& section)
{
    return SettingsSnapshot(appName).section(section);
}
