#pragma once

// Registers the order subsystem's windows (the order list) with the window
// registry; the program's composition root calls it once.
void registerOrdersWindows();
