#pragma once

#include <QString>

// Exit code of a start-up that had to end the program on an error (a store
// that cannot be opened, a command line that cannot be cut).
constexpr int StartupFailed = 1;

// Runs start-up for one command line (the program's arguments joined by single
// blanks): opens the configured store, loads the settings and dictionaries,
// runs the self-update when asked, then shows the main menu (empty command
// line) or the one window the function title names. Returns the process's
// exit code when start-up itself must end the program (StartupFailed, the
// error already reported), 0 otherwise; the program then runs while a window
// it opened is visible. A self-update that started the copy program returns 0
// having opened nothing, so the program ends at once.
//
// On an empty command line with no store installed yet, the main menu is
// shown at once; the store is then opened ahead (Database::openAhead, which
// on a first start builds it) unless that is under way already, and the
// loading runs from the event loop once the store is there;
// finishStartup() completes it earlier, waiting for the store. A failure
// then is reported as one before the menu is, and ends the event loop with
// StartupFailed.
int runStartup(const QString& commandLine);

// Completes a start-up that showed the menu before its loading; every menu
// item calls it before opening anything. False when the loading failed (the
// program is ending); true otherwise, at once when nothing waits.
bool finishStartup();

// Forgets a loading still to run or failed; every start-up begins with it.
void resetStartup();

// The store's creator calls this once it has built a new embedded store with
// the demo hospital (on whichever thread opens the store). The start-up that
// follows gives the workstation the demo's Western-medicine pharmacy when it
// has none, so that drug orders find their drugs on a first start.
void noteDemoStoreBuilt();

// True while a top-level window of the program is shown.
bool anyWindowVisible();

