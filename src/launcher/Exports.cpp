// The library's only visible symbols: plain C names, no arguments, an int
// result, run on the caller's thread.
#include "Launcher.h"

#define RELVANE_EXPORT extern "C" __attribute__((visibility("default")))

RELVANE_EXPORT int ShowDlg10() { return relvane::showReport(); }

RELVANE_EXPORT int Showimage() { return relvane::showImage(relvane::ConsoleKind::Console); }

RELVANE_EXPORT int Showimaged() { return relvane::showImage(relvane::ConsoleKind::ConsoleVariant); }
