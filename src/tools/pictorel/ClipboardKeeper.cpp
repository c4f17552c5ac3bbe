/*
 * Runs both sides of the X11 clipboard hand-off. startClipboardKeeper re-executes the running
 * program as a detached child, sends it the formats through one pipe in the length-prefixed
 * encoding of encodeFormats, and waits on a second pipe for one byte saying the child owns
 * CLIPBOARD. runClipboardKeeper is that child: it decodes the formats, takes ownership with a real
 * server time, and answers TARGETS, TIMESTAMP and each stored format. Large data goes in INCR
 * pieces, tracked per requestor and property in Transfer records, until a SelectionClear ends the
 * keeper.
 */
#include "ClipboardKeeper.h"

#include "platform/ScopedFd.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "XSelection.h"

extern char** environ;

namespace pictorel {

namespace {

// Destroys the spawn file actions on every return path of startClipboardKeeper, the early failures
// included.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&a_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&a_); }
    posix_spawn_file_actions_t* get() { return &a_; }

private:
    posix_spawn_file_actions_t a_;
};

// Likewise owns the spawn attributes for the length of one spawn.
class SpawnAttr {
public:
    SpawnAttr() { posix_spawnattr_init(&a_); }
    ~SpawnAttr() { posix_spawnattr_destroy(&a_); }
    posix_spawnattr_t* get() { return &a_; }

private:
    posix_spawnattr_t a_;
};

// Loops until every byte is written, because write may take only part of the buffer; an
// interrupted call is retried, and any other error returns false with an unknown amount already
// written.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Reads to end of file in 64 KiB pieces; a read error ends the loop and returns what came so far,
// with no sign of the error.
QByteArray readAll(int fd)
{
    QByteArray all;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        all.append(buf, n);
    }
    return all;
}

// A requestor may vanish while it is served; its errors must not end the keeper.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A large picture goes in pieces (the INCR protocol) to one requestor property.
struct Transfer {
    Window Requestor;
    Atom Property;
    Atom Type;
    // Points into the keeper's formats vector, which is not changed after decoding, so the pointer
    // stays valid while requests are served.
    const QByteArray* Data;
    // Bytes already sent; once it reaches Data's size the next piece is the empty one.
    qsizetype Offset;
};

constexpr qsizetype kIncrChunk = 64 * 1024;

} // namespace

// Lays the formats out big-endian: a 32-bit count, then for each format a 32-bit length and the
// type's bytes, and a 32-bit length and the data. One format "image/png" with 3 bytes takes
// 4+4+9+4+3 = 24 bytes.
QByteArray encodeFormats(const ClipboardFormats& formats)
{
    QByteArray out;
    auto put32 = [&out](quint32 v) {
        const quint32 be = qToBigEndian(v);
        out.append(reinterpret_cast<const char*>(&be), 4);
    };
    put32(quint32(formats.size()));
    for (const auto& [type, data] : formats) {
        put32(quint32(type.size()));
        out.append(type.data(), qsizetype(type.size()));
        put32(quint32(data.size()));
        out.append(data);
    }
    return out;
}

// Reverses encodeFormats, checking each length against the bytes left before reading them; a short
// buffer or trailing bytes fail, and a failure after the count leaves in the output the formats
// read so far.
bool decodeFormats(const QByteArray& bytes, ClipboardFormats* formats)
{
    qsizetype pos = 0;
    auto get32 = [&](quint32* v) {
        if (bytes.size() - pos < 4)
            return false;
        *v = qFromBigEndian<quint32>(bytes.constData() + pos);
        pos += 4;
        return true;
    };
    quint32 count = 0;
    if (!get32(&count))
        return false;
    formats->clear();
    for (quint32 i = 0; i < count; ++i) {
        quint32 len = 0;
        if (!get32(&len) || bytes.size() - pos < qsizetype(len))
            return false;
        std::string type(bytes.constData() + pos, len);
        pos += len;
        if (!get32(&len) || bytes.size() - pos < qsizetype(len))
            return false;
        formats->emplace_back(std::move(type), bytes.mid(pos, len));
        pos += len;
    }
    return pos == bytes.size();
}

// Opens its own display connection for this one query; no connection counts as no manager.
bool clipboardManagerRunning()
{
    DisplayHandle d;
    if (!d.get())
        return false;
    const Atom manager = XInternAtom(d.get(), "CLIPBOARD_MANAGER", False);
    return XGetSelectionOwner(d.get(), manager) != None;
}

bool startClipboardKeeper(const ClipboardFormats& formats, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    int in[2];
    int ready[2];
    // O_CLOEXEC keeps both pipes out of the child except where the file actions duplicate them;
    // dup2 clears that flag on the copies at descriptors 0 and 1.
    if (::pipe2(in, O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
    ScopedFd inRead(in[0]), inWrite(in[1]);
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
    ScopedFd readyRead(ready[0]), readyWrite(ready[1]);

    SpawnActions actions;
    // The child reads the formats on its standard input, answers on its standard output, and
    // writes its errors to /dev/null.
    posix_spawn_file_actions_adddup2(actions.get(), inRead.get(), 0);
    posix_spawn_file_actions_adddup2(actions.get(), readyWrite.get(), 1);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    // The keeper outlives us: it must not hold our working folder busy.
    posix_spawn_file_actions_addchdir_np(actions.get(), "/");

    SpawnAttr attr;
    // The child starts with no signals blocked and with SIGPIPE and SIGHUP at their default
    // actions, whatever the host had blocked or ignored.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigmask(attr.get(), &none);
    posix_spawnattr_setsigdefault(attr.get(), &defaults);
    // Its own session: the end of the host's terminal or process group does not end it.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char arg0[] = "pictorel";
    std::string arg1 = kKeeperArgument;
    char* argv[] = {arg0, arg1.data(), nullptr};
    pid_t pid = 0;
    // Re-executes the running program's own file through /proc/self/exe, passing on the
    // environment.
    const int rc = posix_spawn(&pid, "/proc/self/exe", actions.get(), attr.get(), argv, environ);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0)
        return fail(QStringLiteral("spawn: ") + QString::fromLocal8Bit(std::strerror(rc)));
    // The parent closes the child's ends at once: otherwise the child's read of the formats and
    // the parent's wait for the ready byte could never see end of file.
    inRead.reset();
    readyWrite.reset();

    // A keeper that dies early must not take us down with SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    // The previous disposition comes back right after the write, so the host's SIGPIPE handling
    // changes only for this one write.
    sigaction(SIGPIPE, &ignore, &previous);
    const QByteArray payload = encodeFormats(formats);
    const bool written = writeAll(inWrite.get(), payload.constData(), payload.size());
    // Closing the write end gives the keeper the end of file at which its readAll stops.
    inWrite.reset();
    sigaction(SIGPIPE, &previous, nullptr);
    if (!written)
        return fail(QStringLiteral("the clipboard keeper did not take the picture"));

    // Waits up to 10 seconds for the ready byte; an interruption restarts the wait with the full
    // timeout.
    pollfd p{readyRead.get(), POLLIN, 0};
    int n = 0;
    do
        n = ::poll(&p, 1, 10000);
    while (n < 0 && errno == EINTR);
    char ok = 0;
    // A timeout, a poll error, a keeper that exits before writing (read returns 0) or any byte
    // other than 1 all count as failure.
    if (n != 1 || ::read(readyRead.get(), &ok, 1) != 1 || ok != 1)
        return fail(QStringLiteral("the clipboard keeper did not take the clipboard"));
    return true;
}

// Exit status 2 means unreadable or empty formats, 3 no display, 4 the clipboard could not be
// taken, and 0 the clipboard was lost to another owner.
int runClipboardKeeper(int inputFd, int readyFd)
{
    ClipboardFormats formats;
    if (!decodeFormats(readAll(inputFd), &formats) || formats.empty())
        return 2;

    DisplayHandle display;
    Display* d = display.get();
    if (!d)
        return 3;
    XSetErrorHandler(ignoreXErrors);

    const Window root = DefaultRootWindow(d);
    // An unmapped 1×1 window off screen serves only as the selection owner and the target of its
    // own events.
    const Window w = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    XStoreName(d, w, "Pictorel clipboard");
    const long pid = long(::getpid());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);

    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom timestamp = XInternAtom(d, "TIMESTAMP", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    const Atom stamp = XInternAtom(d, "_PICTOREL_STAMP", False);
    std::vector<Atom> formatAtoms;
    for (const auto& f : formats)
        formatAtoms.push_back(XInternAtom(d, f.first.c_str(), False));

    // Ownership needs a real server time: take it from a property change.
    XSelectInput(d, w, PropertyChangeMask);
    // Appending zero bytes changes nothing, but the server still sends a PropertyNotify carrying
    // its current time.
    XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    // Other property events on the window are skipped until the stamp's own event arrives.
    do
        XWindowEvent(d, w, PropertyChangeMask, &ev);
    while (ev.xproperty.atom != stamp);
    const Time ownedSince = ev.xproperty.time;

    XSetSelectionOwner(d, clipboard, w, ownedSince);
    // When ownership did not take, the keeper exits without the ready byte, so the parent's read
    // gets end of file and fails.
    if (XGetSelectionOwner(d, clipboard) != w)
        return 4;

    // The ready byte is written only once ownership is confirmed; afterwards dup2 puts /dev/null
    // over inputFd and readyFd, which closes the pipe ends behind those numbers.
    const char ok = 1;
    writeAll(readyFd, &ok, 1);
    // Nothing of Pictorel's stays open in the keeper.
    if (const ScopedFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC)); devNull.get() >= 0) {
        ::dup2(devNull.get(), inputFd);
        ::dup2(devNull.get(), readyFd);
    }

    // Request sizes count 4-byte units, and 1024 bytes are held back. With no extended size and
    // 65535 units, the limit is 65535*4-1024 = 261116 bytes, just under the 256 KiB cap.
    long maxRequest = XExtendedMaxRequestSize(d);
    if (maxRequest == 0)
        maxRequest = XMaxRequestSize(d);
    const qsizetype directLimit = std::min<qsizetype>(qsizetype(maxRequest) * 4 - 1024, 256 * 1024);

    std::vector<Transfer> transfers;
    // Serves until a SelectionClear for CLIPBOARD; events of any other type are ignored.
    for (;;) {
        XNextEvent(d, &ev);
        if (ev.type == SelectionClear && ev.xselectionclear.selection == clipboard)
            break;
        if (ev.type == SelectionRequest) {
            const XSelectionRequestEvent& r = ev.xselectionrequest;
            XSelectionEvent notify = selectionNotifyFor(d, r);
            // Old clients name no property: the target then serves as one.
            const Atom property = r.property == None ? r.target : r.property;
            // Requests stamped before the keeper took the clipboard are served
            // anyway: toolkits stamp them with the last time they happened to
            // see, which is often older, and there is no older owner to defer to.
            if (r.selection == clipboard) {
                if (r.target == targets) {
                    // TARGETS lists TARGETS and TIMESTAMP, then each format atom in the order
                    // received, widened to long because Xlib takes format-32 data as longs.
                    std::vector<long> list = {long(targets), long(timestamp)};
                    for (Atom a : formatAtoms)
                        list.push_back(long(a));
                    XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                    notify.property = property;
                } else if (r.target == timestamp) {
                    const long t = long(ownedSince);
                    XChangeProperty(d, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&t), 1);
                    notify.property = property;
                } else {
                    // An unknown target leaves notify's property as selectionNotifyFor set it.
                    const auto it = std::find(formatAtoms.begin(), formatAtoms.end(), r.target);
                    if (it != formatAtoms.end()) {
                        const QByteArray& data = formats[std::size_t(it - formatAtoms.begin())].second;
                        if (data.size() <= directLimit) {
                            XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(data.constData()),
                                            int(data.size()));
                        } else {
                            // Above directLimit the requestor's property changes are watched, the
                            // property first gets type INCR and the total size, and a Transfer is
                            // recorded. A 300 KiB picture then goes as pieces of 64, 64, 64, 64
                            // and 44 KiB, followed by an empty one.
                            XSelectInput(d, r.requestor, PropertyChangeMask);
                            const long size = long(data.size());
                            XChangeProperty(d, r.requestor, property, incr, 32, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(&size), 1);
                            transfers.push_back({r.requestor, property, r.target, &data, 0});
                        }
                        notify.property = property;
                    }
                }
            }
            // A notify goes out for every request on any selection, served or not.
            XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
            XFlush(d);
        } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete && ev.xproperty.window != w) {
            auto it = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
                return t.Requestor == ev.xproperty.window && t.Property == ev.xproperty.atom;
            });
            // Deletions outside a running transfer, such as after a direct reply, are ignored.
            if (it == transfers.end())
                continue;
            const qsizetype n = std::min(kIncrChunk, it->Data->size() - it->Offset);
            XChangeProperty(d, it->Requestor, it->Property, it->Type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(it->Data->constData() + it->Offset), int(n));
            it->Offset += n;
            // Once Offset has reached the size, n is 0 and an empty property is written. The
            // record is then dropped, and the requestor's event mask is cleared only if no other
            // transfer to it remains.
            if (n == 0) {
                // The empty piece ends the transfer.
                const Window requestor = it->Requestor;
                transfers.erase(it);
                const bool more = std::any_of(transfers.begin(), transfers.end(),
                                              [&](const Transfer& t) { return t.Requestor == requestor; });
                if (!more)
                    XSelectInput(d, requestor, NoEventMask);
            }
            XFlush(d);
        }
    }
    XDestroyWindow(d, w);
    return 0;
}

} // namespace pictorel
