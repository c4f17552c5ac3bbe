#pragma once

#include <QStringList>
#include <QtGlobal>
#include <string>
#include <vector>

// The raw side of a row whose call reads files beside the store (the
// settings file the program's parameters come from): the same files read
// with plain system calls. The first read of a file opens it, asks its size
// with fstat and reads its bytes; a later read asks stat whether the file
// changed and reads it again only if so, which is the least a reader that
// must see another process's edits can do.
class RawFiles
{
public:
    explicit RawFiles(const QStringList& paths);

    // The bytes held of every file after the read (for the caller to keep
    // the work from being optimised away); -1 when a file could not be read.
    qint64 read();

    bool empty() const { return files_.empty(); }

private:
    struct File {
        std::string path;
        bool read = false;
        long long size = -1, inode = -1, mtimeNs = -1, ctimeNs = -1;
        std::string bytes;
    };
    std::vector<File> files_;
};
