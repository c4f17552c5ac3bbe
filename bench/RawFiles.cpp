/*
 * Keeps each file's bytes together with the size, inode and nanosecond modification and change
 * times they were read under. read stats every file that is already held and reads it again only
 * when that stamp differs, then returns the sum of bytes held. If stat, open or fstat fails on any
 * file, the read stops with -1; the files handled before that one stay updated.
 */
#include "RawFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// All four must match: the inode catches a file replaced by a rename, and the change time also
// moves when a write keeps the size and modification time.
bool sameStamp(long long size, long long inode, long long mtimeNs, long long ctimeNs, const struct stat& st)
{
    return size == st.st_size && inode == (long long)st.st_ino &&
           mtimeNs == st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec &&
           ctimeNs == st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
}

} // namespace

RawFiles::RawFiles(const QStringList& paths)
{
    for (const QString& p : paths)
        files_.push_back({p.toStdString(), false, -1, -1, -1, -1, {}});
}

qint64 RawFiles::read()
{
    qint64 held = 0;
    for (File& f : files_) {
        struct stat st {};
        if (f.read) {
            if (::stat(f.path.c_str(), &st) != 0)
                return -1;
            if (sameStamp(f.size, f.inode, f.mtimeNs, f.ctimeNs, st)) {
                held += qint64(f.bytes.size());
                continue;
            }
        }
        const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            return -1;
        }
        f.bytes.resize(size_t(st.st_size));
        size_t have = 0;
        while (have < f.bytes.size()) {
            const ssize_t n = ::read(fd, f.bytes.data() + have, f.bytes.size() - have);
            // An error or end of file stops the loop; the bytes are then trimmed to what arrived,
            // so a file that shrank while being read keeps only the bytes actually read, and it is
            // still marked read.
            if (n <= 0)
                break;
            have += size_t(n);
        }
        ::close(fd);
        f.bytes.resize(have);
        f.read = true;
        f.size = st.st_size;
        f.inode = (long long)st.st_ino;
        f.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        f.ctimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        held += qint64(have);
    }
    return held;
}
