#pragma once

#include "printing/VariantArray2D.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class PrintSurface;
class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

// The print preview: the one window on which every print-out is shown and
// printed. A caller creates its own instance, sets the public variables,
// either draws the whole document on vsPrint() (StartDoc … EndDoc) or leaves
// an order sheet to the window (G_form "OrderPrintNew" / "OrderSSPrint"), and
// shows it modally. At the end of every document the window writes its page
// overlay (head and foot texts, page numbers, printing user and date).
class FrmPrintPre : public QDialog
{
    Q_OBJECT
public:
    explicit FrmPrintPre(QWidget* parent = nullptr);
    ~FrmPrintPre() override;

    // The print control. Its first use loads the window, as showing it does.
    PrintSurface& vsPrint();

    // ---- public variables -------------------------------------------------
    QString G_fmt;
    QString G_tablename;
    VariantArray2D G_content;          // (column, row), rows from 0
    QString G_form;                    // print kind
    QString PageHead;
    QString pageBottom;
    bool NoFooterPrint = false;
    QObject* mHWND = nullptr;
    QString p_ls_xm;
    QString P_ls_bedno;
    QString P_ls_KS;
    QString P_ls_bq;
    QString P_ls_brId;
    QString P_ls_mr;
    qint16 p_ls_visitid = 0;
    QString p_ls_Sex;
    QString p_ls_Age;
    qint16 P_Ls_clbz = 0;              // 0 long-term, 1 temporary
    qint16 P_ls_cxbz = 0;              // 1 continues a sheet already printed
    qint16 P_ls_qbzdbz = 0;
    qint16 P_ls_Page1 = 0;
    qint16 P_ls_page2 = 0;
    qint16 P_ls_PageMaxline = 0;       // first row to print, from 1
    qint16 PageLines = 0;
    qint16 P_ls_X = 0;
    qint16 P_ls_y = 0;
    QDateTime P_Ls_StartDate;
    QDateTime P_Ls_EndDate;
    qint16 P_ls_OrderNo = 0;
    qint16 P_ls_Frequency = 0;
    qint16 P_ls_OrderHX = 0;
    qint16 P_ls_OrderLSHX = 0;
    qint16 P_ls_OrderNurse = 0;
    qint16 P_ls_OrderDoctor = 0;
    qint16 P_ls_DayAllOrder = 0;
    qint16 P_SyKBz = 0;
    qint16 P_SyDjKBz = 0;
    VariantArray2D LsPageArr;          // (1 To 4, 1 To pages) of the fee-list overlay
    QString PrintCQTime;
    qint16 PrintMYYZ = 0;              // 9 all, 1 the patient's, 2 the newborn's orders
    QString P_YZ_EndDate;
    QString P_YZ_StartDate;
    QString PrintLSTime;

    // ---- menus and toolbar -------------------------------------------------
    QMenuBar* menuBar = nullptr;
    QMenu* mnuSetUp = nullptr;
    QAction* mnuPaperSetup = nullptr;
    QAction* mnuPrintSetup = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuPrintPage = nullptr;
    QAction* mnuExportPdf = nullptr;
    QAction* mnuSetBar0 = nullptr;
    QAction* mnuQuit = nullptr;
    QMenu* mnuPreview = nullptr;
    QAction* mnuPrecious = nullptr;
    QAction* mnuNext = nullptr;
    QAction* mnuFirst = nullptr;
    QAction* mnuLast = nullptr;
    QToolBar* tbToolsBar = nullptr;
    QMenu* zoomMenu = nullptr;         // drop-down of the "Zoom" button
    QMenu* percentMenu = nullptr;      // drop-down of the "Percent" button

    // The first row of G_content that goes onto the paper (from 0): in a
    // continuation the rows before it are on the paper already, and are
    // handed over only to place the rest.
    int firstRowToPrint() const;

    // The toolbar button at a position (from 1; 2 is the separator) or by key.
    QAction* Buttons(int position) const;
    QAction* button(const QString& key) const;
    QString buttonKey(int position) const;

    // ---- handlers, public so that tests and key bindings reach them --------
    void mnuFirst_Click();
    void mnuLast_Click();
    void mnuNext_Click();
    void mnuPrecious_Click();
    void mnuPreview_Click();
    void mnuPaperSetup_Click();
    void mnuPrintSetup_Click();
    void mnuPrint_Click();
    void mnuPrintPage_Click();
    void mnuExportPdf_Click();
    void mnuQuit_Click();
    void tbToolsBar_ButtonClick(const QString& key);
    // The entry at a position (from 1) of the drop-down of a button.
    void tbToolsBar_ButtonMenuClick(const QString& buttonKey, int position);

    // Builds the document of the order-sheet kinds (paper, margins, the
    // sheet's pages) on the window. The order-sheet layouts install it; until
    // one is installed those kinds report that they cannot be laid out.
    using DocumentSetUp = std::function<void(FrmPrintPre&)>;
    static void installDocumentSetUp(DocumentSetUp setUp);

protected:
    // A preview that builds its own documents (rather than being handed one
    // drawn by its caller) draws them here: when it loads and again after a
    // paper set-up. A failure raised here is reported by the caller.
    virtual void buildOwnDocument() {}

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ensureLoaded();
    void Form_Load();
    void SetUpDocument();
    void SetZoomPercent(const QString& text);
    void SetZoomMode(int mode);
    void vsPrint_EndDoc();
    void standardOverlay();
    void feeListOverlay();
    // Prints the whole document (0, 0) or a range; a range that is reversed
    // or outside the document prints nothing and the user is told.
    bool printRange(int fromPage, int toPage);
    void recordPrintedRows();
    void setPair(QAction* menuItem, int buttonPosition, bool enabled);

    PrintSurface* surface_ = nullptr;
    bool loaded_ = false;
    struct ToolButton {
        QString key;
        QAction* action = nullptr;
    };
    std::vector<ToolButton> buttons_;
};
