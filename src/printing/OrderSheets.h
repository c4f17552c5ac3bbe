#pragma once

#include <QtGlobal>

class FrmPrintPre;

// The order sheets the preview lays out itself: long-term and temporary
// sheets and surgery sheets, on A4 or on the 16K paper form, fresh or
// continued on paper already printed. They read the preview's public
// variables and the order-sheet settings of gSysParam.

// Paper, margins and the sheet's pages for the window's order-sheet kind
// ("OrderPrintNew", "OrderSSPrint"); the document set-up of the preview.
void setUpOrderSheet(FrmPrintPre& preview);

// Makes setUpOrderSheet the preview's document set-up.
void installOrderSheetLayouts();
