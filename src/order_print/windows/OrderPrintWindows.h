#pragma once

// Makes the order-sheet printing windows reachable from start-up, the main
// menu and the order list, and the preview lay out the order sheets.
void registerOrderPrintWindows();
