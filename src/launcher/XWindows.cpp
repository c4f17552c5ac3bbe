/*
 * Wraps one Xlib connection that finds a window by its title, tells which process owns it, places
 * it on screen and sends it a client message. The constructor installs a process-wide error
 * handler that drops errors from this connection and passes others to the handler in force before;
 * the destructor syncs, restores that handler and closes. Owners come from X-Resource 1.2 or later
 * when the server has it, otherwise from _NET_WM_PID. Searches look through windows without
 * WM_STATE to reach client windows.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

namespace relvane {
namespace {

// The handler is process-wide in Xlib, so the one in force while a call runs
// has to know which connection is ours and pass the rest on.
std::atomic<Display*> ourDisplay{nullptr};
int (*chainedHandler)(Display*, XErrorEvent*) = nullptr;

// Errors on our connection are dropped by returning 0; any other connection's error goes to the
// previous handler, or is dropped too when there was none.
int onXError(Display* display, XErrorEvent* event)
{
    if (display == ourDisplay.load())
        return 0;
    return chainedHandler ? chainedHandler(display, event) : 0;
}

// Latin-1 gives each byte the code point of the same value, so bytes from 0x80 up become two UTF-8
// bytes: 0xE9 gives 0xC3 0xA9.
std::string latin1ToUtf8(const unsigned char* text, std::size_t size)
{
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

XConnection::XConnection()
{
    display_ = XOpenDisplay(nullptr);
    if (display_) {
        ourDisplay.store(display_);
        previousHandler_ = XSetErrorHandler(onXError);
        chainedHandler = previousHandler_;
        // Client ids (and with them the client's process) came with
        // X-Resource 1.2.
        int event = 0, error = 0, major = 0, minor = 0;
        serverNamesOwners_ = XResQueryExtension(display_, &event, &error)
            && XResQueryVersion(display_, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
    }
}

XConnection::~XConnection()
{
    if (!display_)
        return;
    // Syncing first makes errors still pending on this connection arrive while the dropping
    // handler is in force, not after the previous one is back.
    XSync(display_, False);
    XSetErrorHandler(previousHandler_);
    ourDisplay.store(nullptr);
    chainedHandler = nullptr;
    XCloseDisplay(display_);
}

Atom XConnection::atom(const char* name) const { return XInternAtom(display_, name, False); }

std::string XConnection::windowTitle(Window window) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for up to 4096 32-bit units of _NET_WM_NAME as UTF8_STRING; a title stored under
    // another type, or not at all, falls through to WM_NAME.
    if (XGetWindowProperty(display_, window, atom("_NET_WM_NAME"), 0, 4096, False, atom("UTF8_STRING"),
                           &type, &format, &count, &after, &data) == Success && data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (type == atom("UTF8_STRING"))
            return title;
    }

    XTextProperty property{};
    if (!XGetWMName(display_, window, &property) || !property.value)
        return {};
    std::string title;
    if (property.encoding == XA_STRING) {
        title = latin1ToUtf8(property.value, property.nitems);
    } else if (property.encoding == atom("UTF8_STRING")) {
        title.assign(reinterpret_cast<char*>(property.value), property.nitems);
    } else {
        char** list = nullptr;
        int listCount = 0;
        // Any other encoding is converted by Xlib; a non-negative result counts characters it
        // could not convert, so a list still comes back.
        if (Xutf8TextPropertyToTextList(display_, &property, &list, &listCount) >= Success && list) {
            if (listCount > 0 && list[0])
                title = list[0];
            XFreeStringList(list);
        }
    }
    XFree(property.value);
    return title;
}

// Checks the children topmost first: a title match returns at once, and a child without WM_STATE
// is searched in turn while depth lasts. Returns 0 when nothing matches or the tree cannot be
// read.
Window XConnection::findIn(Window parent, const std::string& title, int depth) const
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, parent, &root, &parentOut, &children, &count))
        return 0;
    std::vector<Window> list(children, children + count);
    if (children)
        XFree(children);

    const Atom wmState = atom("WM_STATE");
    // XQueryTree lists bottom to top; the topmost match is the one a user sees.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (windowTitle(*it) == title)
            return *it;
        if (depth > 0) {
            Atom type = None;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            // A zero-length read is enough: type comes back None only when the window has no
            // WM_STATE at all.
            XGetWindowProperty(display_, *it, wmState, 0, 0, False, AnyPropertyType, &type, &format, &n,
                               &after, &data);
            if (data)
                XFree(data);
            if (type == None) {
                if (Window inner = findIn(*it, title, depth - 1))
                    return inner;
            }
        }
    }
    return 0;
}

Window XConnection::findTopLevelByTitle(const std::string& utf8Title) const
{
    // Depth 2 lets a client window be found up to three levels below the root, under up to two
    // windows without WM_STATE.
    return findIn(DefaultRootWindow(display_), utf8Title, 2);
}

bool XConnection::windowExists(Window window) const
{
    if (window == 0)
        return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0;
}

namespace {

// One client to ask the server about, in the type libXRes's query takes.
template <typename Query>
Query* queryTypeOf(Status (*)(Display*, long, Query*, long*, XResClientIdValue**));
using ClientQuery = std::remove_pointer_t<decltype(queryTypeOf(&XResQueryClientIds))>;

} // namespace

pid_t XConnection::windowOwner(Window window) const
{
    if (window == 0)
        return 0;
    if (!serverNamesOwners_)
        return announcedPid(window);
    // The window id stands for the client that created it; the mask asks only for that client's
    // process id.
    ClientQuery query{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display_, 1, &query, &count, &ids) != Success)
        return 0;
    // A value that names no process gives -1.
    pid_t pid = 0;
    // Stops at the first value that names a process; when none does, or the query returned
    // nothing, 0 comes back below.
    for (long i = 0; i < count && pid <= 0; ++i)
        pid = XResGetClientPid(&ids[i]);
    XResClientIdsDestroy(count, ids);
    return pid > 0 ? pid : 0;
}

pid_t XConnection::announcedPid(Window window) const
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display_, window, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success && data) {
        // Xlib returns format-32 data as C longs, so the value is read as unsigned long whatever
        // its width; any other type, format or count leaves 0.
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

void XConnection::placeWindow(Window window, int x, int y, unsigned width, unsigned height, bool topmost) const
{
    const Window root = DefaultRootWindow(display_);
    // Each request is an EWMH _NET_WM_STATE message sent to the root with substructure masks; word
    // 3 set to 1 marks it as coming from a normal application.
    auto askWindowManager = [&](long action, Atom first, Atom second) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("_NET_WM_STATE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = action;
        event.xclient.data.l[1] = static_cast<long>(first);
        event.xclient.data.l[2] = static_cast<long>(second);
        event.xclient.data.l[3] = 1;
        XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    };
    constexpr long remove = 0, add = 1;
    askWindowManager(remove, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    askWindowManager(remove, atom("_NET_WM_STATE_HIDDEN"), atom("_NET_WM_STATE_FULLSCREEN"));
    if (topmost)
        askWindowManager(add, atom("_NET_WM_STATE_ABOVE"), None);

    // Mapping an iconic window is how a client asks for it back (restore).
    XMapRaised(display_, window);
    XMoveResizeWindow(display_, window, x, y, width, height);
    XRaiseWindow(display_, window);
    // Waits for the server so the requests, or their dropped errors, are dealt with before the
    // call returns.
    XSync(display_, False);
}

bool XConnection::sendMessage(Window window, Atom type, long wordParam, long longParam, long number) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = wordParam;
    event.xclient.data.l[1] = longParam;
    event.xclient.data.l[2] = number;
    // With no event mask the event goes to the client that created the window; a zero status means
    // Xlib could not convert the event.
    const Status sent = XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
    return sent != 0;
}

} // namespace relvane
