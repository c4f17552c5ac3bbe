#pragma once

// Registers the charge-sheet windows with the window registry; the program's
// composition root calls it once.
void registerChargesWindows();
