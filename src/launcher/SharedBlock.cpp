/*
 * Opens or creates (mode 0600) a named POSIX shared-memory block, checks it through its descriptor
 * and maps its size bytes read-write; the destructor unmaps and closes it but leaves the name in
 * place.
 */
#include "SharedBlock.h"

#include "ProgramStarter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relvane {

SharedBlock::SharedBlock(const char* name)
{
    // Open when it exists, create it otherwise; a second try covers another
    // host creating it between the two calls.
    for (int attempt = 0; attempt < 2 && fd_ < 0; ++attempt) {
        fd_ = shm_open(name, O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
        if (fd_ < 0 && errno == ENOENT)
            fd_ = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd_ < 0)
        return;

    struct stat info {};
    // A block owned by another user, or one that is not a regular object, is refused; group and
    // other permission bits are cleared, and a short block is grown to size before it is mapped.
    if (fstat(fd_, &info) != 0 || info.st_uid != thisUser() || !S_ISREG(info.st_mode)
        || ((info.st_mode & 077) != 0 && fchmod(fd_, 0600) != 0)
        || (info.st_size < static_cast<off_t>(size) && ftruncate(fd_, size) != 0)) {
        close(fd_);
        fd_ = -1;
        return;
    }
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED)
        return;
    data_ = static_cast<unsigned char*>(view);
}

SharedBlock::~SharedBlock()
{
    if (fd_ >= 0)
        close(fd_);
    if (data_)
        munmap(data_, size);
}

} // namespace relvane
