#pragma once
#include <filesystem>
#include <sys/types.h>

namespace relvane {

// Who "this user" is for every check the library makes: the effective user.
// The kernel checks access with it, new files and shared memory get its id,
// and /proc shows a process under its effective id; a host run with a real
// user that differs must not pass one check and fail the next.
uid_t thisUser();

// Whether the process is this user's and runs the program file: a window's
// title, or a window id stored in a file, is something any client on the
// display can fake or reuse.
bool processRunsProgram(pid_t pid, const std::filesystem::path& program);

// A program is started only when it is a regular executable file that no one
// but its owner (this user or root) can change: the library runs whatever
// lies in the host's folder, so a file others can replace is not trusted.
bool isTrustedProgram(const std::filesystem::path& program);

// Starts the program with its full path as the only argument, the caller's
// environment and current folder, and no descriptors but the standard three.
// It does not wait for the program, and the host is left with no child to
// reap: the program runs as a grandchild whose parent has already ended.
// True when the program was started.
bool startProgram(const std::filesystem::path& program);

} // namespace relvane
