#pragma once
#include <filesystem>
#include <functional>
#include <string>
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

// A program file opened once and checked through that descriptor, so that
// what is started is the very file that was checked, whatever is renamed
// under its name meanwhile. The library runs whatever lies below the host's
// folder, and that folder is often one other users can write: a program is
// started only when it is a regular executable file that nobody but its
// owner (this user or root) can change, and every folder whose names lead
// to it, as written and through the links on the way, belongs to this user
// or root and nobody else can write it (a sticky folder of root's, as /tmp,
// lets nobody rename what is not theirs). A link on the way is followed only
// when it is this user's or root's; its target is checked in turn.
class CheckedProgram {
public:
    enum class Verdict {
        Trusted,
        Missing,        // the program, or a folder on its way, is not there
        UntrustedFile,  // the file itself fails the rule
        UntrustedWay,   // a folder or link on the way fails it: refusedWay(), reason()
    };

    explicit CheckedProgram(const std::filesystem::path& program);
    ~CheckedProgram();
    CheckedProgram(const CheckedProgram&) = delete;
    CheckedProgram& operator=(const CheckedProgram&) = delete;

    const std::filesystem::path& path() const { return path_; }
    Verdict verdict() const { return verdict_; }
    // The folder or link refused, as the walk reached it, and why, as told
    // to the nurse ("该文件夹其他用户可写").
    const std::string& refusedWay() const { return refusedWay_; }
    const std::string& reason() const { return reason_; }
    // The open program file; -1 unless it is trusted.
    int descriptor() const { return fd_; }

private:
    void walk();

    std::filesystem::path path_;
    Verdict verdict_ = Verdict::Missing;
    std::string refusedWay_;
    std::string reason_;
    int fd_ = -1;
};

// Whether the program would be started now.
bool isTrustedProgram(const std::filesystem::path& program);

// Starts a trusted program through its open descriptor with its full path
// as the only argument, the caller's environment and current folder, and no
// descriptors but the standard three (a "#!" script gets its own file as
// /dev/fd/3, the only way its interpreter can read the file that was
// checked). It does not wait for the program, and the host is left with no
// child to reap: the program runs as a grandchild whose parent has already
// ended. True when the program was started.
bool startProgram(const CheckedProgram& program);
// Checks the program and starts it when it is trusted.
bool startProgram(const std::filesystem::path& program);

// Runs between a program's check and its start (tests: a file put in the
// checked one's place there must not run). Empty: nothing runs.
void setProgramCheckedHookForTests(std::function<void()> hook);

} // namespace relvane
