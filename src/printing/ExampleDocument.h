#pragma once

#include <memory>

class FrmPrintPre;
class PrintSurface;
class QWidget;

// A small document of two pages with a table, for trying the preview and
// printing without a patient: a head, a table of orders that runs onto the
// second page, and the standard page overlay.
void drawExampleDocument(FrmPrintPre& preview);

// The preview with the example document, shown (not modally).
std::unique_ptr<FrmPrintPre> showExampleDocument(QWidget* parent = nullptr);
