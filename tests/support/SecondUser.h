#pragma once

// A second local user beside the one running the tests, to act as another
// user of the ward PC would: he plants files where folders let him, or
// renames what they let him rename. Acting as him needs root; a test that
// does checks available() first and is skipped otherwise.

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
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

// Makes a folder of his with the mode given (whatever his umask); false when
// the folder above does not let him.
inline bool makeFolder(const QByteArray& path, mode_t mode)
{
    return run([&] { return ::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), mode) == 0; });
}

// A plugin put in a plugin folder: the two cases every such folder is tried
// with. His, in a folder all can write, is never loaded; ours, in a folder
// only we write, is (so the test does reach a plugin Qt loads).
struct PlantedPlugin {
    const char* name;
    mode_t folderMode;
    bool his;  // else ours
    bool loaded;
};
inline constexpr PlantedPlugin kPlantedPlugins[] = {
    {"his plugin in a folder all can write", 0777, true, false},
    {"our plugin in our folder", 0755, false, true},
};

// Copies the plugin file to path, as him or as us; false when it could not.
inline bool plant(const QString& plugin, const QString& path, bool his)
{
    QFile source(plugin);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    if (his)
        return writeFile(QFile::encodeName(path), bytes);
    QFile ours(path);
    return ours.open(QIODevice::WriteOnly | QIODevice::NewOnly) && ours.write(bytes) == bytes.size();
}

} // namespace SecondUser
