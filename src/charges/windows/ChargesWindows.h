#pragma once

// Registers the charge subsystem's windows with the window registry; the
// program's composition root calls it once.
void registerChargesWindows();
