#pragma once

#include "order_print/FeeList.h"

#include <QDateTime>

class FrmPrintPre;
class PrintSurface;

// The fee list's two print-outs, drawn whole on a preview's print control
// (StartDoc … EndDoc) on 16K paper; the caller shows the preview.

// The detail list: per patient a page of its own onwards, the items grouped
// by fee class with a total per class run and per patient; the preview's
// overlay prints each page's total and its number within the patient's list.
// printedAt is the date and time in the hospital line.
void DrawDetailList(FrmPrintPre& preview, const std::vector<FeeList::FeeListPatient>& patients,
                       const FeeList::ItemLines& items, const FeeList::FeeDays& days, const QDateTime& printedAt);

// The class summary: one block per patient with his amount in each class of
// the in-patient fee class list: the narrow layout (two rows a block) for up
// to 14 classes, the wide one (rows of nine classes) for more.
void DrawSummarySheet(FrmPrintPre& preview, const std::vector<FeeList::FeeListPatient>& patients,
                      const FeeList::ClassSums& sums, const FeeList::FeeDays& days);
void DrawWideSummarySheet(FrmPrintPre& preview, const std::vector<FeeList::FeeListPatient>& patients,
                          const FeeList::ClassSums& sums, const FeeList::FeeDays& days);

// Puts the 16K sheet (200 × 260 mm) in force on the control.
void use16KPaper(PrintSurface& surface);
