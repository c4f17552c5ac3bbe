#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

// A file descriptor closed when it leaves scope or another takes its place,
// on every path out. Header-only: the standalone programs use it too.
class ScopedFd
{
public:
    explicit ScopedFd(int fd = -1) : fd_(fd) {}
    ScopedFd(ScopedFd&& other) noexcept : fd_(other.release()) {}
    ScopedFd& operator=(ScopedFd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    ~ScopedFd() { reset(); }

    int get() const { return fd_; }
    // Closes the descriptor held, if any, and holds fd.
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes the descriptor held now and tells how that went: 0, or the
    // errno of a failed close. For a file written, a close that fails can
    // mean data lost, which the destructor could not report.
    int close()
    {
        if (fd_ < 0)
            return 0;
        return ::close(release()) == 0 ? 0 : errno;
    }
    // Hands the descriptor over: from now on its closing is the caller's.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};
