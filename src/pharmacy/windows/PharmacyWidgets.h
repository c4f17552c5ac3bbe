#pragma once

#include <QStringList>

#include <functional>
#include <optional>

class AppError;
struct LoadedPatient;
class FlexGrid;
class FrmPrintPre;
class PrintSurface;
class QDateEdit;
class QLineEdit;
class QWidget;

// Controls the pharmacy windows build alike, named as the windows name them.
// A date box showing today as YYYY-MM-DD, with a calendar to pick from.
QDateEdit* namedDateBox(QWidget* parent, const char* name);
// The texts of a grid row's first cols cells, as the lists hand a row on.
QStringList gridRowTexts(const FlexGrid& grid, int row, int cols);

// The start of the pharmacy windows' print-outs on a preview: the preview's
// running head, "." in front of the page numbers, A4 (landscape when asked)
// with the hospital's margins, the centred header in 黑体 14 bold, then the
// document begun in 10 pt, centred. The caller draws its tables and ends it.
PrintSurface& startPrintOut(FrmPrintPre& preview, const QString& pageHead, const QString& header, bool landscape);

// A pharmacy window's print-out on a preview, under the wait pointer: draw
// begins it (startPrintOut) and lays its tables; the document is then ended
// and the preview shown with the wait pointer gone. A failure anywhere is
// told in a box titled as the error's source, and no preview shows.
void showPrintOut(QWidget* owner, const std::function<PrintSurface&(FrmPrintPre&)>& draw);

// The patient of a window's bed box (mskBedNo) or id box (mskPatientID), as
// their handlers look him up: an empty bed told, an id nobody has not.
std::optional<LoadedPatient> patientOfBoxes(bool byBed, const QLineEdit& bedBox, const QLineEdit& idBox);

// What a pharmacy window's handler raises when the order server cannot be
// created: the handler's own "不能创建对象" error.
AppError noOrderServer(const char* handler);
