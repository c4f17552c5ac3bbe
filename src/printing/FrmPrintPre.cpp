/*
 * A print preview dialog built around a PrintSurface. Its menus and toolbar drive page navigation,
 * zoom, printing of all pages or a range, and PDF export, and setPair keeps each menu item and its
 * toolbar button enabled together. The document is built once, on the first show or the first
 * vsPrint() call. SetUpDocument hands order and surgery sheets to a set-up function installed for
 * the whole process and builds the other kinds itself. When the surface reports the document
 * ended, a head and foot overlay is stamped on each page. After printing an order sheet, its
 * printed lines are recorded through an OrdersAssistant in one transaction.
 */
#include "printing/FrmPrintPre.h"

#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/AppError.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "printing/frmPrintPage.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Values of G_form that choose how the document is built and overlaid.
const QString KindOrderSheet = QStringLiteral("OrderPrintNew");
const QString KindSurgerySheet = QStringLiteral("OrderSSPrint");
const QString KindFeeList = QStringLiteral("住院病人费用明细");
const QString Source = QStringLiteral("FrmPrintPre");

// A function-local static, so one set-up is shared by every preview. It stays empty until
// installDocumentSetUp runs, and SetUpDocument throws for an order or surgery sheet while it is
// empty.
FrmPrintPre::DocumentSetUp& documentSetUp()
{
    static FrmPrintPre::DocumentSetUp setUp;
    return setUp;
}

// Whether a file the nurse named may be written: one that exists is
// replaced only when she says so.
bool mayWrite(const QString& path, const QString& title)
{
    // True at once when the file does not exist. Otherwise the nurse is asked, with No as the
    // default button.
    return !QFileInfo::exists(path)
           || MsgBox(QStringLiteral("%1 已存在。\n要替换它吗？").arg(path), vbYesNo + vbExclamation + vbDefaultButton2,
                     title)
                  == vbYes;
}

QString notWritten(const QString& path, const QString& why)
{
    // With an empty reason the text ends at the path; otherwise the reason follows a full-width
    // colon.
    return QStringLiteral("不能写入文件 ") + path + (why.isEmpty() ? QString() : QStringLiteral("：") + why);
}

// A whole number the way the record takes the sheet's cells: the number at
// the start of the text, halves to even; past 16 bits fails with overflow.
qint16 leadingInteger(const QVariant& value)
{
    // A null or invalid cell is read as empty text rather than passed to CStr.
    const QString text = value.isNull() || !value.isValid() ? QString() : CStr(value);
    return CInt(Val(text));
}

}  // namespace

FrmPrintPre::FrmPrintPre(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印预览"));
    // 639 by 478 pixels, the size restored from maximised.
    resize(9585 / 15, 6810 / 15 + 24);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // A page is read at the largest size the screen gives, and the window's
    // own size is too narrow for the whole toolbar; however a caller shows
    // it, it opens maximised. The size above is the one it restores to.
    setWindowState(windowState() | Qt::WindowMaximized);

    menuBar = new QMenuBar(this);
    mnuSetUp = menuBar->addMenu(QStringLiteral("设置(&S)"));
    mnuPaperSetup = mnuSetUp->addAction(QStringLiteral("纸张设置"));
    mnuPrintSetup = mnuSetUp->addAction(QStringLiteral("打印设置"));
    mnuPrint = mnuSetUp->addAction(QStringLiteral("打印(&P)"));
    mnuPrintPage = mnuSetUp->addAction(QStringLiteral("打印页数设置"));
    mnuExportPdf = mnuSetUp->addAction(QStringLiteral("导出PDF"));
    mnuSetBar0 = mnuSetUp->addSeparator();
    mnuQuit = mnuSetUp->addAction(QStringLiteral("退出(&X)"));
    mnuPreview = menuBar->addMenu(QStringLiteral("预览(&P)"));
    mnuPrecious = mnuPreview->addAction(QStringLiteral("前一页(&P)"));
    mnuNext = mnuPreview->addAction(QStringLiteral("后一页(&N)"));
    mnuFirst = mnuPreview->addAction(QStringLiteral("第一页(&F)"));
    mnuLast = mnuPreview->addAction(QStringLiteral("最后一页(&L)"));

    connect(mnuPaperSetup, &QAction::triggered, this, [this] { mnuPaperSetup_Click(); });
    connect(mnuPrintSetup, &QAction::triggered, this, [this] { mnuPrintSetup_Click(); });
    connect(mnuPrint, &QAction::triggered, this, [this] { mnuPrint_Click(); });
    connect(mnuPrintPage, &QAction::triggered, this, [this] { mnuPrintPage_Click(); });
    connect(mnuExportPdf, &QAction::triggered, this, [this] { mnuExportPdf_Click(); });
    connect(mnuQuit, &QAction::triggered, this, [this] { mnuQuit_Click(); });
    connect(mnuPrecious, &QAction::triggered, this, [this] { mnuPrecious_Click(); });
    connect(mnuNext, &QAction::triggered, this, [this] { mnuNext_Click(); });
    connect(mnuFirst, &QAction::triggered, this, [this] { mnuFirst_Click(); });
    connect(mnuLast, &QAction::triggered, this, [this] { mnuLast_Click(); });
    connect(mnuPreview, &QMenu::aboutToShow, this, [this] { mnuPreview_Click(); });

    tbToolsBar = new QToolBar(this);
    tbToolsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* s = style();
    auto add = [this](const QString& key, const QIcon& icon, const QString& text, const QString& tip) {
        QAction* a = tbToolsBar->addAction(icon, text);
        a->setToolTip(tip.isEmpty() ? text : tip);
        buttons_.push_back(ToolButton{key, a});
        // Separators and keyless entries get no click handler.
        if (!key.isEmpty())
            connect(a, &QAction::triggered, this, [this, key] { tbToolsBar_ButtonClick(key); });
        return a;
    };
    add(QStringLiteral("Print"), s->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("打印"), {});
    // Separators are kept in buttons_ too, so Buttons(n) counts by position: 1 print, 2 separator,
    // 3 previous, 4 next, 5 first, 6 last, 7 zoom, 8 percent, 9 exit, 10 PDF. setPair, SetZoomMode
    // and vsPrint_EndDoc rely on these positions.
    buttons_.push_back(ToolButton{QString(), tbToolsBar->addSeparator()});
    add(QStringLiteral("Preciouse"), s->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("前一页"), {});
    add(QStringLiteral("Next"), s->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("后一页"), {});
    add(QStringLiteral("First"), s->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("第一页"), {});
    add(QStringLiteral("Last"), s->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("最后一页"), {});
    QAction* zoom = add(QStringLiteral("Zoom"), s->standardIcon(QStyle::SP_FileDialogDetailedView), QString(),
                        QStringLiteral("显示方式"));
    QAction* percent = add(QStringLiteral("Percent"), s->standardIcon(QStyle::SP_FileDialogContentsView),
                           QString(), QStringLiteral("显示比例"));
    add(QStringLiteral("Exit"), s->standardIcon(QStyle::SP_DialogCloseButton), QString(), QStringLiteral("退出"));
    // Not one of the printing control's own buttons: writing the document to
    // a PDF file stands in for printing it on a PDF printer.
    add(QStringLiteral("Pdf"), s->standardIcon(QStyle::SP_DriveFDIcon), QStringLiteral("导出PDF"), {});

    zoomMenu = new QMenu(this);
    const QStringList modes{QStringLiteral("显示比例"), QStringLiteral("多页显示"), QStringLiteral("双页显示"),
                            QStringLiteral("单页显示"), QStringLiteral("连页显示"), QStringLiteral("全屏显示")};
    // Handlers get a 1-based position, so "显示比例" arrives as 1 and becomes zoom mode 0.
    for (int i = 0; i < modes.size(); ++i) {
        QAction* entry = zoomMenu->addAction(modes[i]);
        connect(entry, &QAction::triggered, this,
                [this, i] { tbToolsBar_ButtonMenuClick(QStringLiteral("Zoom"), i + 1); });
    }
    percentMenu = new QMenu(this);
    const QStringList percents{QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                               QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%"),
                               QStringLiteral("400%")};
    for (int i = 0; i < percents.size(); ++i) {
        QAction* entry = percentMenu->addAction(percents[i]);
        connect(entry, &QAction::triggered, this,
                [this, i] { tbToolsBar_ButtonMenuClick(QStringLiteral("Percent"), i + 1); });
    }
    zoom->setMenu(zoomMenu);
    percent->setMenu(percentMenu);
    // With this popup mode, the arrow opens the menu while the button face fires its own key
    // through tbToolsBar_ButtonClick.
    for (QAction* a : {zoom, percent}) {
        if (auto* b = qobject_cast<QToolButton*>(tbToolsBar->widgetForAction(a)))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    }

    // Owned by the dialog as its Qt parent.
    surface_ = new PrintSurface(this);
    surface_->setObjectName(QStringLiteral("vsPrint"));
    // The control's base font: a caller that draws without naming a font
    // draws in it.
    surface_->setFontName(QStringLiteral("Courier New"));
    // The progress box the preview's printer control shows while printing.
    surface_->setPrintProgressTexts(QStringLiteral("打印..."), QStringLiteral("放弃"),
                                    QStringLiteral("正在打印第 %d 页"), QStringLiteral("on the %s on %s"));
    // Ending a document triggers the button states and the page overlay in vsPrint_EndDoc.
    connect(surface_, &PrintSurface::documentEnded, this, [this] { vsPrint_EndDoc(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(tbToolsBar);
    layout->addWidget(surface_, 1);
}

FrmPrintPre::~FrmPrintPre() = default;

// Replaces the set-up used by every later SetUpDocument call, in any preview.
void FrmPrintPre::installDocumentSetUp(DocumentSetUp setUp)
{
    documentSetUp() = std::move(setUp);
}

// Runs Form_Load first, once, so a caller never draws onto a surface whose set-up has not run yet.
PrintSurface& FrmPrintPre::vsPrint()
{
    ensureLoaded();
    return *surface_;
}

// Positions are 1-based. An out-of-range position gives null, which setPair and the other callers
// skip.
QAction* FrmPrintPre::Buttons(int position) const
{
    if (position < 1 || size_t(position) > buttons_.size())
        return nullptr;
    return buttons_[size_t(position - 1)].action;
}

QAction* FrmPrintPre::button(const QString& key) const
{
    // An empty key never matches, so separators cannot be found by key.
    for (const ToolButton& b : buttons_) {
        if (!key.isEmpty() && b.key == key)
            return b.action;
    }
    return nullptr;
}

QString FrmPrintPre::buttonKey(int position) const
{
    if (position < 1 || size_t(position) > buttons_.size())
        return QString();
    return buttons_[size_t(position - 1)].key;
}

void FrmPrintPre::showEvent(QShowEvent* event)
{
    ensureLoaded();
    QDialog::showEvent(event);
}

void FrmPrintPre::keyPressEvent(QKeyEvent* event)
{
    // The preview leaves by its quit question or its close box only; Esc
    // would drop the document without asking.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The flag is set before Form_Load, so a set-up that calls vsPrint() while loading gets the
// surface without running Form_Load again.
void FrmPrintPre::ensureLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    Form_Load();
}

// Errors are shown in a box rather than thrown to whoever triggered the load.
void FrmPrintPre::Form_Load()
{
    try {
        PageLines = gSysParam.PrintLines;
        // The preview opens on page 1.
        setPair(mnuPrecious, 3, false);
        setPair(mnuFirst, 5, false);
        SetUpDocument();
    } catch (...) {
        ShowError(currentError());
    }
}

void FrmPrintPre::SetUpDocument()
{
    if (G_form == KindOrderSheet || G_form == KindSurgerySheet) {
        if (!documentSetUp())
            throw AppError(ErrNo::InvalidProcedureCall, Source,
                           QStringLiteral("SetUpDocument 未安装医嘱单排版，不能生成 ") + G_form);
        // The order-sheet set-up starts from position 0,0 each time it rebuilds.
        P_ls_X = 0;
        P_ls_y = 0;
        documentSetUp()(*this);
    } else {
        buildOwnDocument();
    }
    unsetCursor();
}

// A null menu item or a missing button is skipped, so either half may be absent.
void FrmPrintPre::setPair(QAction* menuItem, int buttonPosition, bool enabled)
{
    if (menuItem)
        menuItem->setEnabled(enabled);
    if (QAction* b = Buttons(buttonPosition))
        b->setEnabled(enabled);
}

// ---- navigation ------------------------------------------------------------

void FrmPrintPre::mnuFirst_Click()
{
    // Next and last are enabled even on a one-page document. mnuPreview_Click disables them again
    // when the menu opens.
    skipOnError([&] {
        surface_->setPreviewPage(1);
        setPair(mnuPrecious, 3, false);
        setPair(mnuFirst, 5, false);
        setPair(mnuNext, 4, true);
        setPair(mnuLast, 6, true);
    });
}

void FrmPrintPre::mnuLast_Click()
{
    skipOnError([&] {
        surface_->setPreviewPage(surface_->PageCount());
        setPair(mnuPrecious, 3, true);
        setPair(mnuFirst, 5, true);
        setPair(mnuNext, 4, false);
        setPair(mnuLast, 6, false);
    });
}

void FrmPrintPre::mnuNext_Click()
{
    skipOnError([&] {
        // Already on the last page: nothing changes.
        if (surface_->PreviewPage() >= surface_->PageCount())
            return;
        surface_->setPreviewPage(surface_->PreviewPage() + 1);
        // With 3 pages, going from page 2 to page 3 disables next and last, and previous and first
        // are enabled.
        if (surface_->PreviewPage() == surface_->PageCount()) {
            setPair(mnuNext, 4, false);
            setPair(mnuLast, 6, false);
        }
        setPair(mnuPrecious, 3, true);
        setPair(mnuFirst, 5, true);
    });
}

void FrmPrintPre::mnuPrecious_Click()
{
    skipOnError([&] {
        // On page 1, or before any page, nothing changes.
        if (surface_->PreviewPage() < 2)
            return;
        surface_->setPreviewPage(surface_->PreviewPage() - 1);
        if (surface_->PreviewPage() == 1) {
            setPair(mnuPrecious, 3, false);
            setPair(mnuFirst, 5, false);
        }
        setPair(mnuNext, 4, true);
        setPair(mnuLast, 6, true);
    });
}

void FrmPrintPre::mnuPreview_Click()
{
    skipOnError([&] {
        // Only a one-page document changes the states here; with more pages they stay as
        // navigation left them.
        if (surface_->PageCount() != 1)
            return;
        setPair(mnuPrecious, 3, false);
        setPair(mnuNext, 4, false);
        setPair(mnuFirst, 5, false);
        setPair(mnuLast, 6, false);
    });
}

// ---- toolbar and zoom ------------------------------------------------------

void FrmPrintPre::tbToolsBar_ButtonClick(const QString& key)
{
    // Keys with no branch, such as Percent, do nothing. The Zoom face opens the printer set-up,
    // not a zoom.
    skipOnError([&] {
        if (key == QLatin1String("Print"))
            mnuPrint_Click();
        else if (key == QLatin1String("Next"))
            mnuNext_Click();
        else if (key == QLatin1String("Preciouse"))
            mnuPrecious_Click();
        else if (key == QLatin1String("First"))
            mnuFirst_Click();
        else if (key == QLatin1String("Last"))
            mnuLast_Click();
        else if (key == QLatin1String("Zoom"))
            UiServices::instance().printerSetup(surface_->printer(), QStringLiteral("打印设置"));
        else if (key == QLatin1String("Exit"))
            mnuQuit_Click();
        else if (key == QLatin1String("Pdf"))
            mnuExportPdf_Click();
    });
}

void FrmPrintPre::tbToolsBar_ButtonMenuClick(const QString& buttonKey, int position)
{
    skipOnError([&] {
        if (buttonKey == QLatin1String("Zoom")) {
            // Menu position 1 is mode 0, which only re-enables the percent button.
            SetZoomMode(position - 1);
        } else if (buttonKey == QLatin1String("Percent")) {
            const QList<QAction*> entries = percentMenu->actions();
            // The entry's text, such as "150%", goes to SetZoomPercent, which reads its number
            // with Val.
            if (position >= 1 && position <= entries.size())
                SetZoomPercent(entries[position - 1]->text());
        }
    });
}

void FrmPrintPre::SetZoomMode(int mode)
{
    skipOnError([&] {
        // Position 8 is the percent button, which is usable only in mode 0.
        QAction* percent = Buttons(8);
        if (mode == 0) {
            // The view stays as it is until a percentage is chosen.
            if (percent)
                percent->setEnabled(true);
            return;
        }
        if (percent)
            percent->setEnabled(false);
        surface_->setZoomMode(mode);
    });
}

void FrmPrintPre::SetZoomPercent(const QString& text)
{
    skipOnError([&] { surface_->setZoom(Val(text)); });
}

// ---- set-up and quit -------------------------------------------------------

void FrmPrintPre::mnuPaperSetup_Click()
{
    // The document is rebuilt below even when the dialog is cancelled, and SetUpDocument runs
    // outside this guard so its errors are shown.
    skipOnError([&] {
        QPrinter& printer = surface_->printer();
        if (UiServices::instance().printerSetup(printer, QStringLiteral("纸张设置"))) {
            // What the dialog chose is the paper of the following output; a
            // rebuilt order sheet sets its own paper again.
            const QPageLayout layout = printer.pageLayout();
            surface_->setOrientation(layout.orientation() == QPageLayout::Landscape ? orLandscape : orPortrait);
        }
    });
    try {
        SetUpDocument();
    } catch (...) {
        ShowError(currentError());
    }
}

void FrmPrintPre::mnuPrintSetup_Click()
{
    skipOnError([&] {
        UiServices::instance().printerSetup(surface_->printer(), QStringLiteral("打印设置"));
        // Redraws the preview for whatever the printer dialog changed.
        surface_->Refresh();
    });
}

void FrmPrintPre::mnuQuit_Click()
{
    skipOnError([&] {
        // Closes the dialog only after Yes; No leaves the preview open.
        if (MsgBox(QStringLiteral("是否退出打印预览?"), vbYesNo + vbQuestion, QStringLiteral("打印预览")) == vbYes)
            done(QDialog::Accepted);
    });
}

void FrmPrintPre::mnuExportPdf_Click()
{
    guarded([&] {
        QString path = UiServices::instance().saveFileName(QStringLiteral("导出PDF"), documentsFolder(),
                                                           QStringLiteral("PDF 文件 (*.pdf)"));
        if (path.isEmpty())
            return;
        // A name typed without its extension would give a file that nothing
        // opens as a PDF.
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
            path += QStringLiteral(".pdf");
            // The file dialog asked about replacing the name as typed, not
            // this one.
            if (!mayWrite(path, QStringLiteral("导出PDF")))
                return;
        }
        // Checked only after a name is chosen, so an empty document still shows the file dialog.
        if (surface_->PageCount() < 1) {
            MsgBox(QStringLiteral("文档没有页，未导出。"), vbExclamation, QStringLiteral("导出PDF"));
            return;
        }
        QString why;
        // A failed write is raised as an error naming the file and the surface's reason.
        if (!surface_->exportPdf(path, &why))
            throw AppError(ErrNo::InvalidProcedureCall, Source, notWritten(path, why));
        MsgBox(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)), vbInformation,
               QStringLiteral("导出PDF"));
    });
}

// ---- printing --------------------------------------------------------------

int FrmPrintPre::firstRowToPrint() const
{
    // With P_ls_cxbz at 0 every row counts. Otherwise rows start at index P_ls_PageMaxline - 1,
    // never below 0: a value of 12 starts at index 11.
    return P_ls_cxbz == 0 ? 0 : std::max(0, P_ls_PageMaxline - 1);
}

bool FrmPrintPre::printRange(int fromPage, int toPage)
{
    const int count = surface_->PageCount();
    // (0,0) means the whole document. Any other pair must satisfy 1 ≤ from ≤ to ≤ count: with 5
    // pages, (2,6) and (3,2) are refused.
    const bool whole = fromPage == 0 && toPage == 0;
    if (count < 1) {
        MsgBox(QStringLiteral("文档没有页，未打印。"), vbExclamation, QStringLiteral("打印"));
        return false;
    }
    if (!whole && (fromPage < 1 || toPage < fromPage || toPage > count)) {
        MsgBox(QStringLiteral("打印范围第%1页至第%2页不在文档内(共%3页)，未打印。")
                   .arg(fromPage)
                   .arg(toPage)
                   .arg(count),
               vbExclamation, QStringLiteral("打印"));
        return false;
    }
    // Without a print queue Qt writes PDF, into the file chosen in the
    // printer set-up (打印到文件); with no file chosen either, the
    // workstation has no printer.
    QPrinter& out = surface_->printer();
    const bool toFile = out.outputFormat() == QPrinter::PdfFormat;
    const QString file = toFile ? out.outputFileName() : QString();
    if (toFile && Trim(file).isEmpty()) {
        MsgBox(QStringLiteral("没有可用的打印机，未打印。\n请在系统的打印机设置中安装打印机，"
                              "或在本窗口的 设置 → 打印设置 中选择打印机或“打印到文件”。"),
               vbExclamation, QStringLiteral("打印"));
        return false;
    }
    // The file is replaced only after the nurse agrees, as in the PDF export.
    if (toFile && !mayWrite(file, QStringLiteral("打印")))
        return false;
    QString why;
    // A failed print is raised as an error; the text names the file when printing to one, and the
    // printer otherwise.
    if (!surface_->PrintDoc(fromPage, toPage, &why))
        throw AppError(ErrNo::InvalidProcedureCall, Source,
                       toFile ? notWritten(file, why) : QStringLiteral("打印机不能打印该文档"));
    if (toFile)
        MsgBox(QStringLiteral("已打印到文件 %1").arg(QDir::toNativeSeparators(file)), vbInformation,
               QStringLiteral("打印"));
    return true;
}

void FrmPrintPre::mnuPrint_Click()
{
    guarded([&] {
        // Created before anything prints, so a missing component stops printing before any paper
        // is used.
        std::unique_ptr<OrdersAssistant> assistant =
            CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(ErrNo::NotCreatable, Source,
                           QStringLiteral("mnuPrint_Click 不能创建对象 Quillan.OrdersAssistant"));
        if (!printRange(0, 0))
            return;
        // Only the order sheet is recorded; surgery sheets and the other kinds print without a
        // record.
        if (G_form != KindOrderSheet)
            return;
        if (MsgBox(QStringLiteral("打印内容是否正确?"), vbYesNo + vbQuestion, QStringLiteral("提示！")) != vbYes)
            return;

        // The old record is cleared and the sheet's lines added in one
        // transaction: a failure on any line leaves the earlier record whole.
        try {
            assistant->BeginPrintRecord();
            qint16 visit = p_ls_visitid;
            // One id for clearing and adding, or the old lines of an id
            // handed over with blanks would stay beside the new ones.
            const QString patientId = Trim(P_ls_brId);
            // Any non-zero P_Ls_clbz is passed as 1.
            assistant->orderprintdel(patientId, visit, P_Ls_clbz == 0 ? 0 : 1);
            // When P_ls_cxbz is 0 and P_ls_qbzdbz is 1, the old record is cleared and no lines are
            // added.
            if (!(P_ls_cxbz == 0 && P_ls_qbzdbz == 1)) {
                // G_content is indexed (column, row) from 0. r counts rows from 1 and is recorded
                // as the line number.
                const int rows = G_content.ubound(2);
                const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
                for (int r = 1; r <= rows; ++r) {
                    // Guards the qint16(r) below: a row past 32767 raises overflow instead of
                    // wrapping.
                    if (r > std::numeric_limits<qint16>::max())
                        throw AppError(ErrNo::Overflow, Source, QStringLiteral("溢出"));
                    const QVariant text = G_content(4, r - 1);
                    const QString printed = Trim(text.isNull() || !text.isValid() ? QString() : CStr(text));
                    // Only the lines that went onto the paper are recorded:
                    // the next continuation starts after the highest of them.
                    if (printed.isEmpty() || r - 1 < firstRowToPrint())
                        continue;
                    // Columns 0 and 1 go in as whole numbers and column 4 as the order text. With
                    // firstRowToPrint at 11, rows with r up to 11 are skipped.
                    assistant->OrderPrintAdd(patientId, p_ls_visitid, leadingInteger(G_content(0, r - 1)),
                                             leadingInteger(G_content(1, r - 1)), printed, today,
                                             QString::number(P_Ls_clbz), 0.0f, QStringLiteral("0"),
                                             QStringLiteral("0"), QStringLiteral("0"), qint16(r));
                }
            }
            assistant->CommitPrintRecord();
        } catch (...) {
            // Raised again with the same number and source, with a note added to the description.
            AppError e = currentError();
            throw AppError(e.Number, e.Source,
                           e.Description + QStringLiteral("\n打印记录未更新，原有记录保持不变。"));
        }
    });
}

void FrmPrintPre::mnuPrintPage_Click()
{
    // The dialog is released in both paths, before any error box is shown.
    std::unique_ptr<frmPrintPage> dialog;
    try {
        dialog = std::make_unique<frmPrintPage>(this);
        dialog->AllPages = surface_->PageCount();
        dialog->exec();
        // A false result from printRange is ignored here, because printRange has already told the
        // nurse why.
        if (dialog->OK)
            printRange(dialog->StartPage, dialog->EndPage);
        dialog.reset();
    } catch (...) {
        dialog.reset();
        const AppError e = currentError();
        MsgBox(e.Description, vbOKOnly, errorBoxTitle(e));
    }
}

// ---- page overlay ----------------------------------------------------------

void FrmPrintPre::vsPrint_EndDoc()
{
    // Disables only the next and last buttons; the menu items are handled when the preview menu
    // opens.
    skipOnError([&] {
        if (surface_->PageCount() == 1) {
            if (QAction* b = Buttons(4))
                b->setEnabled(false);
            if (QAction* b = Buttons(6))
                b->setEnabled(false);
        }
    });
    // Order and surgery sheets draw their own page text; NoFooterPrint turns the overlay off for
    // the rest.
    if (G_form == KindOrderSheet || G_form == KindSurgerySheet)
        return;
    if (NoFooterPrint)
        return;
    if (G_form == KindFeeList)
        feeListOverlay();
    else
        standardOverlay();
}

void FrmPrintPre::standardOverlay()
{
    PrintSurface& p = *surface_;
    int x = 0, footY = 0, headY = 0;
    skipOnError([&] {
        x = p.MarginLeft();
        // The foot sits 300 units below the bottom margin and the head 420 units above the top
        // margin, in the surface's own units.
        footY = p.PageHeight() - p.MarginBottom() + 300;
        headY = p.MarginTop() - 420;
    });
    skipOnError([&] {
        p.setFontName(QStringLiteral("宋体"));
        p.setFontSize(10);
        p.setFontBold(false);
    });
    const int n = p.PageCount();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (int page = 1; page <= n; ++page) {
        // A page that cannot take an overlay is skipped and the loop goes on.
        if (!p.StartOverlay(page))
            continue;
        // Each step has its own guard, so one failing draw leaves the rest of that page's overlay
        // in place.
        skipOnError([&] {
            if (!PageHead.isEmpty()) {
                p.setCurrentY(headY);
                p.setTextAlign(7);
                p.Text(PageHead);
            }
        });
        skipOnError([&] {
            p.setCurrentX(x);
            p.setCurrentY(footY);
        });
        // Page 2 of 5 reads "第2页 (共5页)".
        const QString pageText = QStringLiteral("第%1页 (共%2页)").arg(page).arg(n);
        skipOnError([&] {
            // With a caller's footer text, it goes first on one line with the page text. Otherwise
            // the page text and the user and date are written one after the other with different
            // alignments.
            if (!pageBottom.isEmpty()) {
                p.setTextAlign(7);
                p.Text(pageBottom + Space(5) + pageText);
            } else {
                p.setTextAlign(3);
                p.Text(pageText);
                p.setTextAlign(7);
                p.Text(QStringLiteral("打印:") + gUser.UserName + Space(5) + QStringLiteral("打印日期:") + today);
            }
        });
        skipOnError([&] { p.EndOverlay(); });
    }
}

void FrmPrintPre::feeListOverlay()
{
    PrintSurface& p = *surface_;
    int x = 0, footY = 0;
    skipOnError([&] {
        x = p.MarginLeft();
        footY = p.PageHeight() - p.MarginBottom() + 300;
    });
    skipOnError([&] {
        p.setFontName(QStringLiteral("宋体"));
        p.setFontSize(10);
        p.setFontBold(false);
    });
    // No array, no overlay; columns past the last page are left alone.
    if (!LsPageArr.isAllocated())
        return;
    int last = 0;
    // Rows of LsPageArr: 1 holds the page number shown, 2 the total pages and 3 the page amount.
    // Each column is one page, up to its upper bound in dimension 2.
    skipOnError([&] { last = LsPageArr.ubound(2); });
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (int page = 1; page <= last; ++page) {
        if (!p.StartOverlay(page))
            continue;
        skipOnError([&] {
            p.setCurrentX(x);
            p.setCurrentY(footY);
            p.setTextAlign(3);
        });
        skipOnError([&] {
            // The amount is formatted with thousands separators and two decimals: 1234.5 gives
            // "1,234.50".
            p.Text(QStringLiteral("本页合计金额：") + Format(LsPageArr(3, page), QStringLiteral("#,##0.00")));
        });
        skipOnError([&] {
            p.Text(QStringLiteral("      第") + CStr(LsPageArr(1, page)) + QStringLiteral("页 (共 ") +
                   CStr(LsPageArr(2, page)) + QStringLiteral(" 页)"));
        });
        skipOnError([&] {
            p.setTextAlign(5);
            p.Text(QStringLiteral("打印:") + gUser.UserName + Space(10) + QStringLiteral("打印日期:") + today);
        });
        skipOnError([&] { p.EndOverlay(); });
    }
}
