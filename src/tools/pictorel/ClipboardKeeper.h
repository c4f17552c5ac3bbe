#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

// On X11 the clipboard's content lives in its owner: when Pictorel ends, the
// picture would vanish before the host reads it. A running clipboard manager
// takes it over (Qt hands it over when the application ends); without one a
// small detached keeper process takes the clipboard and serves the picture
// until another owner takes the clipboard.
namespace pictorel {

// The program re-runs itself with this sole argument to become the keeper.
inline constexpr const char* kKeeperArgument = "--keep-clipboard";

using ClipboardFormats = std::vector<std::pair<std::string, QByteArray>>;

// True when some client owns the desktop's CLIPBOARD_MANAGER selection.
bool clipboardManagerRunning();

// Starts the keeper with the given formats (MIME type, data) and returns once
// it owns the clipboard. On failure returns false with the reason.
bool startClipboardKeeper(const ClipboardFormats& formats, QString* error);

// The keeper: reads the formats from inputFd, takes the clipboard, writes one
// byte to readyFd and closes it, then serves requests until it loses the
// clipboard. Returns the process exit status.
int runClipboardKeeper(int inputFd, int readyFd);

// Encoding of the formats on the pipe from Pictorel to the keeper.
QByteArray encodeFormats(const ClipboardFormats& formats);
bool decodeFormats(const QByteArray& bytes, ClipboardFormats* formats);

} // namespace pictorel
