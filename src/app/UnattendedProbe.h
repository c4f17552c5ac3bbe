#pragma once

// For unattended runs that check what start-up showed (the end-to-end
// tests): NUVAREL_UNATTENDED_CLICK names buttons (object names, separated by
// commas) of the shown windows to click once start-up is done, and
// NUVAREL_UNATTENDED_SHOW=1 then writes each shown window's title, boxes and
// grids to standard error, ending with the line "shown.". Both run once the
// event loop has started, so a button that opens a modal window (the order
// list's add button) gets that window listed.
void runUnattendedProbe();
