#pragma once
#include <filesystem>

namespace relvane {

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
