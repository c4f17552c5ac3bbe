#pragma once

// Makes the order-printing windows (the order sheets, their start window and
// the fee lists) reachable from start-up, the main menu and the order list,
// and the preview lay out the order sheets.
void registerOrderPrintWindows();
