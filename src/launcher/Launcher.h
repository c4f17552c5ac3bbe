#pragma once
#include <chrono>

namespace relvane {

// How long the entry points wait for the programs they start. The exported
// functions use the defaults; tests shorten them.
struct Waits {
    int reporterLooks = 150;
    std::chrono::milliseconds reporterInterval{100};
    int consoleStarts = 5;
    std::chrono::milliseconds consoleInterval{3000};
};

enum class ConsoleKind { Console, ConsoleVariant };

// The bodies of ShowDlg10, Showimage and Showimaged: 1 on success, 0 after a
// message.
int showReport(const Waits& waits = {});
int showImage(ConsoleKind kind, const Waits& waits = {});

// Names fixed for the report programs' makers.
inline constexpr const char* reportMessageName = "WM_REPORTCOMING";
inline constexpr const char* studyMessageName = "RELVANE_WM_1624";
inline constexpr long studyMessageNumber = 1624;
inline constexpr const char* sharedBlockName = "/DcmReport";

} // namespace relvane
