#pragma once

// The composition root: the one place that knows every subsystem. It installs
// what lower folders reach only through hooks and interfaces (the Qt dialogs
// and pick lists, the embedded store's first data, the stand-in servers) and
// registers each subsystem's windows, so that
// start-up, the main menu and peer windows find them by WindowId. Called once
// at start, before the command line is read.
void wireProgram();

// Each subsystem's windows registered (wireProgram's part that the window
// tests also take, so that they open every window the program has).
void registerProgramWindows();

// What the opening of the store needs from above (the demo hospital a new
// embedded store gets): installed before Qt starts, since the store opens
// beside Qt's own start-up. wireProgram() installs it too.
void wireStore();
