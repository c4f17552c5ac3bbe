#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Writes a file the program makes for a user (a PDF exported or printed to
// a file, a workbook, a photo): such files hold patient data, and this is
// the one way they are written.
//
// Whole or not at all: write fills a temporary file beside the target, which
// replaces the target only when write returned true and everything reached
// the disk. A failed or interrupted export thus leaves the earlier file as
// it was, never half a document. A failure of write's own (false or an
// exception) leaves no temporary file; the exception goes on to the caller.
//
// Private: the temporary file is made anew (O_CREAT | O_EXCL, which never
// follows a link) readable by its owner only (0600), whatever the umask or
// the mode of the file it replaces. A name can be foreseen by anyone (a
// patient's order sheet under his id, a photo under his name): a symbolic
// link found at it is refused, never followed to overwrite what it points
// at, and rename() replaces the name itself, also a link planted there since
// that look.
//
// False when the file could not be made or replaced; error, when given, then
// says why in Chinese (empty when write itself returned false).
bool savePrivately(const QString& path, const std::function<bool(QIODevice&)>& write,
                   QString* error = nullptr);

// The same for the file name in the folder open as folderFd (a folder judged
// by openOwnFolder): the file lands in that very folder, whatever has been
// put at the folder's name since. shown is the path the messages give.
bool savePrivatelyAt(int folderFd, const QString& name, const QString& shown,
                     const std::function<bool(QIODevice&)>& write, QString* error = nullptr);

// Why a file operation failed, for a message a nurse reads: the system's own
// texts are English. errno's value; "系统错误 N" for one without a text here.
QString systemErrorText(int error);

// Creates the folder and any missing parents for the owner only, whatever
// the umask: the program's own folders (settings, data, store, log, exports,
// photos) hold patient data and the store's password. The folder asked for,
// when it exists, is the user's and others may read it (made by an earlier
// build or under another umask), is made the owner's alone; the folders
// above it that exist are not the program's and keep their mode. False when
// it could not be made.
bool makePrivateFolder(const QString& folder);
