#include "Launcher.h"

#include "ConsolePaths.h"
#include "Gbk.h"
#include "MessageSink.h"
#include "PrivateProfile.h"
#include "ProgramStarter.h"
#include "SharedBlock.h"
#include "XWindows.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace relvane {
namespace {

const char* const msgNoDisplay = "无法连接到图形显示，请确认桌面环境！";
const char* const msgPathTooLong = "当前文件夹的路径过长，无法找到Console文件夹！";
const char* const msgReporterMissing = "报告程序AmbrelReportercx.exe不存在!";
const char* const msgReporterStartFailed = "打开AmbrelReporter.exe错误，请确认该程序存在！";
const char* const msgEmptyTitle = "AmbrelPacs.ini中没有设置报告程序窗口的标题，请确认！";
const char* const msgNoBlock = "hFilemap == NULL，请确认该程序！";

std::string replaceFirst(std::string text, std::string_view marker, const std::string& with)
{
    if (auto at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), with);
    return text;
}

std::string windowNotFoundMessage(const std::string& title)
{
    return replaceFirst("无法找到标题为[%s]的报告程序窗口！", "%s", title);
}

std::string foreignWindowMessage(const std::string& program)
{
    return "目标窗口不属于本用户运行的" + program + "，已拒绝发送！";
}

std::string consoleMissingMessage(const std::string& program, const fs::path& path)
{
    return "控制台程序" + program + "不存在!" + path.string();
}

std::string untrustedProgramMessage(const fs::path& path)
{
    return path.string() + "：该程序须为本用户或root所有、组和其他用户都不能修改的可执行文件，已拒绝启动！";
}

std::string untrustedWayMessage(const std::string& way, const std::string& reason, const fs::path& program)
{
    return way + "：" + reason + "，" + program.string() + "可被他人替换，已拒绝启动！";
}

std::string consoleGaveUpMessage(const std::string& program, int starts)
{
    return "已启动" + program + std::to_string(starts) + "次，仍找不到它的窗口，请确认该程序！";
}

bool canOpenForReading(const fs::path& file)
{
    // Non-blocking, so that a FIFO put there cannot hold the host.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool windowRunsProgram(const XConnection& x, Window window, const fs::path& program)
{
    return processRunsProgram(x.windowOwner(window), program);
}

Window windowFromSetting(const fs::path& settings)
{
    const std::int64_t value = parseProfileInteger(readProfileString(settings, "reporter", "ConsoleHwnd"));
    // Window ids are 32-bit; anything else names no window.
    if (value <= 0 || value > std::numeric_limits<std::uint32_t>::max())
        return 0;
    return static_cast<Window>(value);
}

// The console writes the id of its window into the settings file, and the id
// stays there after the console has ended; X then hands it to the next client
// that connects. An id whose window is not this user's console is therefore
// as good as none: it is never addressed, and the console is started afresh.
Window consoleWindow(const XConnection& x, const fs::path& settings, const fs::path& program)
{
    const Window window = windowFromSetting(settings);
    if (!x.windowExists(window) || !windowRunsProgram(x, window, program))
        return 0;
    return window;
}

// Why the console cannot be started, when it cannot: a missing or refused
// program brings no window however often it is started, so waiting for one
// only keeps the host blocked.
std::optional<std::string> whyConsoleCannotStart(const CheckedProgram& program, const std::string& programName)
{
    switch (program.verdict()) {
    case CheckedProgram::Verdict::Trusted:
        return std::nullopt;
    case CheckedProgram::Verdict::Missing:
        return consoleMissingMessage(programName, program.path());
    case CheckedProgram::Verdict::UntrustedFile:
        return untrustedProgramMessage(program.path());
    case CheckedProgram::Verdict::UntrustedWay:
        return untrustedWayMessage(program.refusedWay(), program.reason(), program.path());
    }
    return untrustedProgramMessage(program.path());
}

long studyNumber(std::string_view text)
{
    const std::int64_t value = parseProfileInteger(text);
    // The number travels in a 32-bit data word.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<long>(value);
}

// Finds the report program's window by the title in the settings and places
// it; a window that is not the report program's is left alone.
void placeReporterWindow(const XConnection& x, const fs::path& settings, const fs::path& program, bool topmost)
{
    const std::string title = gbkToUtf8(readProfileString(settings, "ProductName", "AmbrelReporter"));
    if (title.empty())
        return;
    const Window window = x.findTopLevelByTitle(title);
    if (!window || !windowRunsProgram(x, window, program))
        return;
    x.placeWindow(window, 1, 8, 799, 592, topmost);
}

} // namespace

int showReport(const Waits& waits)
{
    const auto folder = currentFolder();
    if (!folder) {
        showMessage(msgPathTooLong);
        return 0;
    }
    const fs::path base = findNoCase(*folder, {"Console"});
    const fs::path settings = findNoCase(base, {"AmbrelPacs.ini"});
    XConnection x;
    if (!x.isOpen()) {
        showMessage(msgNoDisplay);
        return 0;
    }
    const Atom reportComing = x.atom(reportMessageName);

    const fs::path program = findNoCase(base, {"AmbrelReportercx.exe"});
    if (!canOpenForReading(program)) {
        showMessage(std::string(msgReporterMissing) + program.string());
        return 0;
    }

    const std::string idh = readProfileString(settings, "AmbrelReporter", "idh");
    const std::string titleGbk = readProfileString(settings, "ProductName", "AmbrelReporter");
    const std::string title = gbkToUtf8(titleGbk);
    if (title.empty()) {
        showMessage(msgEmptyTitle);
        return 0;
    }

    Window window = x.findTopLevelByTitle(title);
    if (!window) {
        if (!startProgram(program)) {
            showMessage(msgReporterStartFailed);
            return 0;
        }
        // Where the server cannot name a window's owner, a program that has
        // just started can show its title before its window names the
        // process: until the looks run out, a window with the title that is
        // not (yet) the program's is looked at again rather than refused.
        // Where the server names owners, the program's window is known as
        // such the moment it shows.
        for (int look = 0; look < waits.reporterLooks; ++look) {
            std::this_thread::sleep_for(waits.reporterInterval);
            window = x.findTopLevelByTitle(title);
            if (window && windowRunsProgram(x, window, program))
                break;
        }
        if (!window) {
            showMessage(windowNotFoundMessage(title));
            return 0;
        }
    }
    if (!windowRunsProgram(x, window, program)) {
        showMessage(foreignWindowMessage("AmbrelReportercx.exe"));
        return 0;
    }

    placeReporterWindow(x, settings, program, true);

    SharedBlock block(sharedBlockName);
    if (!block.isOpen()) {
        showMessage(std::string(msgNoBlock) + gbkToUtf8(idh));
        return 0;
    }
    std::memset(block.data(), 0, SharedBlock::size);
    // idh is at most 254 bytes, so its terminating zero always fits.
    std::memcpy(block.data(), idh.data(), idh.size());

    x.sendMessage(window, reportComing, 0, 2, 0);
    return 1;
}

int showImage(ConsoleKind kind, const Waits& waits)
{
    const auto folder = currentFolder();
    if (!folder) {
        showMessage(msgPathTooLong);
        return 0;
    }
    const bool variant = kind == ConsoleKind::ConsoleVariant;
    const fs::path base = findNoCase(*folder, {"Console"});
    const fs::path settings = findNoCase(base, {variant ? "AmbrelPacs.ini" : "ambrelpacs.ini"});
    const char* programName = variant ? "Consoled.exe" : "Console.exe";
    const fs::path program = findNoCase(base, {programName});

    std::string studyText;
    if (variant)
        studyText = readProfileString(settings, "AmbrelReporter", "studyid");

    XConnection x;
    if (!x.isOpen()) {
        showMessage(msgNoDisplay);
        return 0;
    }

    Window window = consoleWindow(x, settings, program);
    for (int starts = 0; !window; ++starts) {
        if (starts == waits.consoleStarts) {
            showMessage(consoleGaveUpMessage(programName, starts));
            return 0;
        }
        // The file checked is the file started.
        const CheckedProgram checked(program);
        if (const auto reason = whyConsoleCannotStart(checked, programName)) {
            showMessage(*reason);
            return 0;
        }
        startProgram(checked);
        std::this_thread::sleep_for(waits.consoleInterval);
        window = consoleWindow(x, settings, program);
    }

    if (!variant)
        studyText = readProfileString(findNoCase(base, {"setup", "setup.ini"}), "Environment", "studyid");

    x.sendMessage(window, x.atom(studyMessageName), studyNumber(studyText), 0, studyMessageNumber);
    return 1;
}

} // namespace relvane
