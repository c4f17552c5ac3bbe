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

// The entry of an order line of G_content after the thirteen the sheets
// print (0 … 12): the text whose sheet lines the line takes, where that is
// not its order text (entry 4): a cancelled order takes the lines of its
// own text, those it took on the paper before it was cancelled, and its
// mark shares them. Empty, or no such entry: the lines of entry 4.
constexpr int LinesCountedByEntry = 13;

// Makes setUpOrderSheet the preview's document set-up.
void installOrderSheetLayouts();
