#pragma once

#include <X11/Xlib.h>

// What the clipboard's keeper and the tests' stand-in clipboard manager both
// need of X11: a display connection and the answer to a selection request.
// Header-only: the end-to-end test runs the program and links none of it.
namespace pictorel {

// A connection to the display named by DISPLAY, closed when it leaves scope;
// get() is null when none could be opened.
class DisplayHandle {
public:
    DisplayHandle() : d_(XOpenDisplay(nullptr)) {}
    DisplayHandle(const DisplayHandle&) = delete;
    DisplayHandle& operator=(const DisplayHandle&) = delete;
    ~DisplayHandle()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    Display* get() const { return d_; }

private:
    Display* d_;
};

// The SelectionNotify that answers request r; a refusal (no property) until
// the owner names the property it wrote.
inline XSelectionEvent selectionNotifyFor(Display* d, const XSelectionRequestEvent& r)
{
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.display = d;
    notify.requestor = r.requestor;
    notify.selection = r.selection;
    notify.target = r.target;
    notify.time = r.time;
    notify.property = None;
    return notify;
}

} // namespace pictorel
