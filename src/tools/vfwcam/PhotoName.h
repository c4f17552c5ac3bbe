#pragma once

#include "platform/ScopedFd.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The host names the photo; the name lands inside a path, so only a plain
// file name is taken: not empty, no path separators, no "..", no control
// characters, and short enough that "<name>.jpg" fits a file name.
bool isPlainPhotoName(const QString& name);

// The longest name, in bytes of the file-name encoding (UTF-8), that still
// leaves room for ".jpg" within one file name.
inline constexpr int MaxPhotoNameBytes = 251;

// The encoding the user's locale gives command-line text, read from the
// environment as the C library sees it. The C and POSIX locales (plain ASCII)
// count as UTF-8, as they do for Qt's own file names.
QByteArray localeTextEncoding();

// `bytes` read in `encoding` (an iconv name), only when every byte is valid
// there and the text encodes back to the very same bytes.
std::optional<QString> decodeLosslessly(const QByteArray& bytes, const char* encoding);

// The photo name the host passed, or the reason it is refused.
struct PhotoNameArgument {
    std::optional<QString> name;
    QString refusal;
};

// Hosts pass the name in the locale's encoding or, on desktops still set up
// for the old Windows code page, in GBK: the bytes are read in the locale's
// encoding and, where they are not valid there, as GBK. A name that neither
// reads without loss is refused rather than guessed at, so two names can
// never land in one file. The decoded name must then be plain.
PhotoNameArgument photoNameFromArgument(const QByteArray& raw, const QByteArray& localeEncoding);

// "<programFolder>/照片文件夹/", always with the trailing separator.
QString photoFolderOf(const QString& programFolder);

// The folder the program keeps its photos beside: its own, or the user's
// data folder when its own cannot be written.
QString programFolder();

// The user's own folder for vfwcam (~/.local/share/vfwcam), whose photo
// folder is used when the program's is refused.
QString userFolder();

// The photo folder open, the very folder the photo and its frame are then
// made in: the program folder's (made when missing) unless what stands there
// is a link, another user's or one others may write (the program folder may
// be one all users of the PC write, and another may have made it first),
// else the user's own. refusal then says which was refused, why, and where
// the photo goes instead. Not open (path: the folder that could not be made)
// when neither can be used.
struct PhotoFolder {
    ScopedFd fd;
    QString path;  // with the trailing separator
    QString refusal;
};
PhotoFolder openPhotoFolder(const QString& programFolder, const QString& userFolder);
