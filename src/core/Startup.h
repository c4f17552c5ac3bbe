#pragma once

#include <QString>

// Runs start-up for one command line. Returns the process's exit code when
// start-up itself must end the program, 0 otherwise; the program then runs
// while a window it opened is visible.
int runStartup(const QString& commandLine);

// True while a top-level window of the program is shown.
bool anyWindowVisible();
