/*
 * Shared pieces of the pharmacy windows: a date box, a grid row read as texts, the set-up and
 * display of print-outs, and patient lookup from a window's bed or id box.
 */
#include "pharmacy/windows/PharmacyWidgets.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "platform/AppError.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"
#include "printing/FrmPrintPre.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

QDateEdit* namedDateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    // The calendar popup and display format are set before space is reserved, so the box is sized
    // for the text it actually shows.
    keepRoomForDate(d);
    return d;
}

QStringList gridRowTexts(const FlexGrid& grid, int row, int cols)
{
    QStringList cells;
    cells.reserve(cols);
    // Reads every cell up to cols, including hidden columns, because the register's key lives
    // there.
    for (int c = 0; c < cols; ++c)
        cells << grid.TextMatrix(row, c);
    return cells;
}

PrintSurface& startPrintOut(FrmPrintPre& preview, const QString& pageHead, const QString& header, bool landscape)
{
    preview.NoFooterPrint = false;
    preview.PageHead = pageHead;
    preview.pageBottom = QStringLiteral(".");
    PrintSurface& p = preview.vsPrint();
    // Paper size 9 with these margins is the layout every pharmacy print-out shares; the landscape
    // orientation is set only on request.
    p.setPaperSize(9);
    p.setMarginTop(2000);
    p.setMarginBottom(1000);
    p.setMarginLeft(600);
    p.setMarginRight(600);
    if (landscape)
        p.setOrientation(1);
    p.setHdrFontName(QStringLiteral("黑体"));
    p.setHdrFontSize(14);
    p.setHdrFontBold(true);
    p.setHeader(header);
    // The header font and text are set before StartDoc, so they apply from the first page on.
    p.StartDoc();
    p.setFontSize(10);
    p.setFontBold(false);
    p.setTextAlign(7);
    return p;
}

void showPrintOut(QWidget* owner, const std::function<PrintSurface&(FrmPrintPre&)>& draw)
{
    try {
        // The wait pointer lives inside the try block, so a failure also restores the pointer
        // before the box shows.
        WaitCursor wait;
        FrmPrintPre preview(owner);
        // EndDoc is called on the surface that draw returns, so draw must return the surface that
        // startPrintOut began.
        draw(preview).EndDoc();
        // The wait pointer is dropped before the modal preview, which the user then browses with a
        // normal pointer.
        wait.restore();
        preview.exec();
    } catch (...) {
        // Any exception is caught and read back as the current error. The box is titled after its
        // source.
        const AppError error = currentError();
        MsgBox(error.Description, vbCritical, errorBoxTitle(error));
    }
}

AppError noOrderServer(const char* handler)
{
    // Pairs the handler's name with the order server's programme id, so the message names both.
    return notCreatableError(QString::fromLatin1(handler), QString::fromLatin1(OrdersAssistant::ProgId));
}

std::optional<LoadedPatient> patientOfBoxes(bool byBed, const QLineEdit& bedBox, const QLineEdit& idBox)
{
    return byBed ? findWardPatient(PatientBy::Bed, bedBox.text(), true, noOrderServer("mskBedNo_Validate"))
                 : findWardPatient(PatientBy::Id, idBox.text(), false, noOrderServer("mskPatientID_Validate"));
}
