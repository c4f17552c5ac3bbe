#pragma once

#include "platform/ScopedFd.h"

#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <functional>
#include <sys/types.h>

struct stat;

// Files the program runs or loads as code (an update, the copy program, the
// insurance interface library) are trusted only when nobody but their owner
// can change them, and the owner is this user or root: whatever such a file
// holds runs as this user.

// Why a file with these properties may not be trusted: writable by group or
// others, or owned by someone other than this user or root. Empty when it is
// fine.
QString untrustedFileReason(const struct stat& properties);

// The same for a path (symbolic links followed). Empty when it is fine or
// does not exist.
QString untrustedPathReason(const QString& path);

// A folder opened once, walked to from the root one name at a time, so that
// every later look at it is at the folder that was checked, whatever is
// renamed under its name meanwhile.
struct TrustedFolder {
    ScopedFd fd;  // none when the folder cannot be reached
    // The path as given when no link was on the way, else the folder the
    // links led to (with a closing '/' when the path given has one): every
    // folder on it was checked, so nobody else can change what it names.
    QString walked;
    QStringList refused;  // "path (reason)" for each folder or link that may not be trusted
};

// Opens the folder at an absolute path. Whoever can write a folder on the
// way can rename the folder away and put one of his own in its place, or
// re-point a link in it: every folder on the way must belong to this user or
// root and nobody else may write it (a sticky folder of root's, as /tmp, lets
// nobody rename what is not theirs); a link is trusted as the folder holding
// it is, and only when it is this user's or root's, and its target is walked
// in turn; the folder itself must pass untrustedFileReason. Links are read,
// never followed by the system.
TrustedFolder openTrustedFolder(const QString& path);

// The program's own files and folders in a folder others may write (the
// program folder of a ward PC is often 1777, or 0777). Another user can plant
// a file there before the program makes it, or put another under its name
// while the program runs, so whatever the program writes, reads as its own,
// loads or starts there is opened once, without following a link at the
// name, and judged by what that descriptor shows: a symbolic link, a file of
// another kind than asked, or one untrustedFileReason refuses, is refused.
// The descriptor is then the file used (read, written, loaded through
// /proc/self/fd/N), never the name looked up again, and a folder's files are
// opened relative to the folder's descriptor.
struct OwnFile
{
    ScopedFd fd;     // open when the file may be used
    QString refusal; // why not, when something stands at the name
    int error = 0;   // errno, when nothing stands there and it could not be made

    bool usable() const { return fd.get() >= 0; }
    // Nothing stands at the name, and nothing was to be made.
    bool missing() const { return !usable() && refusal.isEmpty() && error == 0; }
};

// Opens name (relative to the folder descriptor, or a path with AT_FDCWD)
// with the access flags given (O_RDONLY, O_WRONLY | O_APPEND, O_PATH to load
// it, O_CREAT to make it with mode): only a regular file is taken. Never
// truncates: O_TRUNC would empty a file of another's before it is judged;
// the caller truncates the descriptor once it is taken. Reads never wait on
// a FIFO. When the file may not be opened at all (another's, in a sticky
// folder) the refusal says so by what stands at the name.
OwnFile openOwnFile(int folder, const QString& name, int flags, mode_t mode = 0600);
inline OwnFile openOwnFile(const QString& path, int flags, mode_t mode = 0600)
{
    return openOwnFile(AT_FDCWD, path, flags, mode);
}

// Opens the folder at path, making it (0700) when missing and make is set;
// a folder of ours that others could read is made ours alone, as
// makePrivateFolder does.
OwnFile openOwnFolder(int folder, const QString& name, bool make);
inline OwnFile openOwnFolder(const QString& path, bool make)
{
    return openOwnFolder(AT_FDCWD, path, make);
}

// Called with the name each time a file or folder has passed the judgement,
// before it is used: a test puts another file at the name there.
void setOwnFileCheckedHookForTests(std::function<void(const QString& name)> hook);
