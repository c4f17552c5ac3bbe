#pragma once

#include <QString>

// The windows and print-outs name the hospital's usual Windows fonts. Linux
// has none of them and fontconfig maps no Chinese family name, so they are
// substituted once, before the first window or page is drawn.
void installFontSubstitutions();

// The installed family that stands in for a named font (宋体 → a Song face, …).
QString substituteFontFamily(const QString& requested);

// Starts loading fontconfig's configuration (its XML files: most of what
// drawing the first text costs) on a thread of its own, so that it loads
// while start-up opens the store and reads its dictionaries. Once per
// process; later calls do nothing.
void preloadFontConfiguration();
// Waits for that load, when one was started: called before the first window
// is made. Qt would otherwise load the configuration again on this thread
// while the other one is still at it (fontconfig keeps whichever finishes
// first), which is the same work done twice. What is drawn is the same
// either way.
void awaitFontConfiguration();
