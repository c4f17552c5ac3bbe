/*
 * Checks the print preview window: its menus and toolbar, page navigation and which navigation
 * entries are enabled, and zoom. It also covers quitting, PDF export, printing through the
 * page-range dialog, and the overlay drawn on each page at EndDoc. The overlay holds the head,
 * page numbers, footer and fee-list totals, and it depends on the document kind in G_form. The
 * fixture points the program folder at a temporary directory, resets the server hooks and clears
 * gUser, so tests share no state. UiRecorder answers message boxes and file and printer dialogs
 * from queued answers. drawPages fills documents. Printing goes to the PDF file set by printToPdf
 * and is read back with poppler tools.
 */
#include "PrintTestSupport.h"

#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "printing/frmPrintPage.h"
#include "servers/CreateObject.h"
#include "support/MessageBoxes.h"
#include "support/ShownModally.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QWindow>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <sys/stat.h>

namespace {

using PrintTest::drawPages;

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Servers are registered before the hooks are reset, so hooks set by one test do not carry
        // into the next.
        ensureServersRegistered();
        ServerTestHooks::reset();
        ASSERT_TRUE(dir.isValid());
        setProgramFolderForTests(dir.path());
        // Every test starts with an empty user, so the printed-by footer holds only what a test
        // sets.
        gUser = UserInfo{};
    }
    void TearDown() override
    {
        // The program folder and user go back to their defaults so later tests do not see this
        // test's temporary directory.
        setProgramFolderForTests(QString());
        gUser = UserInfo{};
    }

    // Enabled states of the pairs previous, next, first, last: menu item and
    // button each.
    static std::vector<bool> pairStates(const FrmPrintPre& w)
    {
        // Toolbar buttons are counted from 1 by position, and 3 to 6 are previous, next, first and
        // last. Each menu item is followed by its button so a pair can be compared side by side.
        return {w.mnuPrecious->isEnabled(), w.Buttons(3)->isEnabled(), w.mnuNext->isEnabled(),
                w.Buttons(4)->isEnabled(), w.mnuFirst->isEnabled(), w.Buttons(5)->isEnabled(),
                w.mnuLast->isEnabled(), w.Buttons(6)->isEnabled()};
    }

    QTemporaryDir dir;
    UiRecorder ui;
};

TEST_F(PreviewTest, WindowHasItsCaptionMenusAndButtonsInOrder)
{
    FrmPrintPre w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("打印预览"));
    QStringList setUp;
    for (QAction* a : w.mnuSetUp->actions())
        setUp << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(setUp, (QStringList{"纸张设置", "打印设置", "打印(&P)", "打印页数设置", "导出PDF", "-", "退出(&X)"}));
    QStringList preview;
    for (QAction* a : w.mnuPreview->actions())
        preview << a->text();
    EXPECT_EQ(preview, (QStringList{"前一页(&P)", "后一页(&N)", "第一页(&F)", "最后一页(&L)"}));
    // The empty key is the separator at position 2. buttonKey is numbered from 1, hence i + 1.
    const QStringList keys{"Print", "", "Preciouse", "Next", "First", "Last", "Zoom", "Percent", "Exit"};
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(w.buttonKey(i + 1), keys[i]) << i + 1;
    EXPECT_TRUE(w.Buttons(2)->isSeparator());
    QStringList zoom, percent;
    for (QAction* a : w.zoomMenu->actions())
        zoom << a->text();
    for (QAction* a : w.percentMenu->actions())
        percent << a->text();
    EXPECT_EQ(zoom, (QStringList{"显示比例", "多页显示", "双页显示", "单页显示", "连页显示", "全屏显示"}));
    EXPECT_EQ(percent, (QStringList{"25%", "50%", "75%", "100%", "150%", "200%", "400%"}));
}

// Each step runs one command on a four-page document and checks the page
// shown and the enabled pairs (previous, next, first, last).
TEST_F(PreviewTest, NavigationMovesThePageAndSwitchesThePairs)
{
    struct Step {
        const char* command;
        int page;
        bool prev, next, first, last;
    };
    // Moves past either end leave the page and the enabled states as they were. Page 1 disables
    // previous and first, and page 4 disables next and last.
    const Step steps[] = {
        {"load", 1, false, true, false, true},
        {"previous", 1, false, true, false, true},   // page 1: nothing at all
        {"next", 2, true, true, true, true},
        {"next", 3, true, true, true, true},
        {"next", 4, true, false, true, false},
        {"next", 4, true, false, true, false},        // last page: nothing at all
        {"first", 1, false, true, false, true},
        {"last", 4, true, false, true, false},
        {"previous", 3, true, true, true, true},
        {"previous", 2, true, true, true, true},
        {"previous", 1, false, true, false, true},
        {"button:Next", 2, true, true, true, true},
        {"button:Last", 4, true, false, true, false},
        {"button:Preciouse", 3, true, true, true, true},
        {"button:First", 1, false, true, false, true},
    };
    FrmPrintPre w;
    drawPages(w, 4);
    // Four pages are needed so that every step lands on a page that is neither first nor last at
    // least once.
    ASSERT_EQ(w.vsPrint().PageCount(), 4);
    for (const Step& s : steps) {
        const QString c = QString::fromUtf8(s.command);
        // Commands prefixed "button:" trigger the toolbar action whose key follows the
        // seven-character prefix. This checks the same moves through the buttons as through the
        // menu.
        if (c == QLatin1String("previous"))
            w.mnuPrecious->trigger();
        else if (c == QLatin1String("next"))
            w.mnuNext->trigger();
        else if (c == QLatin1String("first"))
            w.mnuFirst->trigger();
        else if (c == QLatin1String("last"))
            w.mnuLast->trigger();
        else if (c.startsWith(QLatin1String("button:")))
            w.button(c.mid(7))->trigger();
        EXPECT_EQ(w.vsPrint().PreviewPage(), s.page) << s.command;
        // Each state is listed twice because a menu item and its button must always agree.
        EXPECT_EQ(pairStates(w), (std::vector<bool>{s.prev, s.prev, s.next, s.next, s.first, s.first,
                                                    s.last, s.last}))
            << s.command << " to page " << s.page;
    }
}

TEST_F(PreviewTest, OnePageDocumentDisablesNextAndLastThenAllWhenTheMenuOpens)
{
    FrmPrintPre w;
    drawPages(w, 1);
    // The end of the document: buttons only.
    EXPECT_EQ(pairStates(w), (std::vector<bool>{false, false, true, false, false, false, true, false}));
    // Opening the preview menu on a one-page document turns every item and button off.
    w.mnuPreview_Click();
    EXPECT_EQ(pairStates(w), (std::vector<bool>(8, false)));
    // First switches next and last on again; next then does nothing.
    w.mnuFirst_Click();
    w.mnuNext_Click();
    EXPECT_EQ(w.vsPrint().PreviewPage(), 1);
    EXPECT_EQ(pairStates(w), (std::vector<bool>{false, false, true, true, false, false, true, true}));
}

TEST_F(PreviewTest, OpeningThePreviewMenuOnSeveralPagesChangesNothing)
{
    FrmPrintPre w;
    drawPages(w, 3);
    // With three pages, opening the menu changes nothing.
    const auto before = pairStates(w);
    w.mnuPreview_Click();
    EXPECT_EQ(pairStates(w), before);
}

TEST_F(PreviewTest, ZoomEntriesSetModeAndPercent)
{
    FrmPrintPre w;
    drawPages(w, 2);
    // Position 8 is the Percent drop-down, whose enabled state follows the view mode.
    QAction* percent = w.Buttons(8);

    // Entry 5 of the percent list 25% … 400% is 150%, and choosing it switches to percentage mode.
    w.tbToolsBar_ButtonMenuClick(QStringLiteral("Percent"), 5);   // 150%
    EXPECT_DOUBLE_EQ(w.vsPrint().Zoom(), 150.0);
    EXPECT_EQ(w.vsPrint().ZoomMode(), zmPercentage);

    struct Case {
        int entry;     // position in the view-mode drop-down
        int mode;      // ZoomMode afterwards
        bool percentEnabled;
    };
    // Entries count from 1 in the view-mode drop-down. Only entry 1 enables Percent again, and it
    // keeps the mode already set, here two pages.
    const Case cases[] = {
        {3, zmTwoPages, false}, {1, zmTwoPages, true},   // 显示比例 keeps the two-page view
        {2, zmThumbnail, false}, {4, zmWholePage, false}, {5, zmPageWidth, false}, {6, zmStretch, false},
    };
    for (const Case& c : cases) {
        w.zoomMenu->actions().at(c.entry - 1)->trigger();
        EXPECT_EQ(w.vsPrint().ZoomMode(), c.mode) << c.entry;
        EXPECT_EQ(percent->isEnabled(), c.percentEnabled) << c.entry;
    }
    // Index 6 is the seventh entry, 400%.
    w.percentMenu->actions().at(6)->trigger();   // 400%
    EXPECT_DOUBLE_EQ(w.vsPrint().Zoom(), 400.0);
    EXPECT_EQ(w.vsPrint().ZoomMode(), zmPercentage);
}

TEST_F(PreviewTest, ZoomButtonItselfOpensThePrinterDialog)
{
    FrmPrintPre w;
    drawPages(w, 1);
    // The Zoom button itself, not its drop-down, opens the printer set-up.
    w.button(QStringLiteral("Zoom"))->trigger();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::PrinterSetup);
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("打印设置"));
}

TEST_F(PreviewTest, QuitAsksAndNoKeepsTheWindowOnItsPage)
{
    FrmPrintPre w;
    drawPages(w, 3);
    w.show();
    // On three pages, the last page is 3. A No answer must leave the window there.
    w.mnuLast_Click();
    ui.queueAnswer(vbNo);
    w.button(QStringLiteral("Exit"))->trigger();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("是否退出打印预览?"));
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("打印预览"));
    EXPECT_EQ(ui.shown[0].buttons, vbYesNo);
    EXPECT_EQ(ui.shown[0].icon, vbQuestion);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.vsPrint().PreviewPage(), 3);

    // Esc is no way out: the document stays, and nothing is asked.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui.shown.size(), 1u);

    // Yes to the same question, asked through the menu, closes the window.
    ui.queueAnswer(vbYes);
    w.mnuQuit->trigger();
    EXPECT_FALSE(w.isVisible());

    // The close box closes without asking.
    ui.clear();
    // Shown again so the close box can be tried.
    w.show();
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(ui.shown.empty());
}

// Callers show the preview modally; shown either way it fills the screen and
// no toolbar button is pushed into the toolbar's overflow menu.
TEST_F(PreviewTest, OpensMaximisedWithTheWholeToolbarShown)
{
    // Checked both ways, modal exec and plain show.
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "exec" : "show");
        FrmPrintPre w;
        drawPages(w, 2);
        Qt::WindowStates state;
        QStringList hidden;
        // Records the window state and the tooltips of non-separator actions whose widget is
        // missing or hidden, which is how an action pushed into the overflow menu shows.
        auto look = [&] {
            state = w.windowState();
            // The window system's new size reaches the widgets as an event;
            // where it never comes, the checks below tell what is missing.
            static_cast<void>(
                QTest::qWaitFor([&] { return w.size() == w.windowHandle()->geometry().size(); }, 5000));
            QApplication::processEvents();
            for (QAction* a : w.tbToolsBar->actions()) {
                QWidget* b = w.tbToolsBar->widgetForAction(a);
                if (!a->isSeparator() && (!b || !b->isVisible()))
                    hidden << a->toolTip();
            }
        };
        if (modal) {
            // look runs while the window is shown by exec.
            ShownModally<FrmPrintPre> shown([&](FrmPrintPre*) { look(); });
            w.exec();
            EXPECT_TRUE(shown.shown);
        } else {
            w.show();
            look();
        }
        EXPECT_TRUE(state.testFlag(Qt::WindowMaximized));
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u',').toStdString();
    }
}

// The name typed in the file dialog, and the file written.
TEST_F(PreviewTest, PdfNameWithoutItsExtensionGetsIt)
{
    // A name ending in .pdf in any case is kept as typed. Any other name gets .pdf appended,
    // including "out.pdf.bak" and "outpdf".
    const std::pair<const char*, const char*> cases[] = {
        {"医嘱单", "医嘱单.pdf"},
        {"out.pdf", "out.pdf"},
        {"out.PDF", "out.PDF"},
        {"out.Pdf", "out.Pdf"},
        {"out.pdf.bak", "out.pdf.bak.pdf"},
        {"outpdf", "outpdf.pdf"},
    };
    FrmPrintPre w;
    drawPages(w, 1);
    for (const auto& [typed, written] : cases) {
        SCOPED_TRACE(typed);
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        ui.clear();
        // The queued path answers the save-file dialog.
        ui.queueFile(out.filePath(QString::fromUtf8(typed)));
        w.mnuExportPdf->trigger();
        // The nurse is told where the file is.
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("已导出到 ") + out.filePath(QString::fromUtf8(written))});
        EXPECT_EQ(ui.shown.back().icon, vbInformation);
        // Exactly one file is written, under the expected name, and it begins with the PDF
        // signature.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QString::fromUtf8(written)});
        QFile pdf(out.filePath(QString::fromUtf8(written)));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
    }
}

// The file dialog opens in the nurse's documents folder, where the order
// sheets' export goes too, not in the program's folder.
TEST_F(PreviewTest, PdfExportStartsInTheDocumentsFolder)
{
    FrmPrintPre w;
    drawPages(w, 1);
    ui.clear();
    w.mnuExportPdf->trigger();
    ASSERT_EQ(ui.shown.size(), 1u);
    // For a save-file dialog, the extra field holds the folder it opens in.
    EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::SaveFile);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    EXPECT_EQ(ui.shown[0].extra.toStdString(), documents.toStdString());
    EXPECT_TRUE(QFileInfo(documents).isDir());
}

// The file dialog asked about the name as typed; a file of the name with the
// extension is replaced only after a question of its own.
TEST_F(PreviewTest, PdfNameGivenItsExtensionAsksBeforeReplacingAFile)
{
    FrmPrintPre w;
    drawPages(w, 1);
    QTemporaryDir out;
    const QString existing = out.filePath(QStringLiteral("医嘱单.pdf"));
    // The existing file holds "kept" before each answer. The dialog was given the name without
    // .pdf, so only the preview's own question guards the file.
    for (const int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        {
            QFile f(existing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("kept");
        }
        ui.clear();
        ui.queueFile(out.filePath(QStringLiteral("医嘱单")));
        ui.queueAnswer(answer);
        w.mnuExportPdf->trigger();
        // With No, only the question is shown. With Yes, the question is followed by the
        // exported-to message.
        ASSERT_EQ(ui.texts().size(), answer == vbYes ? 2 : 1);
        EXPECT_TRUE(ui.texts()[0].contains(existing)) << ui.texts()[0].toStdString();
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(5), answer == vbYes ? QByteArray("%PDF-") : QByteArray("kept"));
    }
}

TEST_F(PreviewTest, CallerTextWithoutAFontIsInTheBaseFont)
{
    FrmPrintPre w;
    PrintSurface& p = w.vsPrint();
    p.StartDoc();
    p.Paragraph(QStringLiteral("未设字体"));
    p.setFontName(QStringLiteral("黑体"));
    p.Paragraph(QStringLiteral("黑体正文"));
    // NoFooterPrint leaves the page without an overlay, so it holds just the two paragraphs.
    w.NoFooterPrint = true;
    p.EndDoc();
    const std::vector<PrintOp>& ops = p.page(1).ops;
    ASSERT_EQ(ops.size(), 2u);
    // Text written before any font is set comes out in Courier New.
    EXPECT_EQ(ops[0].font.name, QStringLiteral("Courier New"));
    EXPECT_EQ(ops[1].font.name, QStringLiteral("黑体"));
}

TEST_F(PreviewTest, OrderSheetKindWithoutItsLayoutIsReportedAndTheWindowStillOpens)
{
    // Removing the installed layout leaves an order-sheet kind with nothing to build it. This is
    // reported in one critical box naming the kind.
    FrmPrintPre::installDocumentSetUp(nullptr);
    FrmPrintPre w;
    w.G_form = QStringLiteral("OrderPrintNew");
    w.show();
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(oneCriticalBox(ui));
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("OrderPrintNew")));
}

TEST_F(PreviewTest, LoadCopiesLinesPerPageAndRunsTheInstalledLayoutForOrderSheets)
{
    // PrintLines must already be in PageLines when the layout runs.
    gSysParam.PrintLines = 28;
    int built = 0;
    FrmPrintPre::installDocumentSetUp([&](FrmPrintPre& w) {
        ++built;
        EXPECT_EQ(w.PageLines, 28);
        drawPages(w, 2);
    });
    // Only the exact kinds "OrderPrintNew" and "OrderSSPrint" run the layout. A different case, a
    // trailing space or an empty kind does not.
    for (const char* kind : {"OrderPrintNew", "OrderSSPrint", "orderprintnew", "OrderPrintNew ", ""}) {
        built = 0;
        FrmPrintPre w;
        w.G_form = QString::fromUtf8(kind);
        w.show();
        const bool sheet = QString::fromUtf8(kind) == QLatin1String("OrderPrintNew") ||
                           QString::fromUtf8(kind) == QLatin1String("OrderSSPrint");
        EXPECT_EQ(built, sheet ? 1 : 0) << kind;
        // The paper set-up dialog rebuilds the sheet, whatever the user did.
        ui.queuePrinterSetup(false);
        w.mnuPaperSetup_Click();
        EXPECT_EQ(built, sheet ? 2 : 0) << kind;
    }
    // The layout is removed so that it does not reach later tests.
    FrmPrintPre::installDocumentSetUp(nullptr);
    EXPECT_TRUE(ui.texts().isEmpty());
}

// ---- page overlay -------------------------------------------------------

QStringList overlayTexts(const PrintPage& page)
{
    // Collects the overlay's text operations in the order they were drawn on the page.
    QStringList texts;
    for (const PrintOp& op : page.ops) {
        if (op.overlay && op.kind == PrintOp::Text)
            texts << op.text;
    }
    return texts;
}

const PrintOp* overlayOp(const PrintPage& page, const QString& text)
{
    // Returns the first overlay text with exactly this text, or null when there is none.
    for (const PrintOp& op : page.ops) {
        if (op.overlay && op.kind == PrintOp::Text && op.text == text)
            return &op;
    }
    return nullptr;
}

TEST_F(PreviewTest, StandardOverlayWritesHeadPageNumbersAndFoot)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        const char* name;
        QString head, bottom, user;
        bool noFooter;
        QString kind;
        std::vector<QStringList> perPage;   // overlay texts of pages 1..3
    };
    // With an empty user name, "打印:" is followed directly by the gap before the date.
    const QString printed = QStringLiteral("打印:") + QStringLiteral("     打印日期:") + today;
    // The head comes first, then the page number, then the footer. A caller's own foot text
    // replaces the user and date foot and is joined to the page number by five spaces. No footer,
    // or an order-sheet kind, leaves no overlay.
    const std::vector<Case> cases{
        {"head and user foot", QStringLiteral("科室工作量"), QString(), QString(), false, QString(),
         {{QStringLiteral("科室工作量"), QStringLiteral("第1页 (共3页)"), printed},
          {QStringLiteral("科室工作量"), QStringLiteral("第2页 (共3页)"), printed},
          {QStringLiteral("科室工作量"), QStringLiteral("第3页 (共3页)"), printed}}},
        {"own foot text", QString(), QStringLiteral("."), QString(), false, QString(),
         {{QStringLiteral(".     第1页 (共3页)")}, {QStringLiteral(".     第2页 (共3页)")},
          {QStringLiteral(".     第3页 (共3页)")}}},
        {"user name", QString(), QString(), QStringLiteral("王护士"), false, QStringLiteral("其他"),
         {{QStringLiteral("第1页 (共3页)"), QStringLiteral("打印:王护士     打印日期:") + today},
          {QStringLiteral("第2页 (共3页)"), QStringLiteral("打印:王护士     打印日期:") + today},
          {QStringLiteral("第3页 (共3页)"), QStringLiteral("打印:王护士     打印日期:") + today}}},
        {"no footer", QStringLiteral("科室工作量"), QString(), QString(), true, QString(), {{}, {}, {}}},
        {"order sheet kind", QStringLiteral("科室工作量"), QString(), QString(), false,
         QStringLiteral("OrderSSPrint"), {{}, {}, {}}},
    };
    for (const Case& c : cases) {
        // Set for each case; TearDown clears it.
        gUser.UserName = c.user;
        FrmPrintPre w;
        w.PageHead = c.head;
        w.pageBottom = c.bottom;
        w.NoFooterPrint = c.noFooter;
        (void)w.vsPrint();   // loaded with the empty kind; the overlay reads the kind set later
        w.G_form = c.kind;
        drawPages(w, 3);
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(overlayTexts(w.vsPrint().page(p)), c.perPage[size_t(p - 1)]) << c.name << " page " << p;
    }
}

TEST_F(PreviewTest, OverlayUsesTheKindSetBeforeEndDocAndItsPositions)
{
    FrmPrintPre w;
    PrintSurface& p = w.vsPrint();   // loads with the empty kind
    // Set after loading but before EndDoc, this order-sheet kind suppresses the head set next.
    w.G_form = QStringLiteral("OrderSSPrint");
    w.PageHead = QStringLiteral("不应出现");
    p.StartDoc();
    p.Paragraph(QStringLiteral("正文"));
    p.EndDoc();
    EXPECT_TRUE(overlayTexts(p.page(1)).isEmpty());

    FrmPrintPre other;
    other.PageHead = QStringLiteral("处方");
    drawPages(other, 2);
    PrintSurface& q = other.vsPrint();
    const PrintOp* head = overlayOp(q.page(2), QStringLiteral("处方"));
    const PrintOp* foot = overlayOp(q.page(2), QStringLiteral("第2页 (共2页)"));
    ASSERT_NE(head, nullptr);
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(head->font.name, QStringLiteral("宋体"));
    EXPECT_DOUBLE_EQ(head->font.size, 10);
    EXPECT_FALSE(head->font.bold);
    // align % 3 gives the horizontal alignment: 0 is left, 1 is centre, 2 is right.
    EXPECT_EQ(head->align % 3, 1);   // centred
    EXPECT_EQ(foot->align % 3, 0);   // left, from the left margin
    EXPECT_EQ(foot->box.left(), q.MarginLeft());
    // The foot's baseline is 300 units below the bottom margin's edge, and the head's is 420 units
    // above the top margin. Each box must span its line, and bottom >= y - 1 allows a box that
    // ends one unit short of it.
    const int footY = q.PageHeight() - q.MarginBottom() + 300;
    const int headY = q.MarginTop() - 420;
    EXPECT_TRUE(foot->box.top() <= footY && foot->box.bottom() >= footY - 1) << foot->box.top();
    EXPECT_TRUE(head->box.top() <= headY && head->box.bottom() >= headY - 1) << head->box.top();
}

TEST_F(PreviewTest, FeeListOverlayWritesPageTotalsAndListPages)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    gUser.UserName = QStringLiteral("李");
    FrmPrintPre w;
    w.G_form = QStringLiteral("住院病人费用明细");
    // Two pages of one patient's list, and a column past the last page.
    w.LsPageArr = VariantArray2D(1, 4, 1, 3);
    w.LsPageArr(1, 1) = 1;
    w.LsPageArr(2, 1) = 2;
    // A raw value of 12345000 is printed as 1,234.50, so one unit is a ten-thousandth.
    w.LsPageArr(3, 1) = QVariant::fromValue(Currency::fromRaw(12345000));
    w.LsPageArr(1, 2) = 2;
    w.LsPageArr(2, 2) = 2;
    w.LsPageArr(3, 2) = QVariant::fromValue(Currency(0));
    w.LsPageArr(1, 3) = 9;
    w.LsPageArr(2, 3) = 9;
    w.LsPageArr(3, 3) = QVariant::fromValue(Currency(1));
    drawPages(w, 2);
    // The fee-list foot puts ten spaces before the date, not five.
    const QString user = QStringLiteral("打印:李          打印日期:") + today;
    EXPECT_EQ(overlayTexts(w.vsPrint().page(1)),
              (QStringList{QStringLiteral("本页合计金额：1,234.50"), QStringLiteral("      第1页 (共 2 页)"), user}));
    EXPECT_EQ(overlayTexts(w.vsPrint().page(2)),
              (QStringList{QStringLiteral("本页合计金额：0.00"), QStringLiteral("      第2页 (共 2 页)"), user}));
    const PrintOp* right = overlayOp(w.vsPrint().page(1), user);
    ASSERT_NE(right, nullptr);
    // The user foot on the fee list is right-aligned.
    EXPECT_EQ(right->align % 3, 2);
}

TEST_F(PreviewTest, FeeListWithoutArrayOrWithNoFooterGetsNoOverlay)
{
    // The first pass has no array at all. The second has an array but NoFooterPrint, and either
    // way no overlay is drawn.
    for (bool noFooter : {false, true}) {
        FrmPrintPre w;
        w.G_form = QStringLiteral("住院病人费用明细");
        w.NoFooterPrint = noFooter;
        if (noFooter) {
            w.LsPageArr = VariantArray2D(1, 4, 1, 1);
            w.LsPageArr(3, 1) = 5;
        }
        drawPages(w, 1);
        EXPECT_TRUE(overlayTexts(w.vsPrint().page(1)).isEmpty()) << noFooter;
    }
}

// ---- printing ----------------------------------------------------------

class PreviewPrintTest : public PreviewTest
{
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        // Page counts and text are read back with poppler's tools, so without them every printing
        // test is skipped.
        if (!PrintTest::havePoppler())
            GTEST_SKIP() << "poppler-utils not installed";
        pdf = dir.filePath(QStringLiteral("out.pdf"));
    }
    QString pdf;
};

TEST_F(PreviewPrintTest, PrintDocRangesPrintTheirPagesOrNothingAndSaySo)
{
    struct Case {
        int from, to;
        int pages;     // pages in the PDF; 0: nothing printed
    };
    // A range of 0 to 0 prints all four pages, and ranges within the document print their count. A
    // reversed range, a 0 start with a real end, an end past page 4, or a range wholly past the
    // end writes no file and shows one message containing 未打印.
    const Case cases[] = {{0, 0, 4}, {2, 3, 2}, {4, 4, 1}, {1, 4, 4},
                          {3, 2, 0}, {0, 2, 0}, {3, 5, 0}, {5, 6, 0}};
    for (const Case& c : cases) {
        QFile::remove(pdf);
        ui.clear();
        FrmPrintPre w;
        drawPages(w, 4);
        PrintTest::printToPdf(w, pdf);
        // Through the page-range dialog: answered when it shows.
        ShownModally<frmPrintPage> shown([&](frmPrintPage* dlg) {
            EXPECT_EQ(dlg->AllPages, 4);
            // The dialog refuses what it can; the rest is the preview's check.
            dlg->OK = true;
            dlg->StartPage = c.from;
            dlg->EndPage = c.to;
            dlg->accept();
        });
        w.mnuPrintPage_Click();
        // The range dialog must be shown modally, or the print would go on before it is answered.
        ASSERT_TRUE(shown.wasModal) << c.from << "-" << c.to;
        if (c.pages > 0) {
            EXPECT_EQ(PrintTest::pdfPageCount(pdf), c.pages) << c.from << "-" << c.to;
            EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("已打印到文件 ") + pdf}) << c.from << "-" << c.to;
        } else {
            EXPECT_FALSE(QFile::exists(pdf)) << c.from << "-" << c.to;
            ASSERT_EQ(ui.texts().size(), 1) << c.from << "-" << c.to;
            EXPECT_TRUE(ui.lastText().contains(QStringLiteral("未打印"))) << c.from << "-" << c.to;
        }
    }
}

TEST_F(PreviewPrintTest, CancelledRangeDialogPrintsNothing)
{
    FrmPrintPre w;
    drawPages(w, 3);
    PrintTest::printToPdf(w, pdf);
    // Cancel is clicked when the dialog shows. Nothing is printed and nothing is said.
    ShownModally<frmPrintPage> shown([](frmPrintPage* dlg) { dlg->cmdCancel->click(); });
    w.mnuPrintPage_Click();
    EXPECT_TRUE(shown.wasModal);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(PreviewPrintTest, CallerDocumentPrintsWholeWithoutQuestion)
{
    for (const char* kind : {"", "OrderSSPrint", "住院病人费用明细"}) {
        QFile::remove(pdf);
        ui.clear();
        // The layout is installed because the order-sheet kind runs it when printing.
        FrmPrintPre::installDocumentSetUp([](FrmPrintPre& w) { drawPages(w, 2); });
        FrmPrintPre w;
        drawPages(w, 2);
        w.G_form = QString::fromUtf8(kind);
        PrintTest::printToPdf(w, pdf);
        // The Print button prints the whole document without asking for a range, whatever the
        // kind.
        w.button(QStringLiteral("Print"))->trigger();
        EXPECT_EQ(PrintTest::pdfPageCount(pdf), 2) << kind;
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("已打印到文件 ") + pdf}) << kind;
        FrmPrintPre::installDocumentSetUp(nullptr);
    }
}

// 打印 as the nurse clicks it: with no printer installed (nothing to print
// to: no print queue and no file) she is told so and where to choose one;
// into a file chosen in the printer set-up (打印到文件) she is told where it
// went, and a file there already is replaced only when she says so.
TEST_F(PreviewPrintTest, PrintingSaysWhenThereIsNoPrinterAndWhereAFileGoes)
{
    FrmPrintPre w;
    drawPages(w, 2);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The real toolbar widget is clicked, as a user would.
    QWidget* print = w.tbToolsBar->widgetForAction(w.button(QStringLiteral("Print")));
    ASSERT_NE(print, nullptr);

    // An empty path stands for no printer and no file to print to.
    PrintTest::printToPdf(w, QString());
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(ui.texts().size(), 1) << ui.texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("没有可用的打印机，未打印。"))) << ui.lastText().toStdString();
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("设置 → 打印设置"))) << ui.lastText().toStdString();
    EXPECT_EQ(ui.shown[0].icon, vbExclamation);

    PrintTest::printToPdf(w, pdf);
    for (const int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("kept");
        }
        ui.clear();
        ui.queueAnswer(answer);
        QTest::mouseClick(print, Qt::LeftButton);
        // The existing file holds "kept". The question defaults to its second button, so Enter
        // would keep the file.
        const QString question = QStringLiteral("%1 已存在。\n要替换它吗？").arg(pdf);
        const QStringList expected = answer == vbYes ? QStringList{question, QStringLiteral("已打印到文件 ") + pdf}
                                                     : QStringList{question};
        EXPECT_EQ(ui.texts(), expected);
        EXPECT_EQ(ui.shown[0].defaultButton, vbDefaultButton2);
        if (answer == vbYes)
            EXPECT_EQ(PrintTest::pdfPageCount(pdf), 2);
        else {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("kept"));
        }
    }
}

// A PDF holds the patient's orders: exported or printed to a file it is its
// owner's alone whatever the umask, and a link planted at its name is refused
// with the reason, never written through.
TEST_F(PreviewPrintTest, PdfFilesAreTheOwnersAloneAndALinkAtTheNameIsRefused)
{
    FrmPrintPre w;
    drawPages(w, 2);
    const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
    const std::pair<const char*, std::function<void(const QString&)>> writers[] = {
        {"导出PDF",
         [&](const QString& path) {
             ui.queueFile(path);
             w.mnuExportPdf->trigger();
         }},
        {"打印到文件",
         [&](const QString& path) {
             PrintTest::printToPdf(w, path);
             ui.queueAnswer(vbYes);  // to replace what the link leads to
             w.mnuPrint_Click();
         }},
    };
    // With umask 002, a file created with default permissions would be group-writable, so 0600
    // shows the mode is set explicitly.
    const mode_t umaskBefore = ::umask(002);
    for (const auto& [writer, write] : writers) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(std::string(writer) + (link ? " over a link" : ""));
            // The name differs by writer and by whether a link is planted.
            const QString path = dir.filePath(QStringLiteral("%1%2.pdf").arg(QString::fromUtf8(writer)).arg(link));
            {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("the link's target");
            }
            if (link) {
                // The link points at the target file, whose content must come through unchanged.
                ASSERT_TRUE(QFile::link(target, path));
            }
            ui.clear();
            write(path);
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("the link's target"));
            struct stat st {};
            // lstat reports on the link itself rather than what it points to.
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            if (link) {
                EXPECT_TRUE(S_ISLNK(st.st_mode));
                // The refusal is a critical box that names the path and says it is a symbolic
                // link.
                EXPECT_EQ(ui.shown.back().icon, vbCritical);
                EXPECT_TRUE(ui.lastText().contains(QStringLiteral("符号链接"))) << ui.lastText().toStdString();
                EXPECT_TRUE(ui.lastText().contains(path)) << ui.lastText().toStdString();
            } else {
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
                EXPECT_EQ(PrintTest::pdfPageCount(path), 2);
            }
        }
    }
    ::umask(umaskBefore);
    // No temporary file stays beside the files.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // No name starting with a dot may remain, so no hidden temporary file is left behind.
    EXPECT_TRUE(files.filter(QRegularExpression(QStringLiteral("^\\."))).isEmpty()) << files.join(u',').toStdString();
}

TEST_F(PreviewPrintTest, OrderServerThatCannotBeCreatedStopsPrinting)
{
    // Making the orders server impossible to create must stop printing before any file is written.
    ServerTestHooks::setNotCreatable(QStringLiteral("Quillan.OrdersAssistant"), true);
    FrmPrintPre w;
    drawPages(w, 1);
    PrintTest::printToPdf(w, pdf);
    w.mnuPrint_Click();
    EXPECT_FALSE(QFile::exists(pdf));
    // The message names the menu handler and the server that could not be created, under the
    // program's title.
    ASSERT_TRUE(oneCriticalBox(ui, programTitle(), QStringLiteral("mnuPrint_Click 不能创建对象 Quillan.OrdersAssistant")));
}

TEST_F(PreviewPrintTest, ExportedPdfCarriesTheChineseTextAndOverlay)
{
    FrmPrintPre w;
    w.PageHead = QStringLiteral("长期医嘱单 页眉");
    drawPages(w, 2);
    ui.queueFile(pdf);
    w.mnuExportPdf->trigger();
    ASSERT_EQ(PrintTest::pdfPageCount(pdf), 2);
    // The extracted text must hold both pages' body text, the head and the page-number overlay.
    const QString text = PrintTest::pdfText(pdf);
    for (const QString& expected : {QStringLiteral("页面正文1"), QStringLiteral("页面正文2"),
                                    QStringLiteral("长期医嘱单 页眉"), QStringLiteral("第2页 (共2页)")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // Cancelling the file dialog writes nothing.
    QFile::remove(pdf);
    // With no file queued, the dialog is answered as cancelled and nothing is written.
    w.mnuExportPdf_Click();
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
