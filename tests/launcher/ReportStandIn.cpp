// Stands in for the outside imaging programs in the launcher tests. It shows
// one window and writes what it receives to the file named by
// RELVANE_STANDIN_LOG:
//   started <pid> <window id>
//   REPORTCOMING <word 0> <word 1> <word 2>   (the block is copied to <log>.block)
//   STUDY <word 0> <word 1> <word 2>
// The report stand-in takes its title from RELVANE_STANDIN_TITLE; the console
// stand-in writes its window id into Console/AmbrelPacs.ini as the real
// console does. With RELVANE_STANDIN_PID_LATE_MS the window shows its title
// that long before it names its process, as a program that is slow to start
// may. Each ends by itself after a while so that no test leaves it
// behind for long.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

std::string logPath()
{
    const char* path = std::getenv("RELVANE_STANDIN_LOG");
    return path ? path : "standin.log";
}

void logLine(const std::string& line)
{
    std::ofstream(logPath(), std::ios::app) << line << '\n';
}

void copyBlock()
{
    const int fd = shm_open("/DcmReport", O_RDONLY, 0);
    if (fd < 0) {
        logLine("noblock");
        return;
    }
    void* view = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
        return;
    std::ofstream(logPath() + ".block", std::ios::binary).write(static_cast<const char*>(view), 4096);
    munmap(view, 4096);
}

#ifdef RELVANE_CONSOLE_STANDIN
// Rewrites [reporter] ConsoleHwnd and keeps every other line.
void writeConsoleHandle(Window window)
{
    const char* file = "Console/AmbrelPacs.ini";
    std::ifstream in(file);
    std::stringstream out;
    std::string line;
    bool inReporter = false, written = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            if (inReporter && !written) {
                out << "ConsoleHwnd=" << window << '\n';
                written = true;
            }
            inReporter = line == "[reporter]";
        } else if (inReporter && line.rfind("ConsoleHwnd=", 0) == 0) {
            if (!written)
                out << "ConsoleHwnd=" << window << '\n';
            written = true;
            continue;
        }
        out << line << '\n';
    }
    if (!written) {
        if (!inReporter)
            out << "[reporter]\n";
        out << "ConsoleHwnd=" << window << '\n';
    }
    in.close();
    std::ofstream(file, std::ios::trunc) << out.str();
}
#endif

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
#ifdef RELVANE_CONSOLE_STANDIN
    const char* envTitle = std::getenv("RELVANE_CONSOLE_TITLE");
    const std::string title = envTitle ? envTitle : "Console";
#else
    const char* envTitle = std::getenv("RELVANE_STANDIN_TITLE");
    const std::string title = envTitle ? envTitle : "AmbrelReporter";
#endif
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 300, 200, 0, 0, 0);
    XStoreName(display, window, title.c_str());
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    if (const char* late = std::getenv("RELVANE_STANDIN_PID_LATE_MS")) {
        XSync(display, False);
        usleep(static_cast<useconds_t>(std::atoi(late)) * 1000);
    }
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
#ifdef RELVANE_CONSOLE_STANDIN
    writeConsoleHandle(window);
#endif
    logLine("started " + std::to_string(pid) + " " + std::to_string(window));

    const Atom reportComing = XInternAtom(display, "WM_REPORTCOMING", False);
    const Atom study = XInternAtom(display, "RELVANE_WM_1624", False);
    const std::time_t end = std::time(nullptr) + 40;
    const int fd = ConnectionNumber(display);
    while (std::time(nullptr) < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage)
                continue;
            const auto& data = event.xclient.data.l;
            const std::string words = " " + std::to_string(data[0]) + " " + std::to_string(data[1]) + " "
                + std::to_string(data[2]);
            if (event.xclient.message_type == reportComing) {
                copyBlock();
                logLine("REPORTCOMING" + words);
            } else if (event.xclient.message_type == study) {
                logLine("STUDY" + words);
            }
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval timeout{0, 100000};
        select(fd + 1, &readable, nullptr, nullptr, &timeout);
    }
    XCloseDisplay(display);
    return 0;
}
