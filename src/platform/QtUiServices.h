#pragma once

// The facade's Qt side: real Qt dialogs over the active window. The program
// installs it at start (after QApplication exists); rules reach it only
// through UiServices::instance(), so they link no widgets.
void installQtUiServices();
