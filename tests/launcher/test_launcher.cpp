// The launcher as a host uses it: librelvane.so loaded with dlopen, its three
// entry points called from a folder that holds a Console/ tree, the report
// programs played by small stand-ins on a private X server. Messages are
// collected through RELVANE_MESSAGE_LOG instead of boxes.
#include "Launcher.h"
#include "support/BuildPaths.h"
#include "support/SecondUser.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
// Xlib's short macro names collide with names inside GoogleTest's macros.
#undef None
#undef Bool
#undef Status
// Xlib is already in, so these stay undefined.
#include "XWindows.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

using EntryPoint = int (*)();

struct Library {
    void* handle = dlopen(BuildPaths::relvaneLibrary, RTLD_NOW | RTLD_LOCAL);
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
    EntryPoint entry(const char* name) const { return reinterpret_cast<EntryPoint>(dlsym(handle, name)); }
};

const Library& library()
{
    static Library lib;
    return lib;
}

int call(const char* name)
{
    EntryPoint entry = library().entry(name);
    if (!entry) {
        ADD_FAILURE() << name << " not exported";
        return -1;
    }
    return entry();
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const fs::path& file)
{
    std::vector<std::string> result;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

const std::string reporterTitle = "影像报告工作站";
const std::string reporterTitleGbk = "\xd3\xb0\xcf\xf1\xb1\xa8\xb8\xe6\xb9\xa4\xd7\xf7\xd5\xbe";

class LauncherTest : public ::testing::Test {
protected:
    fs::path dir, console, before;
    Display* display = nullptr;
    std::vector<pid_t> ownChildren;

    void SetUp() override
    {
        ASSERT_NE(library().handle, nullptr) << dlerror();
        std::string pattern = (fs::temp_directory_path() / "relvane-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        console = dir / "Console";
        fs::create_directories(console / "setup");
        before = fs::current_path();
        fs::current_path(dir);
        setenv("RELVANE_MESSAGE_LOG", (dir / "messages.log").c_str(), 1);
        setenv("RELVANE_STANDIN_LOG", (dir / "standin.log").c_str(), 1);
        setenv("RELVANE_STANDIN_TITLE", reporterTitle.c_str(), 1);
        shm_unlink(relvane::sharedBlockName);
        // Windows of stand-ins vanish while the tests look at them.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "the launcher tests run under run_on_display";
    }

    void TearDown() override
    {
        std::vector<Window> windows;
        for (const auto& line : lines(dir / "standin.log")) {
            std::istringstream words(line);
            std::string word;
            pid_t pid = 0;
            unsigned long window = 0;
            if (words >> word >> pid >> window && word == "started" && pid > 0) {
                kill(pid, SIGTERM);
                windows.push_back(static_cast<Window>(window));
            }
        }
        for (pid_t child : ownChildren)
            waitpid(child, nullptr, 0);
        // The next test looks for the same titles: the windows of this one
        // must be gone first. On a loaded machine a killed stand-in and the
        // X server can take seconds to get there.
        for (Window window : windows) {
            XWindowAttributes a{};
            for (int i = 0; i < 500 && display && XGetWindowAttributes(display, window, &a); ++i)
                std::this_thread::sleep_for(20ms);
        }
        if (display)
            XCloseDisplay(display);
        shm_unlink(relvane::sharedBlockName);
        fs::current_path(before);
        fs::remove_all(dir);
    }

    void install(const char* standIn, const char* name, fs::perms perms = fs::perms(0755))
    {
        fs::copy_file(standIn, console / name, fs::copy_options::overwrite_existing);
        fs::permissions(console / name, perms);
    }

    void writeSettings(const std::string& text, const char* name = "AmbrelPacs.ini")
    {
        std::ofstream(console / name, std::ios::binary | std::ios::trunc) << text;
    }

    std::string reporterSettings(const std::string& idh) const
    {
        return "[ProductName]\r\nAmbrelReporter=" + reporterTitleGbk + "\r\n[AmbrelReporter]\r\nidh=" + idh + "\r\n";
    }

    std::vector<std::string> messages() const { return lines(dir / "messages.log"); }

    std::vector<std::string> standInLines(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& line : lines(dir / "standin.log"))
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    // Stand-ins write their log lines asynchronously to the call; the wait
    // ends as soon as they are there, so a loaded machine may take long.
    std::vector<std::string> waitForLines(const std::string& prefix, std::size_t count = 1) const
    {
        for (int i = 0; i < 500; ++i) {
            auto found = standInLines(prefix);
            if (found.size() >= count)
                return found;
            std::this_thread::sleep_for(20ms);
        }
        return standInLines(prefix);
    }

    // Starts a stand-in from the test itself, as if the user had opened it.
    Window startOwn(const fs::path& program)
    {
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        ownChildren.push_back(pid);
        return windowOfLastStart(waitForLines("started"));
    }

    Window windowOfStandIn() const { return windowOfLastStart(standInLines("started")); }

    // The window the last of the stand-ins' "started <pid> <window>" lines
    // names; 0 when none started.
    static Window windowOfLastStart(const std::vector<std::string>& started)
    {
        if (started.empty())
            return 0;
        std::istringstream words(started.back());
        std::string word;
        unsigned long pid = 0, window = 0;
        words >> word >> pid >> window;
        return static_cast<Window>(window);
    }

    pid_t pidOfStandIn() const
    {
        auto started = standInLines("started");
        return started.empty() ? 0 : static_cast<pid_t>(std::stol(started.back().substr(8)));
    }

    XWindowAttributes attributes(Window window) const
    {
        XWindowAttributes a{};
        XGetWindowAttributes(display, window, &a);
        return a;
    }

    // Events sent to a window with no event mask go to the client that
    // created it, so a window of the test's own sees everything addressed
    // to it.
    bool receivedClientMessage(Window window) const
    {
        XSync(display, False);
        XEvent event;
        return XCheckTypedWindowEvent(display, window, ClientMessage, &event) != 0;
    }

    // A window of the test's own X client that announces the given process
    // (the test itself by default) as its owner, as any client may.
    Window foreignWindow(const std::string& title, pid_t announced = getpid())
    {
        Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 300, 300, 120, 80, 0, 0, 0);
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        const unsigned long pid = static_cast<unsigned long>(announced);
        XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(display, w);
        XSync(display, False);
        return w;
    }
};

TEST_F(LauncherTest, ExportsOnlyTheThreeEntryPoints)
{
    for (const char* name : {"ShowDlg10", "Showimage", "Showimaged"})
        EXPECT_NE(library().entry(name), nullptr) << name;
    for (const char* name : {"_ZN7relvane10showReportERKNS_5WaitsE", "_ZN7relvane11showMessageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"})
        EXPECT_EQ(dlsym(library().handle, name), nullptr) << name;
}

struct HandOverCase {
    const char* name;
    std::string idh;
    std::string expected;
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class ShowDlg10HandOver : public LauncherTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(ShowDlg10HandOver, StartsTheReporterPlacesItAndHandsOverTheText)
{
    install(BuildPaths::reporterStandIn, "AmbrelReportercx.exe");
    writeSettings(reporterSettings(GetParam().idh));
    // A block left over from an earlier hand-over is reused and cleared.
    const int fd = shm_open(relvane::sharedBlockName, O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    ASSERT_EQ(write(fd, std::string(4096, '\xff').data(), 4096), 4096);
    close(fd);

    EXPECT_EQ(call("ShowDlg10"), 1);
    EXPECT_EQ(messages(), std::vector<std::string>{});

    const auto received = waitForLines("REPORTCOMING");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "REPORTCOMING 0 2 0");
    EXPECT_EQ(standInLines("started").size(), 1u);

    std::string expectedBlock = GetParam().expected;
    expectedBlock.resize(4096, '\0');
    EXPECT_EQ(readAll(dir / "standin.log.block"), expectedBlock);

    const auto placed = attributes(windowOfStandIn());
    EXPECT_EQ(placed.x, 1);
    EXPECT_EQ(placed.y, 8);
    EXPECT_EQ(placed.width, 799);
    EXPECT_EQ(placed.height, 592);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShowDlg10HandOver,
    ::testing::Values(HandOverCase{"Plain", "ID=000123|CT", "ID=000123|CT"},
                      HandOverCase{"Empty", "", ""},
                      // GBK bytes pass through unchanged.
                      HandOverCase{"Chinese", "\xd5\xc5\xc8\xfd 42", "\xd5\xc5\xc8\xfd 42"},
                      HandOverCase{"CutAt254", std::string(300, '7'), std::string(254, '7')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, ShowDlg10BringsBackAnOpenReporterWithoutStartingAnother)
{
    install(BuildPaths::reporterStandIn, "AmbrelReportercx.exe");
    writeSettings(reporterSettings("ID=9"));
    const Window window = startOwn(console / "AmbrelReportercx.exe");
    ASSERT_NE(window, 0u);
    // Minimised, in X terms.
    XUnmapWindow(display, window);
    XSync(display, False);
    ASSERT_EQ(attributes(window).map_state, IsUnmapped);

    EXPECT_EQ(call("ShowDlg10"), 1);

    EXPECT_EQ(waitForLines("REPORTCOMING").size(), 1u);
    EXPECT_EQ(standInLines("started").size(), 1u);
    const auto placed = attributes(window);
    EXPECT_EQ(placed.map_state, IsViewable);
    EXPECT_EQ(placed.x, 1);
    EXPECT_EQ(placed.width, 799);

    // Raised above the test's own window that was mapped over it.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(children[count - 1], window);
    XFree(children);
}

TEST_F(LauncherTest, ShowDlg10NamesTheMissingReporterAndTouchesNothing)
{
    writeSettings(reporterSettings("ID=1"));

    EXPECT_EQ(call("ShowDlg10"), 0);

    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "报告程序AmbrelReportercx.exe不存在!" + (console / "AmbrelReportercx.exe").string());
    errno = 0;
    EXPECT_LT(shm_open(relvane::sharedBlockName, O_RDONLY, 0), 0);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(LauncherTest, ShowDlg10FindsTheConsoleFolderAndFilesWithoutCase)
{
    fs::rename(console, dir / "console");
    console = dir / "console";
    install(BuildPaths::reporterStandIn, "ambrelreportercx.EXE");
    writeSettings(reporterSettings("ID=5"), "ambrelpacs.ini");

    EXPECT_EQ(call("ShowDlg10"), 1);
    EXPECT_EQ(waitForLines("REPORTCOMING").size(), 1u);
}

// An X server that cannot say which client created a window, as one without
// X-Resource (or with one older than 1.2): started beside the tests' own,
// which has it.
class ServerWithoutOwners {
public:
    ServerWithoutOwners()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        std::string fd = std::to_string(ends[1]);
        // -noreset: without it the server resets whenever its last client
        // leaves, and refuses connections while it does.
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-extension",
                              "X-Resource", "-screen", "0", "1024x768x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        // The server writes its display number once it takes connections.
        char c = 0;
        std::string number;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(ends[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~ServerWithoutOwners()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ServerWithoutOwners(const ServerWithoutOwners&) = delete;
    ServerWithoutOwners& operator=(const ServerWithoutOwners&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// A window of another client that announces the process of the running
// program as its own: the server says who created it, and that is not the
// program, whatever the window claims.
TEST_F(LauncherTest, ShowDlg10RefusesAWindowThatOnlyClaimsTheReporterAsItsOwner)
{
    ASSERT_TRUE(relvane::XConnection().serverNamesOwners());
    install(BuildPaths::reporterStandIn, "AmbrelReportercx.exe");
    writeSettings(reporterSettings("ID=6"));
    const Window real = startOwn(console / "AmbrelReportercx.exe");
    ASSERT_NE(real, 0u);
    // Mapped later, so above the real one: it is the one the title finds.
    const Window forged = foreignWindow(reporterTitle, pidOfStandIn());

    EXPECT_EQ(call("ShowDlg10"), 0);

    EXPECT_EQ(messages(), std::vector<std::string>{"目标窗口不属于本用户运行的AmbrelReportercx.exe，已拒绝发送！"});
    EXPECT_EQ(attributes(forged).x, 300) << "the forged window is not moved";
    EXPECT_FALSE(receivedClientMessage(forged));

    // With the forged window gone, the real one is found and addressed.
    XDestroyWindow(display, forged);
    XSync(display, False);
    fs::remove(dir / "messages.log");
    EXPECT_EQ(call("ShowDlg10"), 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(waitForLines("REPORTCOMING"), std::vector<std::string>{"REPORTCOMING 0 2 0"});
    EXPECT_EQ(attributes(real).x, 1);
}

// The stored id names a window that announces the running console's
// process: the console's own window is not that one, so the study goes only
// to the window of the console started afresh.
TEST_F(LauncherTest, ShowimageRefusesAStoredWindowThatOnlyClaimsTheConsoleAsItsOwner)
{
    install(BuildPaths::consoleStandIn, "Console.exe");
    writeSettings("");
    ASSERT_NE(startOwn(console / "Console.exe"), 0u);
    const Window forged = foreignWindow("Console", pidOfStandIn());
    writeSettings("[reporter]\r\nConsoleHwnd=" + std::to_string(forged) + "\r\n");
    std::ofstream(console / "setup" / "setup.ini") << "[Environment]\nstudyid=12\n";

    EXPECT_EQ(relvane::showImage(relvane::ConsoleKind::Console, relvane::Waits{}), 1);

    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(waitForLines("STUDY"), std::vector<std::string>{"STUDY 12 0 1624"});
    EXPECT_EQ(standInLines("started").size(), 2u);
    EXPECT_FALSE(receivedClientMessage(forged));
}

// On a server that cannot name a window's owner the window's own claim is
// all there is, and a reporter just started may make it after showing its
// title: it is waited for, not refused as another program's window.
TEST_F(LauncherTest, ShowDlg10WithoutOwnersFromTheServerWaitsForTheReporterToNameItsProcess)
{
    install(BuildPaths::reporterStandIn, "AmbrelReportercx.exe");
    writeSettings(reporterSettings("ID=8"));
    const ServerWithoutOwners server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    const std::string ownDisplay = std::getenv("DISPLAY");
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("RELVANE_STANDIN_PID_LATE_MS", "1500", 1);

    bool reached = false, namesOwners = true;
    {
        const relvane::XConnection other;
        reached = other.isOpen();
        namesOwners = other.serverNamesOwners();
    }
    const int shown = call("ShowDlg10");
    unsetenv("RELVANE_STANDIN_PID_LATE_MS");
    setenv("DISPLAY", ownDisplay.c_str(), 1);

    EXPECT_TRUE(reached);
    EXPECT_FALSE(namesOwners);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(waitForLines("REPORTCOMING"), std::vector<std::string>{"REPORTCOMING 0 2 0"});
    // Its window lives on the other server: the fixture must not wait for
    // it on its own.
    if (const pid_t pid = pidOfStandIn())
        kill(pid, SIGTERM);
    fs::remove(dir / "standin.log");
}

TEST_F(LauncherTest, ShowDlg10GivesUpWhenTheWindowNeverAppears)
{
    install(BuildPaths::reporterStandIn, "AmbrelReportercx.exe");
    writeSettings(reporterSettings("ID=1"));
    setenv("RELVANE_STANDIN_TITLE", "其他标题", 1);

    relvane::Waits waits;
    waits.reporterLooks = 5;
    waits.reporterInterval = 50ms;
    EXPECT_EQ(relvane::showReport(waits), 0);

    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "无法找到标题为[" + reporterTitle + "]的报告程序窗口！");
    // The started program is left running.
    const auto started = waitForLines("started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(kill(std::stoi(started[0].substr(8)), 0), 0);
    EXPECT_TRUE(standInLines("REPORTCOMING").empty());
}

TEST_F(LauncherTest, ShowDlg10RefusesWhatItMustNotAddress)
{
    struct Case {
        const char* name;
        std::string settings;
        fs::perms perms;
        bool foreignWindow;
        std::string message;
    } cases[] = {
        {"empty title", "[AmbrelReporter]\r\nidh=ID=1\r\n", fs::perms(0755), false,
         "AmbrelPacs.ini中没有设置报告程序窗口的标题，请确认！"},
        {"window of another program", reporterSettings("ID=1"), fs::perms(0755), true,
         "目标窗口不属于本用户运行的AmbrelReportercx.exe，已拒绝发送！"},
        {"program others can change", reporterSettings("ID=1"), fs::perms(0777), false,
         "打开AmbrelReporter.exe错误，请确认该程序存在！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "messages.log");
        install(BuildPaths::reporterStandIn, "AmbrelReportercx.exe", c.perms);
        writeSettings(c.settings);
        Window other = c.foreignWindow ? foreignWindow(reporterTitle) : 0;

        EXPECT_EQ(call("ShowDlg10"), 0);

        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(standInLines("started").empty());
        if (other) {
            EXPECT_EQ(attributes(other).x, 300) << "a foreign window is not moved";
            XDestroyWindow(display, other);
            XSync(display, False);
        }
    }
}

// Opening a FIFO waits for a writer: one put at the report program's name
// must not hold the host at the first look at the file.
TEST_F(LauncherTest, ShowDlg10RefusesAFifoAtTheReportersNameAtOnce)
{
    writeSettings(reporterSettings("ID=2"));
    ASSERT_EQ(mkfifo((console / "AmbrelReportercx.exe").c_str(), 0755), 0);

    EXPECT_EQ(call("ShowDlg10"), 0);

    EXPECT_EQ(messages(), std::vector<std::string>{"打开AmbrelReporter.exe错误，请确认该程序存在！"});
}

TEST_F(LauncherTest, ShowimagedStartsTheConsoleWhenTheStoredWindowIsGone)
{
    install(BuildPaths::consoleStandIn, "Consoled.exe");
    writeSettings("[AmbrelReporter]\r\nstudyid=778\r\n[reporter]\r\nConsoleHwnd=12345\r\n");

    EXPECT_EQ(call("Showimaged"), 1);

    EXPECT_TRUE(messages().empty());
    // The console names its window in the settings before it logs its
    // start, so its log is read once the study has reached it.
    const auto received = waitForLines("STUDY");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "STUDY 778 0 1624");
    EXPECT_EQ(standInLines("started").size(), 1u);
    // Started through the file that was checked, it still gets its full
    // path as its only argument.
    EXPECT_EQ(readAll("/proc/" + std::to_string(pidOfStandIn()) + "/cmdline"),
              (console / "Consoled.exe").string() + '\0');
}

TEST_F(LauncherTest, ShowimageSendsTheStudyToTheRunningConsole)
{
    install(BuildPaths::consoleStandIn, "Console.exe");
    writeSettings("[AmbrelReporter]\r\nstudyid=1\r\n");
    ASSERT_NE(startOwn(console / "Console.exe"), 0u);

    struct Case {
        const char* text; // nullptr: no setup.ini at all
        const char* expected;
    } cases[] = {{"  42", "STUDY 42 0 1624"},
                 {"abc", "STUDY 0 0 1624"},
                 {"-5x", "STUDY -5 0 1624"},
                 {"99999999999", "STUDY 2147483647 0 1624"},
                 {nullptr, "STUDY 0 0 1624"}};
    std::size_t sent = 0;
    for (const auto& c : cases) {
        const fs::path setup = console / "setup" / "setup.ini";
        if (c.text)
            std::ofstream(setup, std::ios::trunc) << "[Environment]\nstudyid=" << c.text << "\n";
        else
            fs::remove(setup);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(call("Showimage"), 1) << c.expected;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "no wait for a running console";
        const auto received = waitForLines("STUDY", ++sent);
        ASSERT_EQ(received.size(), sent);
        EXPECT_EQ(received.back(), c.expected);
    }
    EXPECT_EQ(standInLines("started").size(), 1u);
    EXPECT_TRUE(messages().empty());
}

// A console that starts but never leaves the id of a window of its own: the
// call gives up after the allowed starts, and a stored id that names a window
// of another program is not addressed even then.
TEST_F(LauncherTest, ShowimageGivesUpWhenTheConsoleNeverShowsAWindow)
{
    std::ofstream(console / "Console.exe") << "#!/bin/sh\nexit 0\n";
    fs::permissions(console / "Console.exe", fs::perms(0755));
    relvane::Waits waits;
    waits.consoleStarts = 2;
    waits.consoleInterval = 20ms;

    for (bool storedForeign : {false, true}) {
        SCOPED_TRACE(storedForeign ? "stored id of a foreign window" : "no stored id");
        fs::remove(dir / "messages.log");
        const Window other = storedForeign ? foreignWindow("Console") : 0;
        writeSettings("[reporter]\r\nConsoleHwnd=" + std::to_string(other) + "\r\n");

        EXPECT_EQ(relvane::showImage(relvane::ConsoleKind::Console, waits), 0);

        EXPECT_EQ(messages(), std::vector<std::string>{"已启动Console.exe2次，仍找不到它的窗口，请确认该程序！"});
        if (other) {
            EXPECT_FALSE(receivedClientMessage(other));
            XDestroyWindow(display, other);
            XSync(display, False);
        }
    }
}

// After the console has ended, X hands its window id to the next client that
// connects; the id left in the settings file then names somebody else's
// window. That is a stale id: the console is started again and only its new
// window is addressed.
struct StaleIdCase {
    const char* name;
    const char* entry;
    const char* program;
    bool windowNamesAProcess; // _NET_WM_PID of the test program itself
    std::string settings;     // ConsoleHwnd is added
    std::string studySetup;   // setup.ini, for Console.exe
    const char* expected;
};

void PrintTo(const StaleIdCase& c, std::ostream* os) { *os << c.name; }

class ConsoleStaleId : public LauncherTest, public ::testing::WithParamInterface<StaleIdCase> {};

TEST_P(ConsoleStaleId, StartsTheConsoleAndAddressesOnlyItsNewWindow)
{
    const auto& c = GetParam();
    install(BuildPaths::consoleStandIn, c.program);
    const Window other = foreignWindow("Console");
    if (!c.windowNamesAProcess) {
        XDeleteProperty(display, other, XInternAtom(display, "_NET_WM_PID", False));
        XSync(display, False);
    }
    writeSettings(c.settings + "[reporter]\r\nConsoleHwnd=" + std::to_string(other) + "\r\n");
    std::ofstream(console / "setup" / "setup.ini") << c.studySetup;

    // The entry points' own wait of 3 s after a start: a shorter one starts
    // a second stand-in whenever a loaded machine keeps the first from
    // showing its window in time.
    const relvane::Waits waits;
    const auto kind = std::string(c.entry) == "Showimaged" ? relvane::ConsoleKind::ConsoleVariant
                                                            : relvane::ConsoleKind::Console;
    EXPECT_EQ(relvane::showImage(kind, waits), 1);

    EXPECT_TRUE(messages().empty());
    const auto received = waitForLines("STUDY");
    EXPECT_EQ(received, std::vector<std::string>{c.expected});
    EXPECT_EQ(standInLines("started").size(), 1u);
    EXPECT_FALSE(receivedClientMessage(other));
    EXPECT_EQ(attributes(other).x, 300) << "the foreign window is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ConsoleStaleId,
    ::testing::Values(StaleIdCase{"ConsoleAndAWindowOfAnotherProgram", "Showimage", "Console.exe", true, "",
                                  "[Environment]\nstudyid=9\n", "STUDY 9 0 1624"},
                      StaleIdCase{"ConsoledAndAWindowThatNamesNoProcess", "Showimaged", "Consoled.exe", false,
                                  "[AmbrelReporter]\r\nstudyid=31\r\n", "", "STUDY 31 0 1624"}),
    [](const auto& info) { return std::string(info.param.name); });

// A console program that is not there, or that may not be started, cannot
// bring a window however long the call waits for one.
TEST_F(LauncherTest, ShowimageReportsAConsoleItCannotStartAtOnce)
{
    const std::string refusal = "：该程序须为本用户或root所有、组和其他用户都不能修改的可执行文件，已拒绝启动！";
    struct Case {
        const char* entry;
        const char* program;
        std::optional<fs::perms> perms; // no value: the file is not there
        bool storedForeign;
        std::string message;
    } cases[] = {
        {"Showimage", "Console.exe", std::nullopt, false,
         "控制台程序Console.exe不存在!" + (console / "Console.exe").string()},
        {"Showimaged", "Consoled.exe", std::nullopt, true,
         "控制台程序Consoled.exe不存在!" + (console / "Consoled.exe").string()},
        {"Showimage", "Console.exe", fs::perms(0775), false, (console / "Console.exe").string() + refusal},
        {"Showimaged", "Consoled.exe", fs::perms(0644), false, (console / "Consoled.exe").string() + refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove(dir / "messages.log");
        fs::remove(console / c.program);
        if (c.perms)
            install(BuildPaths::consoleStandIn, c.program, *c.perms);
        const Window other = c.storedForeign ? foreignWindow("Console") : 0;
        writeSettings("[AmbrelReporter]\r\nstudyid=4\r\n[reporter]\r\nConsoleHwnd=" + std::to_string(other)
                      + "\r\n");

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(call(c.entry), 0);
        // Not even one start's wait of 3 s, let alone the five.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(standInLines("started").empty());
        if (other) {
            EXPECT_FALSE(receivedClientMessage(other));
            XDestroyWindow(display, other);
            XSync(display, False);
        }
    }
}

// Whoever can write a folder on the way to a report program can put a
// program of his own in its place, or re-point a link there, at any moment
// between a check and a start: such a way is refused, naming the folder or
// link and why, and nothing is started.
TEST_F(LauncherTest, RefusesAProgramWhoseWayOthersCanChange)
{
    const std::string reporterRefused = "打开AmbrelReporter.exe错误，请确认该程序存在！";
    struct Layout {
        fs::path host;    // the host's current folder
        fs::path refused; // the folder or link told
    };
    struct Case {
        const char* name;
        const char* entry;
        const char* program;
        bool bySecondUser;
        std::function<Layout(const fs::path& host)> lay; // below host, whose Console/ holds the program
        const char* reason;                              // empty: ShowDlg10's own message
    } cases[] = {
        {"Console folder all can write", "Showimage", "Console.exe", false,
         [](const fs::path& host) {
             fs::permissions(host / "Console", fs::perms(0777));
             return Layout{host, host / "Console"};
         },
         "该文件夹其他用户可写"},
        {"host folder its group can write", "Showimaged", "Consoled.exe", false,
         [](const fs::path& host) {
             fs::permissions(host, fs::perms(0775));
             return Layout{host, host};
         },
         "该文件夹其他用户可写"},
        {"the report program's folder all can write", "ShowDlg10", "AmbrelReportercx.exe", false,
         [](const fs::path& host) {
             fs::permissions(host / "Console", fs::perms(0777));
             return Layout{host, host / "Console"};
         },
         ""},
        {"Console folder of the second user", "Showimage", "Console.exe", true,
         [](const fs::path& host) {
             EXPECT_EQ(chown((host / "Console").c_str(), SecondUser::kId, SecondUser::kId), 0);
             return Layout{host, host / "Console"};
         },
         "该文件夹属于其他用户"},
        // A sticky folder of root's is safe from renames, but the link is
        // his own: he may point it anywhere.
        {"his link in a sticky folder all can write", "Showimaged", "Consoled.exe", true,
         [](const fs::path& host) {
             const fs::path drop = host / "drop";
             fs::create_directory(drop);
             fs::permissions(drop, fs::perms(01777));
             const std::string link = (drop / "Console").string();
             EXPECT_TRUE(SecondUser::run([&] { return symlink("../Console", link.c_str()) == 0; }));
             return Layout{drop, drop / "Console"};
         },
         "该符号链接属于其他用户"},
    };
    // The second user must reach the folders he plants in.
    fs::permissions(dir, fs::perms(0755));
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bySecondUser && !SecondUser::available()) {
            skipped = true;
            continue;
        }
        fs::remove(dir / "messages.log");
        const fs::path host = dir / c.name;
        fs::create_directories(host / "Console" / "setup");
        fs::copy_file(std::string(c.entry) == "ShowDlg10" ? BuildPaths::reporterStandIn : BuildPaths::consoleStandIn,
                      host / "Console" / c.program);
        fs::permissions(host / "Console" / c.program, fs::perms(0755));
        std::ofstream(host / "Console" / "AmbrelPacs.ini") << reporterSettings("ID=3") << "studyid=5\r\n";
        std::ofstream(host / "Console" / "setup" / "setup.ini") << "[Environment]\nstudyid=5\n";
        const Layout layout = c.lay(host);
        fs::current_path(layout.host);

        EXPECT_EQ(call(c.entry), 0);

        const std::string message = *c.reason ? layout.refused.string() + "：" + c.reason + "，"
                                                    + (layout.host / "Console" / c.program).string()
                                                    + "可被他人替换，已拒绝启动！"
                                              : reporterRefused;
        EXPECT_EQ(messages(), std::vector<std::string>{message});
        EXPECT_TRUE(standInLines("started").empty());
        fs::current_path(dir);
    }
    if (skipped)
        GTEST_SKIP() << "the cases of a second user's files need root";
}

} // namespace
