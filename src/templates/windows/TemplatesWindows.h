#pragma once

// Makes the order template windows reachable from start-up and the main menu.
void registerTemplatesWindows();
