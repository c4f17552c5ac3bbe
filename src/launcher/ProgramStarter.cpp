#include "ProgramStarter.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace relvane {
namespace {

// posix_spawn objects freed on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};
    bool ready = false;

    SpawnSetup()
    {
        if (posix_spawnattr_init(&attributes) != 0)
            return;
        if (posix_spawn_file_actions_init(&actions) != 0) {
            posix_spawnattr_destroy(&attributes);
            return;
        }
        ready = true;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // The host's blocked and ignored signals are its own business, not
        // the started program's.
        ready = posix_spawnattr_setsigmask(&attributes, &none) == 0
            && posix_spawnattr_setsigdefault(&attributes, &all) == 0
            && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF
                                                         | POSIX_SPAWN_SETSID) == 0
            && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

uid_t thisUser()
{
    return geteuid();
}

bool processRunsProgram(pid_t pid, const std::filesystem::path& program)
{
    if (pid <= 0)
        return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat info {};
    if (::stat(proc.c_str(), &info) != 0 || info.st_uid != thisUser())
        return false;
    std::error_code ec;
    const std::filesystem::path running = std::filesystem::read_symlink(proc + "/exe", ec);
    if (ec)
        return false;
    const std::filesystem::path expected = std::filesystem::canonical(program, ec);
    if (ec)
        return false;
    return running == expected;
}

bool isTrustedProgram(const std::filesystem::path& program)
{
    struct stat info {};
    if (stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    if (info.st_uid != thisUser() && info.st_uid != 0)
        return false;
    return access(program.c_str(), X_OK) == 0;
}

bool startProgram(const std::filesystem::path& program)
{
    if (!isTrustedProgram(program))
        return false;
    SpawnSetup setup;
    if (!setup.ready)
        return false;
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};

    // Everything is prepared before the fork: the intermediate child only
    // spawns and ends, so it does nothing that is unsafe after a fork in a
    // host with threads.
    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        pid_t started = 0;
        const int rc = posix_spawn(&started, argv[0], &setup.actions, &setup.attributes, argv, environ);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace relvane
