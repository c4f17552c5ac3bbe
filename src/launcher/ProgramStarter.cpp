#include "ProgramStarter.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace relvane {
namespace {

// A descriptor closed on every path out.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::function<void()>& checkedHook()
{
    static std::function<void()> hook;
    return hook;
}

bool othersMayChange(const struct stat& info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool ownedByUs(const struct stat& info)
{
    return info.st_uid == thisUser() || info.st_uid == 0;
}

// Why a folder on the way to the program may not be trusted: whoever can
// write it can rename the program, or a folder below, away and put his own
// in its place, or re-point a link in it. A sticky folder of root's (as /tmp)
// lets nobody rename or remove what is not theirs.
const char* untrustedFolderReason(const struct stat& info)
{
    if (!ownedByUs(info))
        return "该文件夹属于其他用户";
    if (othersMayChange(info) && !((info.st_mode & S_ISVTX) && info.st_uid == 0))
        return "该文件夹其他用户可写";
    return nullptr;
}

bool isExecutable(int fd)
{
    if (::faccessat(fd, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    return ::faccessat(AT_FDCWD, opened.c_str(), X_OK, AT_EACCESS) == 0;
}

// As the system counts them before it gives up on a path.
constexpr int mostLinks = 40;

std::string joined(const std::vector<std::string>& names)
{
    std::string path;
    for (const auto& name : names)
        path += "/" + name;
    return path.empty() ? "/" : path;
}

std::deque<std::string> namesOf(const std::string& path)
{
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            names.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return names;
}

// The program's descriptor is moved to 3 and the failure report to 4; the
// rest above the standard three is closed. Only calls that are safe between
// fork and exec in a host with threads; it never returns.
[[noreturn]] void runProgram(int program, int report, char* const argv[], char* const env[],
                             const struct sigaction& byDefault, const sigset_t& none, long openMax)
{
    ::setsid();
    // The host's blocked and ignored signals are its own business, not the
    // started program's.
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::sigaction(signal, &byDefault, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    int error = 0;
    const int movedProgram = ::fcntl(program, F_DUPFD_CLOEXEC, 5);
    const int movedReport = ::fcntl(report, F_DUPFD_CLOEXEC, 5);
    if (movedProgram < 0 || movedReport < 0 || ::dup3(movedProgram, 3, O_CLOEXEC) < 0
        || ::dup3(movedReport, 4, O_CLOEXEC) < 0) {
        error = errno;
    } else {
        if (::close_range(5, ~0U, 0) != 0) {
            for (long fd = 5; fd < openMax; ++fd)
                ::close(static_cast<int>(fd));
        }
        ::fexecve(3, argv, env);
        // A "#!" script is read by its interpreter through /dev/fd/3, which
        // the exec would close: only then does the descriptor stay open.
        if (errno == ENOENT && ::fcntl(3, F_SETFD, 0) == 0)
            ::fexecve(3, argv, env);
        error = errno;
    }
    while (::write(4, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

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

// The path is walked as it is written, name by name from "/", without
// letting the system follow a link: a link met on the way is read and its
// target walked in turn, so every folder whose names lead to the program is
// checked, and a link is trusted as the folder that holds it is (and only
// when it is this user's or root's, which matters in a sticky folder).
void CheckedProgram::walk()
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path_, ec);
    if (ec)
        return;
    std::deque<std::string> pending = namesOf(absolute.string());
    std::vector<std::string> walked; // the names from "/" to the folder in current
    int links = 0;
    const auto refuseWay = [this](std::string path, const char* reason) {
        // The first refusal is told; a program that is not there at all is
        // told as missing even so.
        if (verdict_ != Verdict::UntrustedWay) {
            verdict_ = Verdict::UntrustedWay;
            refusedWay_ = std::move(path);
            reason_ = reason;
        }
    };
    // What the walk ends in when it cannot reach or use the program.
    const auto endWith = [this](Verdict verdict) {
        if (verdict_ != Verdict::UntrustedWay || verdict == Verdict::Missing)
            verdict_ = verdict;
    };

    Fd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (current.get() >= 0) {
        if (pending.empty()) // the path ends in a folder
            return endWith(Verdict::UntrustedFile);
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            // The folder above the one reached, not the one the name was
            // written after: as the system reads a path.
            current = Fd(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!walked.empty())
                walked.pop_back();
            continue;
        }
        struct stat folder {};
        if (::fstat(current.get(), &folder) != 0)
            return endWith(Verdict::UntrustedFile);
        if (const char* reason = untrustedFolderReason(folder))
            refuseWay(joined(walked), reason);

        struct stat entry {};
        if (::fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return endWith(errno == ENOENT || errno == ENOTDIR ? Verdict::Missing : Verdict::UntrustedFile);
        if (S_ISLNK(entry.st_mode)) {
            if (++links > mostLinks)
                return endWith(Verdict::UntrustedFile);
            std::vector<std::string> link = walked;
            link.push_back(name);
            if (!ownedByUs(entry))
                refuseWay(joined(link), "该符号链接属于其他用户");
            std::string target(PATH_MAX, '\0');
            const ssize_t size = ::readlinkat(current.get(), name.c_str(), target.data(), target.size());
            if (size <= 0 || static_cast<std::size_t>(size) >= target.size())
                return endWith(Verdict::UntrustedFile);
            target.resize(static_cast<std::size_t>(size));
            std::deque<std::string> names = namesOf(target);
            pending.insert(pending.begin(), names.begin(), names.end());
            if (target.front() == '/') {
                current = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                walked.clear();
            }
            continue;
        }
        if (pending.empty()) {
            // O_PATH opens nothing but the name: a FIFO put there cannot
            // hold the host, nor a device notice it.
            Fd file(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat info {};
            if (file.get() < 0)
                return endWith(errno == ENOENT ? Verdict::Missing : Verdict::UntrustedFile);
            if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || othersMayChange(info)
                || !ownedByUs(info) || !isExecutable(file.get()))
                return endWith(Verdict::UntrustedFile);
            if (verdict_ == Verdict::UntrustedWay)
                return;
            verdict_ = Verdict::Trusted;
            fd_ = file.release();
            return;
        }
        current = Fd(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (current.get() < 0)
            return endWith(errno == ENOENT || errno == ENOTDIR ? Verdict::Missing : Verdict::UntrustedFile);
        walked.push_back(name);
    }
    endWith(Verdict::UntrustedFile);
}

CheckedProgram::CheckedProgram(const std::filesystem::path& program) : path_(program)
{
    walk();
}

CheckedProgram::~CheckedProgram()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool isTrustedProgram(const std::filesystem::path& program)
{
    return CheckedProgram(program).verdict() == CheckedProgram::Verdict::Trusted;
}

bool startProgram(const std::filesystem::path& program)
{
    return startProgram(CheckedProgram(program));
}

bool startProgram(const CheckedProgram& program)
{
    if (program.verdict() != CheckedProgram::Verdict::Trusted || program.descriptor() < 0)
        return false;
    if (checkedHook())
        checkedHook()();

    // Everything is prepared before the fork: the children make nothing but
    // system calls, so they do nothing that is unsafe after a fork in a host
    // with threads.
    std::string path = program.path().string();
    char* argv[] = {path.data(), nullptr};
    char* noEnvironment[] = {nullptr};
    char** env = environ ? environ : noEnvironment;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigset_t none;
    sigemptyset(&none);
    const long openMax = sysconf(_SC_OPEN_MAX) > 0 ? sysconf(_SC_OPEN_MAX) : 1024;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    Fd reportRead(report[0]), reportWrite(report[1]);

    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        // The started program's parent ends at once, so the host is left
        // with no child to reap; the program's failure to start comes back
        // through the pipe, which its exec closes.
        const pid_t started = _Fork();
        if (started == 0)
            runProgram(program.descriptor(), report[1], argv, env, byDefault, none, openMax);
        if (started < 0)
            _exit(1);
        ::close(report[1]);
        int error = 0;
        ssize_t got;
        while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        _exit(got == 0 ? 0 : 1);
    }
    reportWrite.reset();
    int status = 0;
    while (waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void setProgramCheckedHookForTests(std::function<void()> hook)
{
    checkedHook() = std::move(hook);
}

} // namespace relvane
