#include "PhotoName.h"

#include "platform/AtomicSave.h"
#include "platform/FileTrust.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <clocale>
#include <string>

#include <iconv.h>
#include <langinfo.h>

namespace {

// Qt 6 carries no GBK codec of its own; the C library's iconv does.
std::optional<QByteArray> convert(const QByteArray& in, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    size_t used = 0;
    bool ok = true;
    for (bool flushing = false;;) {
        char* outPtr = out.data() + used;
        size_t outLeft = static_cast<size_t>(out.size()) - used;
        const size_t r = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                  : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = static_cast<size_t>(outPtr - out.data());
        if (r == static_cast<size_t>(-1) && errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // Anything else that stops it, an invalid or an unfinished sequence,
        // means the bytes are not text in that encoding.
        if (r == static_cast<size_t>(-1)) {
            ok = false;
            break;
        }
        if (flushing)
            break;
        flushing = true;
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.truncate(static_cast<qsizetype>(used));
    return out;
}

// The refused bytes as the user can read them back in a message.
QString escapedBytes(const QByteArray& raw)
{
    QString shown;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f)
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

} // namespace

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

QByteArray localeTextEncoding()
{
    // Read the locale the host's environment names, whatever the C library's
    // current one is, and leave that one as it was.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    QByteArray encoding;
    if (std::setlocale(LC_CTYPE, ""))
        encoding = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    if (encoding.isEmpty() || encoding == "ANSI_X3.4-1968" || encoding == "ASCII")
        return QByteArrayLiteral("UTF-8");
    return encoding;
}

std::optional<QString> decodeLosslessly(const QByteArray& bytes, const char* encoding)
{
    const std::optional<QByteArray> utf8 = convert(bytes, "UTF-8", encoding);
    if (!utf8)
        return std::nullopt;
    const std::optional<QByteArray> back = convert(*utf8, encoding, "UTF-8");
    if (!back || *back != bytes)
        return std::nullopt;
    // Whatever iconv lets through that Qt would still replace (a lone
    // surrogate) is no more a name than an invalid byte.
    QString text = QString::fromUtf8(*utf8);
    if (text.toUtf8() != *utf8)
        return std::nullopt;
    return text;
}

PhotoNameArgument photoNameFromArgument(const QByteArray& raw, const QByteArray& localeEncoding)
{
    std::optional<QString> name = decodeLosslessly(raw, localeEncoding.constData());
    if (!name && localeEncoding.compare("GBK", Qt::CaseInsensitive) != 0)
        name = decodeLosslessly(raw, "GBK");
    if (!name)
        return {std::nullopt, QStringLiteral("照片名不是本机编码（%1）或 GBK 编码的文字：%2")
                                  .arg(QString::fromLatin1(localeEncoding), escapedBytes(raw))};
    if (!isPlainPhotoName(*name))
        return {std::nullopt, QStringLiteral("照片名不能用作文件名：") + *name};
    return {name, QString()};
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
    return userFolder();
}

QString userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

PhotoFolder openPhotoFolder(const QString& programFolder, const QString& userFolder)
{
    PhotoFolder folder;
    folder.path = photoFolderOf(programFolder);
    OwnFile own = openOwnFolder(folder.path, true);
    if (own.usable() || own.refusal.isEmpty() || photoFolderOf(userFolder) == folder.path) {
        folder.fd = std::move(own.fd);
        return folder;
    }
    const QString refused = folder.path;
    folder.path = photoFolderOf(userFolder);
    OwnFile users = makePrivateFolder(folder.path) ? openOwnFolder(folder.path, false) : OwnFile();
    folder.fd = std::move(users.fd);
    folder.refusal = QStringLiteral("照片文件夹 %1 %2，不予使用，照片存到 %3").arg(refused, own.refusal, folder.path);
    return folder;
}
