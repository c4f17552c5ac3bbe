#pragma once

#include <QStringList>

class QWidget;

// For unattended runs that check what start-up showed (the end-to-end
// tests): NUVAREL_UNATTENDED_CLICK names buttons (object names, separated by
// commas) of the shown windows to click once start-up is done, and
// NUVAREL_UNATTENDED_SHOW=1 then writes each shown window's listing to
// standard error, ending with the line "shown.". Both run once the event loop
// has started, so a button that opens a modal window (the order list's add
// button) gets that window listed. Each first asks startupDone, which waits
// for start-up's loading and says whether it succeeded.
void runUnattendedProbe(bool (*startupDone)());

// How long after one step the probe takes the next (the first it takes at
// once): long enough for what a step started to have happened. A program
// that stands beside nuvarel in a timed run waits as long.
inline constexpr int unattendedStepPauseMs = 50;

// The listing of one window, one line each (docs/DEVELOPING.md, "Unattended runs",
// gives the forms): title, boxes, combo boxes, grids, trees, report lists and
// print preview pages, by the controls' object names. Controls without a
// name are Qt's own parts of other controls and are left out.
QStringList shownWindowLines(QWidget* window);
