#pragma once

// Registers the order-printing subsystem's windows (the fee lists) with the
// window registry; the program's composition root calls it once.
void registerOrderPrintWindows();
