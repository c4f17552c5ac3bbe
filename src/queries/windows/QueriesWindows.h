#pragma once

// Registers the fee query and workload statistics windows with the window
// registry; the program's composition root calls it once.
void registerQueriesWindows();
