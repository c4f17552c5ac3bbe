#pragma once

#include <QString>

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
