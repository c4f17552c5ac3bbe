// Runs a test program on an X server of its own:
//   run_on_display [--screen <width>x<height>] <program> [arguments...]
// The server's screen is 1280 x 1024 unless given.
// The server picks a free display number itself (-displayfd) and is reached
// only with this run's cookie, so no other run can take the number first or
// connect to it, and a stale server or lock of another run is passed over
// instead of failing the test. The server ends with the program: also when
// this wrapper is stopped by a signal, and, through the parent-death signal,
// when it is killed outright (a test timeout).
// Exit status: the program's; 128 + n when it ended by signal n; 125 when no
// display could be had, 127 when the program could not be started.

#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int NoDisplay = 125;
constexpr int NotStarted = 127;
// Under a loaded machine the server can take a while to come up.
constexpr int StartSeconds = 60;

volatile sig_atomic_t stopSignal = 0;
volatile pid_t serverPid = -1;
volatile pid_t programPid = -1;

void onStop(int sig)
{
    stopSignal = sig;
    if (programPid > 0)
        kill(programPid, sig);
}

void say(const std::string& text)
{
    std::fprintf(stderr, "run_on_display: %s\n", text.c_str());
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void appendCounted(std::string& out, const std::string& field)
{
    out += char((field.size() >> 8) & 0xff);
    out += char(field.size() & 0xff);
    out += field;
}

// One Xauthority entry for any host (FamilyWild) and the given display
// number. The server takes every cookie of its -auth file whatever the
// number; clients match the number, which is known only once the server runs.
bool writeAuthority(const std::string& path, const std::string& display, const std::string& cookie)
{
    std::string entry;
    entry += char(0xff);
    entry += char(0xff);
    appendCounted(entry, "");
    appendCounted(entry, display);
    appendCounted(entry, "MIT-MAGIC-COOKIE-1");
    appendCounted(entry, cookie);
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, entry);
    close(fd);
    return written && rename(temporary.c_str(), path.c_str()) == 0;
}

void dumpLog(const std::string& path)
{
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            std::fwrite(buf, 1, n, stderr);
        std::fclose(f);
    }
}

// Stops the server and waits for it, so that its lock and socket are gone
// before the next run looks for a number.
void endServer()
{
    const pid_t pid = serverPid;
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            serverPid = -1;
            return;
        }
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    serverPid = -1;
}

// The display number the server writes once it accepts connections; empty
// when it ended or did not get that far in time.
std::string awaitDisplay(int fd)
{
    std::string number;
    int waited = 0;
    while (waited < StartSeconds * 1000 && !stopSignal) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, 200);
        if (r < 0 && errno != EINTR)
            return {};
        if (r <= 0) {
            waited += 200;
            continue;
        }
        char buf[32];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        number.append(buf, size_t(n));
        if (const size_t end = number.find('\n'); end != std::string::npos) {
            number.resize(end);
            return number;
        }
    }
    return {};
}

class Folder
{
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nv-display-XXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Folder()
    {
        if (path.empty())
            return;
        for (const char* name : {"/auth", "/auth.new", "/server.log"})
            unlink((path + name).c_str());
        rmdir(path.c_str());
    }
    std::string path;
};

int run(const std::string& screen, char** program)
{
    Folder folder;
    if (folder.path.empty()) {
        say(std::string("cannot make a temporary folder: ") + std::strerror(errno));
        return NoDisplay;
    }
    const std::string auth = folder.path + "/auth";
    const std::string log = folder.path + "/server.log";
    std::string cookie(16, '\0');
    if (getrandom(cookie.data(), cookie.size(), 0) != ssize_t(cookie.size()) || !writeAuthority(auth, "0", cookie)) {
        say("cannot write the authority file");
        return NoDisplay;
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return NoDisplay;
    const pid_t self = getpid();
    const pid_t server = fork();
    if (server < 0)
        return NoDisplay;
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != self)
            _exit(NoDisplay);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0)
            _exit(NoDisplay);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        const int report = dup(fds[1]);  // the copy is kept across exec
        const std::string reportFd = std::to_string(report);
        execlp("Xvfb", "Xvfb", "-displayfd", reportFd.c_str(), "-nolisten", "tcp", "-noreset", "-auth", auth.c_str(),
               "-screen", "0", (screen + "x24").c_str(), static_cast<char*>(nullptr));
        _exit(NotStarted);
    }
    serverPid = server;
    close(fds[1]);
    const std::string number = awaitDisplay(fds[0]);
    close(fds[0]);
    if (stopSignal) {
        endServer();
        return 128 + stopSignal;
    }
    if (number.empty() || !writeAuthority(auth, number, cookie)) {
        say("the X server did not start (Xvfb from the xvfb package is needed); its output:");
        endServer();
        dumpLog(log);
        return NoDisplay;
    }

    const pid_t child = fork();
    if (child < 0) {
        endServer();
        return NotStarted;
    }
    if (child == 0) {
        // Without this wrapper nobody ends the server or reports the result.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != self)
            _exit(NotStarted);
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("XAUTHORITY", auth.c_str(), 1);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvp(program[0], program);
        say(std::string("cannot start ") + program[0] + ": " + std::strerror(errno));
        _exit(NotStarted);
    }
    programPid = child;
    if (stopSignal)
        kill(child, stopSignal);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    programPid = -1;
    endServer();
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string screen = "1280x1024";
    char** program = argv + 1;
    if (argc > 3 && std::strcmp(argv[1], "--screen") == 0) {
        screen = argv[2];
        program = argv + 3;
    }
    if (!*program || screen.find_first_not_of("0123456789x") != std::string::npos) {
        say("usage: run_on_display [--screen <width>x<height>] <program> [arguments...]");
        return 2;
    }
    struct sigaction action{};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaction(sig, &action, nullptr);
    return run(screen, program);
}
