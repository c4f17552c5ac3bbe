#pragma once

class QWidget;

// The base of every interface a function window offers to start-up and to
// peer windows (one header per subsystem in this folder). A window derives
// from QWidget and from its subsystem's interfaces; callers find it through
// the window registry by its WindowId and reach the interface by a cast, so
// no subsystem includes another's windows.
class WindowTarget
{
public:
    virtual ~WindowTarget() = default;
};

// The window's interfaces, or nullptr when it offers none.
WindowTarget* windowTarget(QWidget* window);
// A registered window without the interface its caller needs is a wiring
// fault of the build: error 5 naming the window.
[[noreturn]] void raiseMissingTarget(const char* windowName);

// The interface Target of a window, or raiseMissingTarget.
template <class Target>
Target& startupTarget(QWidget* window, const char* windowName)
{
    auto* target = dynamic_cast<Target*>(windowTarget(window));
    if (!target)
        raiseMissingTarget(windowName);
    return *target;
}
