#pragma once
#include <X11/Xlib.h>

#include <string>
#include <sys/types.h>

namespace relvane {

// One private connection to the X server for the length of one entry-point
// call. While it is open, X errors on this connection (a window that vanished
// between two requests) are swallowed instead of ending the host; errors on
// the host's own connections still reach the host's handler.
class XConnection {
public:
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    Atom atom(const char* name) const;

    // A top-level window whose title equals utf8Title exactly, topmost first;
    // a window manager's frame is looked through to the client window.
    Window findTopLevelByTitle(const std::string& utf8Title) const;
    bool windowExists(Window window) const;
    std::string windowTitle(Window window) const;
    // The process that owns the window; 0 when that cannot be told. Where
    // the server says which client created a window, it is that client's
    // process, and nothing the window carries changes it: a client from
    // another machine, whose process the server cannot name, owns nothing
    // here. Only a server that cannot say leaves the process the window
    // announces (_NET_WM_PID), which any client may set on any window.
    pid_t windowOwner(Window window) const;
    // Whether owners come from the server rather than from the windows' claims.
    bool serverNamesOwners() const { return serverNamesOwners_; }

    // Moves the window to the given rectangle, shows it, brings it out of a
    // minimised or maximised state and, when asked, keeps it above others.
    void placeWindow(Window window, int x, int y, unsigned width, unsigned height, bool topmost) const;

    // The Windows message becomes a ClientMessage of the given type: data
    // words 0 and 1 carry the word and the long parameter, word 2 the
    // message number. Returns once the X server has taken it.
    bool sendMessage(Window window, Atom type, long wordParam, long longParam, long number) const;

private:
    Window findIn(Window parent, const std::string& title, int depth) const;

    pid_t announcedPid(Window window) const;

    Display* display_ = nullptr;
    bool serverNamesOwners_ = false;
    int (*previousHandler_)(Display*, XErrorEvent*) = nullptr;
};

} // namespace relvane
