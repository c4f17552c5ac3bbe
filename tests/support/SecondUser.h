#pragma once

// A second local user beside the one running the tests, to act as another
// user of the ward PC would: he plants files where folders let him, or
// renames what they let him rename. Acting as him needs root; a test that
// does checks available() first and is skipped otherwise.

#include <QByteArray>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SecondUser {

// nobody
inline constexpr uid_t kId = 65534;

inline bool available()
{
    return ::geteuid() == 0;
}

// Runs work in a child process as the second user; true when it ran and
// returned true. The child of a process with threads may only make system
// calls: work does nothing else.
template <class Work>
bool run(Work&& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(kId) == 0 && ::setuid(kId) == 0 && work() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Creates a file of his holding bytes; false when the folder does not let him.
inline bool writeFile(const QByteArray& path, const QByteArray& bytes, mode_t mode = 0755)
{
    return run([&] {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
        return ::close(fd) == 0 && written;
    });
}

} // namespace SecondUser
