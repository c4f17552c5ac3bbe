#pragma once

// Start-up may show the main menu before its loading and run that loading
// from the event loop (see runStartup in Startup.h, where it is defined). The
// menu's items and the program's end wait on it through this alone.

// Completes a start-up that showed the menu before its loading; every menu
// item calls it before opening anything. False when the loading failed (the
// program is ending); true otherwise, at once when nothing waits.
bool finishStartup();
