#pragma once

#include "platform/ScopedFd.h"

#include <QString>
#include <QStringList>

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
