/*
 * Exercises a print surface that records each page as a list of drawing ops (text boxes, lines) in
 * twips, 1440 to the inch, and checks where layout puts them. A test calls StartDoc, draws through
 * text, paragraph, table or grid calls, then EndDoc, and only after that reads the pages back
 * through page(n) or pages(); a documentEnded signal fires inside EndDoc for overlays. Most checks
 * inspect the recorded ops directly, some compare against stored golden pages, and the output
 * tests render pages with a QPainter or export a PDF and read it back with the pdftotext and
 * pdfinfo tools.
 */
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "support/GoldenPages.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

using namespace Qt::StringLiterals;

// Failure messages show the texts themselves.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// PrintTo sits in Qt's namespace so gtest finds it for QString by argument-dependent lookup and
// prints the text instead of raw bytes.
QT_END_NAMESPACE

namespace {

// The ops of a page of one kind, in drawing order.
std::vector<PrintOp> opsOfKind(const PrintPage& page, PrintOp::Kind kind)
{
    // Ops are copied into the result, so it stays valid after the surface or page that held them
    // is gone.
    std::vector<PrintOp> out;
    for (const PrintOp& op : page.ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

std::vector<PrintOp> textOps(const PrintPage& page) { return opsOfKind(page, PrintOp::Text); }

// Returns the first text op with exactly this text, or null; the pointer points into page.ops and
// is only good while that page lives.
const PrintOp* findText(const PrintPage& page, const QString& text)
{
    for (const PrintOp& op : page.ops)
        if (op.kind == PrintOp::Text && op.text == text)
            return &op;
    return nullptr;
}

std::vector<PrintOp> lines(const PrintPage& page) { return opsOfKind(page, PrintOp::Line); }

// Table cells are matched by table, row and column, where row 0 is the header row and columns are
// counted among the printed ones only; the first match wins.
const PrintOp* cellOp(const PrintPage& page, int table, int row, int col)
{
    for (const PrintOp& op : page.ops)
        if (op.kind == PrintOp::Text && op.table == table && op.row == row && op.col == col)
            return &op;
    return nullptr;
}

// A surface on A4 with the order sheets' margins.
struct A4Surface {
    // With these margins the body spans x 500 to PageWidth()-500 and starts at y 1000, so on A4
    // (11906 by 16838) the body runs 500..11406 across and ends at 15938.
    PrintSurface s;
    A4Surface()
    {
        s.setPaperSize(pprA4);
        s.setMarginTop(1000);
        s.setMarginBottom(900);
        s.setMarginLeft(500);
        s.setMarginRight(500);
        s.setFontName(u"宋体"_s);
        s.setFontSize(10);
    }
};

// Text of the whole PDF, or of pages first..last when first is above 0; "-" makes pdftotext write
// to its standard output.
QString pdfText(const QString& path, int first = 0, int last = 0)
{
    QStringList args;
    if (first > 0)
        args << u"-f"_s << QString::number(first) << u"-l"_s << QString::number(last);
    args << path << u"-"_s;
    QProcess p;
    p.start(u"pdftotext"_s, args);
    // A run that does not end within 30 seconds, or that does not start at all, yields an empty
    // string, which fails every contains check.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page count from pdfinfo, or -1 when the tool does not end in 30 seconds or prints no "Pages:"
// line.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {path});
    if (!p.waitForFinished(30000))
        return -1;
    // The value after the six characters of "Pages:" is trimmed before conversion, since pdfinfo
    // pads it with spaces.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

// ---- paper ------------------------------------------------------------------------------------

TEST(PrintSurfacePaper, SizesAndOrientationAsTheCallersSetThem)
{
    // A form registered by code before the cases run, so setPaperSize(130) below can resolve its
    // width and height.
    PrintSurface::registerPaperForm(130, 11339, 14740);   // a "16K" printer form
    // Each case sets up a fresh surface and gives the size code, width and height the getters must
    // report and the first page must carry.
    struct Case {
        const char* what;
        std::function<void(PrintSurface&)> setUp;
        int paperSize, pageWidth, pageHeight;
    } cases[] = {
        {"A4", [](PrintSurface& s) { s.setPaperSize(9); }, 9, 11906, 16838},
        {"A3", [](PrintSurface& s) { s.setPaperSize(8); }, 8, 16838, 23811},
        {"B5", [](PrintSurface& s) { s.setPaperSize(13); }, 13, 10318, 14570},
        {"user size in twips",
         [](PrintSurface& s) { s.setPaperSize(256); s.setPaperWidth(12000); s.setPaperHeight(17000); },
         256, 12000, 17000},
        {"A3 then own size, landscape",
         [](PrintSurface& s) {
             // Setting a width after a size code switches the code to 256 (user size); orientation
             // 1 then swaps the sides, so 15000 by 15500 reads back as 15500 wide.
             s.setPaperSize(8); s.setPaperWidth(15000); s.setPaperHeight(15500); s.setOrientation(1);
         },
         256, 15500, 15000},
        {"the driver's landscape code", [](PrintSurface& s) { s.setPaperSize(9); s.setOrientation(2); },
         9, 16838, 11906},
        {"registered form", [](PrintSurface& s) { s.setPaperSize(130); }, 130, 11339, 14740},
        {"failed form keeps the paper", [](PrintSurface& s) { s.setPaperSize(13); s.setPaperSize(0); },
         0, 10318, 14570},
    };
    // The "failed form" case expects code 0 to be reported while B5's 10318 by 14570 stays in
    // force.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSurface s;
        c.setUp(s);
        EXPECT_EQ(s.PaperSize(), c.paperSize);
        EXPECT_EQ(s.PageWidth(), c.pageWidth);
        EXPECT_EQ(s.PageHeight(), c.pageHeight);
        // A one-word document is printed so the page's own width and height, not just the getters,
        // are checked.
        s.StartDoc();
        s.Paragraph(u"x"_s);
        s.EndDoc();
        EXPECT_EQ(s.page(1).width, c.pageWidth);
        EXPECT_EQ(s.page(1).height, c.pageHeight);
    }
}

// ---- text output ------------------------------------------------------------------------------

TEST(PrintSurfaceText, PositionsByAlignment)
{
    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    // Right margin on A4: 11906 - 500 = 11406.
    const int right = s.PageWidth() - s.MarginRight();

    s.setTextAlign(taLeftMiddle);
    s.setCurrentX(800);
    s.setCurrentY(3000);
    s.Text(u"开  始"_s);
    // Where the first text ended; the second Text call must start there because Text does not end
    // the line.
    const int afterFirst = s.CurrentX();
    s.Text(u"长 期 医 嘱"_s);
    EXPECT_EQ(s.CurrentY(), 3000) << "Text leaves the line open";

    s.setCurrentY(4000);
    s.setTextAlign(taCenterBottom);
    s.Text(u"长期医嘱单"_s);
    s.setCurrentY(5000);
    s.setTextAlign(taRightMiddle);
    s.Text(u"打印日期:2026-12-12"_s);
    s.EndDoc();

    const PrintPage& p = s.page(1);
    // Each expected placement is a predicate on the text's box, since only one edge or the centre
    // is fixed by its alignment.
    struct Expect {
        QString text;
        int y;
        std::function<bool(const QRect&)> placed;
        const char* rule;
    } cases[] = {
        {u"开  始"_s, 3000, [](const QRect& b) { return b.left() == 800; }, "left at CurrentX"},
        {u"长 期 医 嘱"_s, 3000, [&](const QRect& b) { return b.left() == afterFirst; },
         "left, where the previous text ended"},
        {u"长期医嘱单"_s, 4000,
         [&](const QRect& b) { return std::abs(b.left() + b.width() / 2 - (500 + right) / 2) <= 1; },
         "centred between the margins"},
        {u"打印日期:2026-12-12"_s, 5000, [&](const QRect& b) { return std::abs(b.left() + b.width() - right) <= 1; },
         "right edge on the right margin"},
    };
    // Centred text: the box centre must lie within 1 twip of (500 + 11406) / 2 = 5953;
    // right-aligned text must end within 1 twip of 11406.
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.rule);
        const PrintOp* op = findText(p, e.text);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->box.top(), e.y);
        EXPECT_TRUE(e.placed(op->box)) << op->box.left() << "," << op->box.width();
    }
    // Guards the "previous text ended" case from passing trivially with both texts at 800.
    EXPECT_GT(afterFirst, 800);
}

TEST(PrintSurfaceText, ParagraphEndsTheLineByItsTallestOutput)
{
    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    // StartDoc places the cursor at the top-left of the body, (500, 1000).
    const int y0 = s.CurrentY();
    EXPECT_EQ(y0, 1000);
    EXPECT_EQ(s.CurrentX(), 500);

    s.setFontSize(18);
    s.Text(u"医院"_s);
    const PrintOp big = textOps(s.pages().back()).back();
    s.setFontSize(10);
    s.Paragraph();   // the line is as high as its 18-point text
    // 18 points at 20 twips a point is 360 twips, one em.
    EXPECT_EQ(big.box.height(), 360) << "one em: the callers' fixed rules below a header assume it";
    EXPECT_EQ(s.CurrentY(), y0 + big.box.height());
    EXPECT_EQ(s.CurrentX(), 500);

    const int y1 = s.CurrentY();
    // Paragraph with text writes it and ends the line by that 10-point text's height, which is
    // below the 18-point one's.
    s.Paragraph(u"病区：内科"_s);
    const PrintOp small = textOps(s.pages().back()).back();
    EXPECT_EQ(small.box.top(), y1);
    EXPECT_EQ(s.CurrentY(), y1 + small.box.height());
    EXPECT_LT(small.box.height(), big.box.height());

    // A line break inside the text ends a line too.
    const int y2 = s.CurrentY();
    // The CR LF splits the text into two ops; the second starts one 10-point line lower and back
    // at the left margin.
    s.Text(u"甲\r\n乙"_s);
    s.EndDoc();
    EXPECT_EQ(findText(s.page(1), u"甲"_s)->box.top(), y2);
    EXPECT_EQ(findText(s.page(1), u"乙"_s)->box.top(), y2 + small.box.height());
    EXPECT_EQ(findText(s.page(1), u"乙"_s)->box.left(), 500);
    // The first op recorded carries the face set by A4Surface.
    EXPECT_EQ(s.page(1).ops.front().font.name, u"宋体"_s);
}

// ---- page breaks -------------------------------------------------------------------------------

TEST(PrintSurfacePages, ImplicitBreaks)
{
    // pages -1 leaves the page count unchecked; y -1 leaves the text's top unchecked.
    struct Case {
        const char* what;
        std::function<void(PrintSurface&)> draw;
        int pages;
        QString text;       // where this text lands
        int page;
        int y;              // its top, -1 unchecked
    } cases[] = {
        {"position at the page height starts a page for the next output",
         [](PrintSurface& s) {
             s.Paragraph(u"一"_s);
             s.setCurrentX(500);
             // Moving the cursor to the page height alone does not add a page; the next output
             // goes to page 2 at the top margin, y 1000.
             s.setCurrentY(s.PageHeight());
             s.Paragraph(u"二"_s);
         },
         2, u"二"_s, 2, 1000},
        {"the break waits for output: no empty last page",
         [](PrintSurface& s) {
             s.Paragraph(u"一"_s);
             // Nothing is written after the move, so the document keeps one page.
             s.setCurrentY(s.PageHeight());
         },
         1, u"一"_s, 1, 1000},
        {"a footer set above the bottom stays on its page though it runs into the margin",
         [](PrintSurface& s) {
             // 16838 - 1200 = 15638, above the bottom margin line at 15938, so the text stays on
             // page 1 at that y.
             s.setCurrentY(s.PageHeight() - 1200);
             s.setFontSize(12);
             s.setTextAlign(taCenterBottom);
             s.Text(u"第 1页"_s);
         },
         1, u"第 1页"_s, 1, 16838 - 1200},
        {"at exactly the bottom the text goes to the next page",
         [](PrintSurface& s) {
             // y = 16838 - 900 = 15938, the bottom margin line itself: the text moves to page 2 at
             // y 1000.
             s.setCurrentY(s.PageHeight() - s.MarginBottom());
             s.Text(u"底"_s);
         },
         2, u"底"_s, 2, 1000},
        {"flowing lines break where a line no longer fits",
         [](PrintSurface& s) {
             for (int i = 1; i <= 200; ++i)
                 s.Paragraph(u"行"_s + QString::number(i));
         },
         -1, u"行1"_s, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        A4Surface a;
        a.s.StartDoc();
        c.draw(a.s);
        a.s.EndDoc();
        if (c.pages > 0) {
            EXPECT_EQ(a.s.PageCount(), c.pages);
        }
        const PrintOp* op = findText(a.s.page(c.page), c.text);
        ASSERT_NE(op, nullptr);
        if (c.y >= 0) {
            EXPECT_EQ(op->box.top(), c.y);
        }
    }

    // Flowing lines: every page starts at the top margin and no line crosses the bottom.
    A4Surface a;
    a.s.StartDoc();
    for (int i = 1; i <= 200; ++i)
        a.s.Paragraph(u"行"_s + QString::number(i));
    a.s.EndDoc();
    // At least three pages for 200 lines, so the loop below sees more than one page break.
    ASSERT_GE(a.s.PageCount(), 3);
    int count = 0;
    for (const PrintPage& p : a.s.pages()) {
        const auto texts = textOps(p);
        ASSERT_FALSE(texts.empty());
        // Each page's first line starts at the top margin.
        EXPECT_EQ(texts.front().box.top(), 1000);
        for (const PrintOp& op : texts)
            EXPECT_LE(op.box.bottom(), 16838 - 900);
        count += int(texts.size());
    }
    // Every one of the 200 lines is printed once, none dropped or doubled at a break.
    EXPECT_EQ(count, 200);
}

// ---- tables ------------------------------------------------------------------------------------

TEST(PrintSurfaceTables, FormatStringsGiveWidthsAlignmentAndHiddenColumns)
{
    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    s.setTextAlign(taLeftMiddle);
    TableRows body;
    QStringList row;
    // One body row with 13 cells, while the format string below has only 11 entries.
    for (int c = 0; c < 13; ++c)
        row << u"c%1"_s.arg(c);
    body.push_back(row);
    s.StartTable();
    // An A4 temporary order sheet's columns: 0, 1, 7, 8 hidden, 11 and 12 without an entry.
    s.AddTable(u"0|0|<+0.42in|+<0.42in|+3<in|+1.31<in|+0.75<in|0|0|+0.82<in|+0.85<in;"_s, QString(), body, 0, 0,
               false);
    // Border 0 leaves the table with no rules at all, checked at the end.
    s.setTableBorder(0);
    s.EndTable();
    s.EndDoc();

    const PrintPage& p = s.page(1);
    struct Col {
        int col;
        int width;      // cell width in twips, -1 not printed
        int align;
    } cols[] = {
        {0, -1, 0}, {1, -1, 0}, {2, 605, taLeftMiddle}, {3, 605, taLeftMiddle}, {4, 4320, taLeftMiddle},
        {5, 1886, taLeftMiddle}, {6, 1080, taLeftMiddle}, {7, -1, 0}, {8, -1, 0}, {9, 1181, taLeftMiddle},
        {10, 1224, taLeftMiddle}, {11, -1, 0}, {12, -1, 0},
    };
    // Cells are laid edge to edge from the left margin; x tracks each printed column's left edge.
    int x = 500;
    for (const Col& c : cols) {
        SCOPED_TRACE(c.col);
        const PrintOp* op = cellOp(p, 0, 1, c.col);
        // Zero-width columns and the two columns beyond the format string are not printed, and
        // their text appears nowhere on the page.
        if (c.width < 0) {
            EXPECT_EQ(op, nullptr);
            EXPECT_FALSE(p.texts().contains(u"c%1"_s.arg(c.col)));
            continue;
        }
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->text, u"c%1"_s.arg(c.col));
        // The text box lies inside the cell with the same padding on both sides.
        const int pad = op->box.left() - x;
        EXPECT_GT(pad, 0);
        // Widths in twips: 0.42in = 604.8, rounded to 605; 3in = 4320; 1.31in = 1886.4, rounded to
        // 1886; 0.82in = 1180.8, rounded to 1181.
        EXPECT_EQ(op->box.width() + 2 * pad, c.width);
        EXPECT_EQ(op->align, c.align);
        EXPECT_TRUE(op->wrap);
        x += c.width;
    }
    EXPECT_TRUE(lines(p).empty()) << "TableBorder 0 draws no rules";
}

TEST(PrintSurfaceTables, MarksUnitsAndCellSettings)
{
    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    s.setFontSize(10);
    s.StartTable();
    // Widths: 0.4in = 576, 2in = 2880, 1440 twips, 2cm = 1134 (1133.86 rounded), 720; the marks
    // give centre (^), left (<), right (>), left-top (~) and left-bottom (_) alignment.
    s.AddTable(u"+0.4^in|+2<in|1440>|+2cm~|_720"_s, u"类别|项目名称|金额|甲|乙"_s,
               u"西药|阿莫西林|12.50|a|b;|合 计|12.50||"_s, 9, 0, false);
    s.setTableCell(tcFontSize, 8);
    // The rectangle is row 1 to row 2, column 0 to column 1, so only body cells change; the header
    // keeps the format's alignment.
    s.setTableCell(tcAlign, 1, 0, 2, 1, 8);            // body of the first two columns right-aligned
    // 0.3in = 432 twips for rows 0 to 2, so row r's cell is centred in the band from 1000 + 432 r.
    s.setTableCell(tcRowHeight, 0, 0, 2, 4, u"0.3in"_s);
    s.setTableCell(tcBackColor, 0, 0, 0, 10, qint64(0x80000005));
    s.setTableCell(tcRowBorder, 1, 0, 1, 4, 1);
    // Reading back gives the value set for the cell, or the format string's alignment where none
    // was set, and the row height in twips.
    EXPECT_EQ(s.TableCell(tcAlign, 1, 1).toInt(), 8);
    EXPECT_EQ(s.TableCell(tcAlign, 0, 2).toInt(), taRightMiddle);
    EXPECT_EQ(s.TableCell(tcRowHeight, 1, 0).toInt(), 432);
    s.setTableBorder(tbAll);
    s.EndTable();
    s.EndDoc();
    const PrintPage& p = s.page(1);

    struct Cell {
        int row, col;
        QString text;
        int width, align;
    } cells[] = {
        {0, 0, u"类别"_s, 576, taCenterMiddle},  {0, 2, u"金额"_s, 1440, taRightMiddle},
        {0, 3, u"甲"_s, 1134, taLeftTop},         {0, 4, u"乙"_s, 720, taLeftBottom},
        {1, 0, u"西药"_s, 576, 8},                {1, 1, u"阿莫西林"_s, 2880, 8},
        {1, 2, u"12.50"_s, 1440, taRightMiddle}, {2, 1, u"合 计"_s, 2880, 8},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.text.toStdString());
        const PrintOp* op = cellOp(p, 0, c.row, c.col);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->text, c.text);
        EXPECT_EQ(op->align, c.align);
        EXPECT_EQ(op->font.size, 8);
        const int pad = (c.width - op->box.width()) / 2;
        EXPECT_EQ(op->box.width() + 2 * pad, c.width);
        // Text is vertically centred: twice the gap above the text plus its height makes the
        // 432-twip row.
        EXPECT_EQ(op->box.height() + 2 * (op->box.top() - (1000 + 432 * c.row)), 432) << "rows 0.3in high";
    }
    // The header's back colour is the window colour, other cells have no
    // fill; the rules are the frame, 4 inner column lines, 2 row lines and
    // the row border under row 1 over the inner row line.
    EXPECT_TRUE(matchesGolden(s.pages(), u"table_marks_and_cell_settings"_s));
    // After EndTable the cursor is below the third 432-twip row, 1000 + 1296 = 2296, and back at
    // the left margin.
    EXPECT_EQ(s.CurrentY(), 1000 + 3 * 432);
    EXPECT_EQ(s.CurrentX(), 500);
}

TEST(PrintSurfaceTables, CentredTableBreaksAcrossPagesRepeatingItsHeader)
{
    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    s.setTextAlign(taCenterBottom);
    s.Paragraph(u"病人费用明细清单"_s);
    TableRows body;
    for (int i = 0; i < 120; ++i)
        body.push_back({u"r%1"_s.arg(i), u"%1.00"_s.arg(i)});
    s.StartTable();
    // Two columns, 2in and 1in, 4320 twips together; the last argument asks for the table to be
    // centred between the margins.
    s.AddTable(u"+2<in|+1>in"_s, u"项目名称|金额"_s, body, 0, 0, true);
    // Rows 0 to 120 take 0.25in, 360 twips, header row included.
    s.setTableCell(tcRowHeight, 0, 0, 120, 1, u"0.25in"_s);
    s.EndTable();
    s.Paragraph(u"结束"_s);
    s.EndDoc();

    ASSERT_GE(s.PageCount(), 2);
    // Centred table's left edge: 500 + (11906 - 1000 - 4320) / 2 = 3793.
    const int tableLeft = 500 + (s.PageWidth() - 1000 - 4320) / 2;
    int nextRow = 1;
    for (int pg = 1; pg <= s.PageCount(); ++pg) {
        SCOPED_TRACE(pg);
        const PrintPage& p = s.page(pg);
        // The header row is repeated at the top of each page, so every page must hold a row 0
        // cell.
        const PrintOp* head = cellOp(p, 0, 0, 0);
        ASSERT_NE(head, nullptr) << "header row on every page";
        EXPECT_EQ(head->text, u"项目名称"_s);
        EXPECT_GT(head->box.left(), tableLeft);
        EXPECT_LT(head->box.left(), tableLeft + 200);
        // On later pages the header is centred in a 360-twip row starting at the top margin.
        if (pg > 1) {
            EXPECT_EQ(head->box.top() - (1000 + (360 - head->box.height()) / 2), 0) << "at the top margin";
        }
        // Body rows in column 0 must run 1, 2, 3 across pages with no gap or repeat, and none may
        // end below the bottom margin.
        for (const PrintOp& op : p.ops) {
            if (op.kind != PrintOp::Text || op.table != 0 || op.row == 0 || op.col != 0)
                continue;
            EXPECT_EQ(op.row, nextRow++) << "rows in order, none lost";
            EXPECT_LE(op.box.bottom(), s.PageHeight() - 900);
        }
    }
    // 120 body rows numbered 1 to 120 leave nextRow at 121.
    EXPECT_EQ(nextRow, 121);
    const PrintOp* end = findText(s.page(s.PageCount()), u"结束"_s);
    ASSERT_NE(end, nullptr);
}

TEST(PrintSurfaceTables, ColumnFirstArraysAndTextBodies)
{
    // Columns are turned into rows; the shorter column is padded with a null string so each row
    // has one cell per column.
    const TableRows rows = PrintSurface::rowsFromColumns({{u"a0"_s, u"a1"_s}, {u"b0"_s}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{u"a0"_s, u"b0"_s}));
    EXPECT_EQ(rows[1], (QStringList{u"a1"_s, QString()}));

    // A body as text, and a second AddTable in the same table adding rows.
    PrintSurface s;
    s.StartDoc();
    s.StartTable();
    // Header and body given as text: ';' ends a row and '|' separates cells.
    s.AddTable(u"1in|1in"_s, u"甲|乙;"_s, u"1|2;3|4"_s);
    // A second AddTable inside the same table appends its rows below the first call's rows, so
    // "5|6" lands in row 3.
    s.AddTable(u"1in|1in"_s, QString(), u"5|6"_s);
    s.EndTable();
    s.EndDoc();
    const PrintPage& p = s.page(1);
    struct Cell { int row, col; QString text; } cells[] = {
        {0, 0, u"甲"_s}, {0, 1, u"乙"_s}, {1, 0, u"1"_s}, {2, 1, u"4"_s}, {3, 0, u"5"_s}, {3, 1, u"6"_s},
    };
    for (const Cell& c : cells) {
        const PrintOp* op = cellOp(p, 0, c.row, c.col);
        ASSERT_NE(op, nullptr) << c.row << "," << c.col;
        EXPECT_EQ(op->text, c.text);
    }
}

// ---- header, page border, grid picture ----------------------------------------------------------

TEST(PrintSurfacePages, RunningHeaderOnEveryPage)
{
    PrintSurface s;
    s.setPaperSize(pprA4);
    s.setMarginTop(2000);
    s.setMarginBottom(1000);
    s.setMarginLeft(600);
    s.setMarginRight(600);
    s.setHdrFontName(u"黑体"_s);
    s.setHdrFontSize(14);
    s.setHdrFontBold(true);
    // Sections split at '|' into left, centre and right; the centre's CR LF puts the title on a
    // second header line.
    s.setHeader(u"左|某某医院\r\n住院处方明细单(西药)\r\n|右"_s);
    // tbTopBottom draws one rule on the body's top edge and one on its bottom edge of every page.
    s.setPageBorder(tbTopBottom);
    s.StartDoc();
    s.Paragraph(u"一"_s);
    s.setCurrentY(s.PageHeight());
    s.Paragraph(u"二"_s);
    s.EndDoc();
    ASSERT_EQ(s.PageCount(), 2);
    const int right = s.PageWidth() - 600;
    for (const PrintPage& p : s.pages()) {
        const PrintOp* left = findText(p, u"左"_s);
        const PrintOp* hosp = findText(p, u"某某医院"_s);
        const PrintOp* title = findText(p, u"住院处方明细单(西药)"_s);
        const PrintOp* r = findText(p, u"右"_s);
        ASSERT_TRUE(left && hosp && title && r);
        EXPECT_TRUE(hosp->header);
        EXPECT_TRUE(hosp->font.bold);
        EXPECT_EQ(hosp->font.name, u"黑体"_s);
        EXPECT_EQ(left->box.left(), 600);
        // QRect::right() is left + width - 1, hence the +1 when matching the right margin at 11906
        // - 600.
        EXPECT_LE(std::abs(r->box.right() + 1 - right), 1);
        EXPECT_LE(std::abs(hosp->box.center().x() - (600 + right) / 2), 1);
        // The title line starts right under the hospital line, whose QRect bottom is inclusive.
        EXPECT_EQ(title->box.top(), hosp->box.bottom() + 1);
        EXPECT_LE(title->box.bottom(), 2000) << "above the body";
        // Page border: rules at the top and the bottom of the page body.
        const auto rules = lines(p);
        // Rules at y 2000 (top margin) and at PageHeight() - 1000 = 15838.
        ASSERT_EQ(rules.size(), 2u);
        EXPECT_EQ(rules[0].y1, 2000);
        EXPECT_EQ(rules[1].y1, s.PageHeight() - 1000);
    }
}

TEST(PrintSurfaceTables, GridPictureAsShownWithFixedRowsRepeated)
{
    FlexGridPicture pic;
    pic.fixedRows = 1;
    pic.font = QFont(u"AR PL UMing CN"_s, 9);
    // The middle column is zero wide; the visible width is 600 + 2400 = 3000 twips.
    pic.colWidths = {600, 0, 2400};
    const int rows = 80;
    for (int r = 0; r < rows; ++r) {
        pic.rowIndex.push_back(r);
        pic.rowHeights.push_back(300);
        std::vector<FlexGridPicture::Cell> cells(3);
        cells[0].text = r == 0 ? u"序号"_s : QString::number(r);
        cells[2].text = r == 0 ? u"项目名称"_s : u"项目%1"_s.arg(r);
        cells[2].alignment = flexAlignRightCenter;
        // Only the header's first cell gets a back colour.
        if (r == 0)
            cells[0].backColor = QColor(255, 255, 225);
        pic.cells.push_back(cells);
    }
    pic.colIndex = {0, 1, 2};

    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    s.setTextAlign(taCenterBottom);
    s.Paragraph();
    // The picture is laid out like a centred table because the alignment set just before is
    // centred.
    s.RenderControl(pic);
    s.EndDoc();
    ASSERT_GE(s.PageCount(), 2);
    // Centred left edge: 500 + (11906 - 1000 - 3000) / 2 = 4453; the third column starts 600 twips
    // right of it.
    const int left = 500 + (s.PageWidth() - 1000 - 3000) / 2;
    for (const PrintPage& p : s.pages()) {
        const PrintOp* head = cellOp(p, 0, 0, 2);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->text, u"项目名称"_s);
        EXPECT_EQ(head->align, taRightMiddle);
        // The right-centre flex alignment comes out as taRightMiddle, and the fixed row repeats on
        // every page.
        EXPECT_GE(head->box.left(), left + 600);
    }
    // The last body row, 79, lands on the last page.
    const PrintOp* last = cellOp(s.page(s.PageCount()), 0, rows - 1, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, QString::number(rows - 1));
    EXPECT_EQ(s.CurrentX(), 500);
}

// ---- end of document and overlay --------------------------------------------------------------

TEST(PrintSurfaceOverlay, EndOfDocumentEventWritesOnFinishedPages)
{
    A4Surface a;
    PrintSurface& s = a.s;
    int pagesSeen = 0;
    // The handler runs while EndDoc is in progress, with the document already closed, and writes a
    // page footer on every finished page.
    QObject::connect(&s, &PrintSurface::documentEnded, &s, [&] {
        pagesSeen = s.PageCount();
        EXPECT_FALSE(s.IsDocOpen());
        s.setFontName(u"宋体"_s);
        s.setFontSize(10);
        for (int p = 1; p <= s.PageCount(); ++p) {
            // Each overlay opens one finished page; text written then is flagged as overlay and
            // placed at the cursor set inside it.
            ASSERT_TRUE(s.StartOverlay(p));
            s.setCurrentX(s.MarginLeft());
            s.setCurrentY(s.PageHeight() - s.MarginBottom() + 300);
            s.setTextAlign(taLeftMiddle);
            s.Text(u"第%1页 (共%2页)"_s.arg(p).arg(s.PageCount()));
            s.EndOverlay();
        }
        // A page past the end cannot be opened, and the text written after the refusal must not
        // reach any page.
        EXPECT_FALSE(s.StartOverlay(s.PageCount() + 1));
        s.Text(u"不该出现"_s);
        s.EndOverlay();
    });
    s.StartDoc();
    // The first two paragraphs push the cursor to the page height, so each of the three paragraphs
    // lands on its own page.
    for (int i = 0; i < 3; ++i) {
        s.Paragraph(u"页%1"_s.arg(i + 1));
        if (i < 2)
            s.setCurrentY(s.PageHeight());
    }
    s.EndDoc();
    // The signal saw three pages, which proves it ran before EndDoc returned.
    EXPECT_EQ(pagesSeen, 3) << "the event ran inside EndDoc";
    ASSERT_EQ(s.PageCount(), 3);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const PrintOp* foot = findText(s.page(p), u"第%1页 (共3页)"_s.arg(p));
        ASSERT_NE(foot, nullptr);
        EXPECT_TRUE(foot->overlay);
        // Footer at the left margin, 300 twips below the bottom margin line: 16838 - 900 + 300 =
        // 16238.
        EXPECT_EQ(foot->box.topLeft(), QPoint(500, s.PageHeight() - 900 + 300));
        EXPECT_FALSE(s.page(p).texts().contains(u"不该出现"_s));
        EXPECT_FALSE(findText(s.page(p), u"页%1"_s.arg(p))->overlay);
    }
}

// ---- output: printer, PDF, preview --------------------------------------------------------------

namespace {
// Four pages, each with its number in the body and a table on page 1.
void fourPages(PrintSurface& s)
{
    // The body is written at 12 points, so the ".. 页 共 4 页" lines are large enough for text
    // extraction to find.
    s.StartDoc();
    s.setFontName(u"宋体"_s);
    s.setFontSize(12);
    s.setTextAlign(taCenterBottom);
    s.Paragraph(u"长期医嘱单"_s);
    s.setTextAlign(taLeftMiddle);
    s.StartTable();
    s.AddTable(u"+1<in|+2<in"_s, u"日期|药品"_s, TableRows{{u"12-01"_s, u"阿莫西林胶囊"_s}});
    s.EndTable();
    // From page 2 on the cursor is pushed to the page height before writing, which starts a new
    // page.
    for (int p = 1; p <= 4; ++p) {
        if (p > 1)
            s.setCurrentY(s.PageHeight());
        s.Paragraph(u"第 %1 页 共 4 页"_s.arg(p));
    }
    s.EndDoc();
}
} // namespace

TEST(PrintSurfaceOutput, PdfKeepsTheChineseText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"doc.pdf"_s);
    A4Surface a;
    fourPages(a.s);
    // The Chinese text must survive as extractable text, not as shapes, for pdftotext to find it.
    ASSERT_TRUE(a.s.exportPdf(path));
    EXPECT_EQ(pdfPages(path), 4);
    const QString all = pdfText(path);
    for (const QString& t : {u"长期医嘱单"_s, u"阿莫西林胶囊"_s, u"药品"_s, u"第 1 页 共 4 页"_s, u"第 4 页 共 4 页"_s})
        EXPECT_TRUE(all.contains(t)) << t.toStdString() << "\n" << all.toStdString();
    // Page 3 extracted alone carries page 3's line.
    EXPECT_TRUE(pdfText(path, 3, 3).contains(u"第 3 页 共 4 页"_s));
}

TEST(PrintSurfaceOutput, PrintDocRanges)
{
    A4Surface a;
    fourPages(a.s);
    QTemporaryDir dir;
    // from and to of 0 print every page; a reversed range, a zero from with a nonzero to, a range
    // past page 4 or a negative page fail and write no file.
    struct Case {
        int from, to;
        bool printed;
        QStringList pages;   // the page texts that come out
    } cases[] = {
        {0, 0, true, {u"第 1 页"_s, u"第 2 页"_s, u"第 3 页"_s, u"第 4 页"_s}},
        {2, 3, true, {u"第 2 页"_s, u"第 3 页"_s}},
        {4, 4, true, {u"第 4 页"_s}},
        {3, 2, false, {}},
        {0, 2, false, {}},
        {4, 5, false, {}},
        {-1, 1, false, {}},
    };
    // Each case writes its own file, so a file left by an earlier case cannot make a later one
    // pass.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        const QString path = dir.filePath(u"p%1.pdf"_s.arg(n++));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // Printing goes straight to the given printer, here a PDF file.
        EXPECT_EQ(a.s.printDoc(printer, c.from, c.to), c.printed);
        if (!c.printed) {
            EXPECT_FALSE(QFile::exists(path)) << "nothing printed";
            continue;
        }
        EXPECT_EQ(pdfPages(path), int(c.pages.size()));
        const QString text = pdfText(path);
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(text.contains(u"第 %1 页"_s.arg(p)), c.pages.contains(u"第 %1 页"_s.arg(p))) << p;
    }
    // A surface with no document has nothing to print.
    PrintSurface empty;
    QPrinter printer;
    EXPECT_FALSE(empty.printDoc(printer));
}

TEST(PrintSurfaceOutput, RendererDrawsTheRecordedOps)
{
    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    s.setCurrentY(2000);
    s.setFontSize(20);
    s.Text(u"医嘱"_s);
    s.DrawLine(500, 4000, 11406, 4000);
    s.EndDoc();
    // 1440 twips an inch times 0.05 gives 72 pixels an inch.
    const double scale = 0.05;   // 72 dpi
    // One extra pixel on each side holds content at the page's last twip.
    QImage img(int(s.PageWidth() * scale) + 1, int(s.PageHeight() * scale) + 1, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        // The painter is closed at the end of the block before the image's pixels are read.
        s.renderPage(painter, 1, scale);
    }
    auto darkIn = [&](QRect r) {
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 200)
                    ++dark;
        return dark;
    };
    // The text box converted to pixels by the same scale the renderer used.
    const QRect textBox = findText(s.page(1), u"医嘱"_s)->box;
    const QRect textPx(int(textBox.left() * scale), int(textBox.top() * scale), int(textBox.width() * scale),
                       int(textBox.height() * scale));
    EXPECT_GT(darkIn(textPx), 10) << "the text is drawn in its box";
    // The rule at y 4000 is at pixel row 200, and it runs from pixel 25 to 570, so 500 pixels
    // starting at x 30 over rows 199 to 201 must be mostly dark.
    EXPECT_GT(darkIn(QRect(30, 199, 500, 3)), 400) << "the rule";
    // Pixel rows 300 to 499 are twips 6000 to 9980, below both the text and the rule, and must
    // stay blank.
    EXPECT_EQ(darkIn(QRect(0, 300, img.width(), 200)), 0) << "nothing else";
}

TEST(PrintSurfaceOutput, GlyphsStayInTheLineTheLayoutGaveThem)
{
    // Lines are one em apart; the substitute faces are taller than that, and
    // a heading drawn by their own metrics would reach into the next line.
    for (const QString& face : {u"宋体"_s, u"黑体"_s, u"楷体"_s})
    for (const bool bold : {false, true}) {
        A4Surface a;
        PrintSurface& s = a.s;
        s.StartDoc();
        s.setCurrentY(2000);
        s.setFontName(face);
        s.setFontSize(16);
        s.setFontBold(bold);
        s.Paragraph(u"长期医嘱单"_s);
        s.EndDoc();
        // At 0.2 the 320-twip em band of the 16-point line spans pixel rows 400 to 464.
        const double scale = 0.2;
        QImage img(int(s.PageWidth() * scale) + 1, int(s.PageHeight() * scale) + 1, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            s.renderPage(painter, 1, scale);
        }
        // top and bottom start outside the image, so a page with no dark pixel leaves bottom at -1
        // and fails the assert.
        int top = img.height(), bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 160) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0);
        // The em band is 16 points times 20 = 320 twips below y 2000; one pixel of slack is
        // allowed each way.
        const double bandTop = 2000 * scale, bandBottom = (2000 + 320) * scale;
        EXPECT_GE(top, bandTop - 1) << face.toStdString() << " bold " << bold;
        EXPECT_LE(bottom, bandBottom + 1) << face.toStdString() << " bold " << bold;
    }
}

// A cell's text that wraps is drawn with its lines one em apart, as the flow's
// lines are: two lines of a 9-point drug name fit a 0.3-inch row whole, as
// on the order sheets, where the substitute faces' own taller lines pushed
// the first line out of the row and cut it.
TEST(PrintSurfaceOutput, WrappedCellLinesAreOneEmApartInsideTheirRow)
{
    A4Surface a;
    PrintSurface& s = a.s;
    s.StartDoc();
    s.setFontName(u"宋体"_s);
    s.setCurrentY(1000);
    s.StartTable();
    // One 2000-twip column; the drug name is longer than the column and wraps.
    s.AddTable(u"<+2000"_s, QString(), TableRows{{u"注射用头孢哌酮钠舒巴坦钠加入生理盐水静滴"_s}});
    s.setTableCell(tcFontSize, 9);
    // Bottom alignment puts the two wrapped lines in the last two em bands of the row.
    s.setTableCell(tcAlign, 1, 0, 1, 0, taLeftBottom);
    // A 432-twip row holds two 9-point lines of 180 twips each, 360 in all.
    s.setTableCell(tcRowHeight, 0, 0, 1, 0, u"0.3in"_s);
    s.setTableBorder(tbNone);
    s.EndTable();
    s.EndDoc();
    const PrintOp cell = textOps(s.page(1)).at(0);
    ASSERT_TRUE(cell.wrap);
    const double scale = 0.5;
    // Only the top 3000 twips are rendered; the row sits near y 1000.
    QImage img(int(s.PageWidth() * scale) + 1, int(3000 * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        s.renderPage(painter, 1, scale);
    }
    // Ink rows of each line's em band, and where the ink begins and ends.
    const int em = 180, boxBottom = cell.box.top() + cell.box.height();
    int top = img.height(), bottom = -1;
    int inkOf[2] = {0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                const double twipY = y / scale;
                if (twipY >= boxBottom - 2 * em && twipY < boxBottom)
                    ++inkOf[twipY < boxBottom - em ? 0 : 1];
            }
    ASSERT_GE(bottom, 0);
    EXPECT_GE(top, (boxBottom - 2 * em) * scale - 1);
    EXPECT_LE(bottom, boxBottom * scale + 1);
    // Both lines are drawn whole: about as much ink in each.
    EXPECT_GT(inkOf[0], inkOf[1] / 2) << inkOf[0] << " " << inkOf[1];
    EXPECT_GT(inkOf[1], inkOf[0] / 2) << inkOf[0] << " " << inkOf[1];
}

// A row set to a height keeps it while its cells' texts fit, and grows to
// hold the lines of a wrapped text longer than its column: a prescription's
// drug name is printed whole, never cut at the row's edge.
TEST(PrintSurfaceTables, ARowOfASetHeightGrowsToHoldItsWrappedText)
{
    const struct {
        const char* name;
        QString text;
        int lines;  // the row's height in lines of 9 points, 0: as set
    } cases[] = {
        {"fits", u"板蓝根"_s, 0},
        {"two lines", u"复方丹参滴丸"_s, 2},
        {"three lines", u"注射用头孢哌酮钠舒巴坦钠"_s, 3},
        {"its own line break", u"板蓝根\n颗粒"_s, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        A4Surface a;
        PrintSurface& s = a.s;
        s.StartDoc();
        s.setCurrentY(1000);
        s.StartTable();
        s.AddTable(u"+0.7<in|+0.4>in"_s, QString(), TableRows{{c.text, u"1瓶"_s}, {u"甘草"_s, u"3g"_s}});
        s.setTableCell(tcFontSize, 9);
        // Body rows 1 and 2 set to 0.25in, 360 twips.
        s.setTableCell(tcRowHeight, 1, 0, 2, 1, u"0.25in"_s);
        s.setTableBorder(tbNone);
        s.EndTable();
        s.EndDoc();
        EXPECT_TRUE(cellsHoldTheirText(s.pages()));
        const PrintFont font{u"宋体"_s, 9};
        // The first row keeps 360 twips when its text fits, and otherwise takes tableRowHeightFor
        // the number of 9-point lines its text needs.
        const int first = c.lines == 0 ? 360 : tableRowHeightFor(c.lines, font);
        const PrintOp* quantity = cellOp(s.page(1), 0, 1, 1);
        const PrintOp* next = cellOp(s.page(1), 0, 2, 1);
        ASSERT_NE(quantity, nullptr);
        ASSERT_NE(next, nullptr);
        // Both cells are in column 1 with the same offset in their rows, so their tops differ by
        // the first row's height exactly.
        EXPECT_EQ(next->box.top(), quantity->box.top() + first);
        // With no header text the table starts at y 1000, so the cursor ends at 1000 plus both
        // rows, e.g. 1000 + 360 + 360 = 1720 when the text fits.
        EXPECT_EQ(s.CurrentY(), 1000 + first + 360) << "the next row as set";
    }
}

// The same text in faces that take turns on a page: each is placed by its
// own width and drawn in its own face and line band, as it is when written
// alone on a page (a width or a face of the text before must not carry over).
TEST(PrintSurfaceOutput, TextsInTurnsOfFacesAreLaidOutAndDrawnAsAlone)
{
    struct Face {
        QString name;
        double size;
        bool bold;
    };
    const Face faces[] = {
        {u"宋体"_s, 10, false}, {u"黑体"_s, 16, true}, {u"宋体"_s, 10, true},
        {u"宋体"_s, 12, false}, {u"楷体"_s, 10, false},
    };
    const int n = int(std::size(faces));
    const QString text = u"合计金额：199.24"_s;
    // Line i takes face i mod 5 and is right-aligned on odd lines, centred on even ones, at y 1500
    // + 500 i.
    const auto write = [&](PrintSurface& s, int line) {
        const Face& f = faces[line % n];
        s.setFontName(f.name);
        s.setFontSize(f.size);
        s.setFontBold(f.bold);
        s.setTextAlign(line % 2 ? taRightTop : taCenterTop);
        s.setCurrentY(1500 + line * 500);
        s.Paragraph(text);
    };
    const double scale = 0.1;
    const auto render = [&](const PrintSurface& s) {
        QImage img(int(s.PageWidth() * scale) + 1, int(s.PageHeight() * scale) + 1, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        s.renderPage(painter, 1, scale);
        return img;
    };
    // Every face twice, the second round after all the others.
    A4Surface all;
    all.s.StartDoc();
    for (int line = 0; line < 2 * n; ++line)
        write(all.s, line);
    all.s.EndDoc();
    // The page with all ten lines, each face written twice.
    const QImage page = render(all.s);
    const std::vector<PrintOp> ops = textOps(all.s.page(1));
    ASSERT_EQ(int(ops.size()), 2 * n);
    for (int line = 0; line < 2 * n; ++line) {
        A4Surface one;
        one.s.StartDoc();
        write(one.s, line);
        one.s.EndDoc();
        const PrintOp alone = textOps(one.s.page(1)).at(0);
        // Each line's box and font must equal those of the same line written alone on a fresh
        // page.
        EXPECT_EQ(ops[size_t(line)].box, alone.box) << "line " << line;
        EXPECT_EQ(ops[size_t(line)].font, alone.font) << "line " << line;
        const QImage lone = render(one.s);
        // A 500-twip strip starting 100 twips above the line, from 1400 + 500 i, is compared pixel
        // by pixel with the lone page's strip.
        const int top = int((1500 + line * 500 - 100) * scale), height = int(500 * scale);
        EXPECT_EQ(page.copy(0, top, page.width(), height), lone.copy(0, top, lone.width(), height)) << "line " << line;
    }
}

TEST(PrintSurfacePreview, PageZoomAndModes)
{
    A4Surface a;
    PrintSurface& s = a.s;
    // Gives the widget a size so grab() below has something to paint.
    s.resize(600, 400);
    // Before any document the preview page is 1.
    EXPECT_EQ(s.PreviewPage(), 1);
    fourPages(s);
    // Each step's expected page, zoom and mode after it ran: page 9 is clamped to 4 and page 0 to
    // 1, setZoom switches the mode to percentage, and code 7 leaves the mode as it was.
    struct Step {
        std::function<void()> act;
        int page;
        double zoom;
        int mode;
    } steps[] = {
        {[&] { s.setPreviewPage(3); }, 3, 100, zmWholePage},
        {[&] { s.setPreviewPage(9); }, 4, 100, zmWholePage},
        {[&] { s.setPreviewPage(0); }, 1, 100, zmWholePage},
        {[&] { s.setZoomMode(zmTwoPages); }, 1, 100, zmTwoPages},
        {[&] { s.setZoom(150); }, 1, 150, zmPercentage},
        {[&] { s.setZoomMode(7); }, 1, 150, zmPercentage},
        {[&] { s.setZoomMode(zmThumbnail); }, 1, 150, zmThumbnail},
    };
    for (const Step& st : steps) {
        st.act();
        EXPECT_EQ(s.PreviewPage(), st.page);
        EXPECT_EQ(s.Zoom(), st.zoom);
        EXPECT_EQ(s.ZoomMode(), st.mode);
        // Each mode is painted once through grab(), which must yield an image.
        const QImage shot = s.grab().toImage();   // paints every mode without failing
        EXPECT_FALSE(shot.isNull());
    }
    // A new document shows its first page again.
    s.setPreviewPage(4);
    // The fresh document moves the preview back to page 1 from page 4.
    fourPages(s);
    EXPECT_EQ(s.PreviewPage(), 1);
}

TEST(PrintSurfaceTables, GridControlMergedCellsAndTicks)
{
    FlexGrid grid;
    // Four columns: 科室 and 金额 get left and right alignment from '<' and '>'.
    grid.setFormatString(u"<代码|<科室|>金额|打印"_s);
    grid.setRows(3);
    // Column 0 is hidden, so the printed columns are renumbered: 科室 is 0, 金额 1, 打印 2.
    grid.setColHidden(0, true);
    grid.setColWidth(1, 1400);
    grid.setColWidth(2, 1000);
    grid.setColWidth(3, 600);
    grid.setColDataType(3, flexDTBoolean);
    // Grid row 0 holds the header, so data rows go to 1 and 2.
    const QStringList rows[] = {{u"01"_s, u"内科"_s, u"12.5"_s, u"1"_s}, {u"02"_s, u"内科"_s, u"7"_s, u"0"_s}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            grid.setTextMatrix(r + 1, c, rows[r].at(c));
    // Free merging on column 1 joins the two equal "内科" cells into one that spans both row
    // heights.
    grid.setMergeCells(flexMergeFree);
    grid.setMergeCol(1, true);
    grid.setFont(QFont(u"宋体"_s, 9));   // not the desktop's, which the stored page would carry

    PrintSurface s;
    s.StartDoc();
    s.setTextAlign(taLeftMiddle);
    s.RenderControl(grid);
    s.EndDoc();
    const PrintPage& p = s.page(1);
    EXPECT_FALSE(p.texts().contains(u"01"_s)) << "hidden column";
    const PrintOp* dept = cellOp(p, 0, 1, 0);
    ASSERT_NE(dept, nullptr);
    EXPECT_EQ(dept->text, u"内科"_s);
    // The lower half of the merged cell prints no op of its own.
    EXPECT_EQ(cellOp(p, 0, 2, 0), nullptr) << "covered by the merged cell";
    EXPECT_EQ(dept->box.height(), grid.RowHeight(1) + grid.RowHeight(2));
    const PrintOp* amount = cellOp(p, 0, 1, 1);
    ASSERT_NE(amount, nullptr);
    // The amount column lies right of the 1400-twip column and is 1000 twips wide.
    const int pad = amount->box.left() - (s.MarginLeft() + 1400);
    // The amount cell spans margin + 1400 to margin + 2400 and its text has the same padding on
    // both sides.
    EXPECT_GT(pad, 0);
    EXPECT_EQ(amount->box.right() + 1 + pad, s.MarginLeft() + 2400);
    EXPECT_EQ(amount->align, taRightMiddle);
    // The boolean column prints a ticked box for "1" and an empty box for "0".
    EXPECT_EQ(cellOp(p, 0, 1, 2)->text, u"☑"_s);
    EXPECT_EQ(cellOp(p, 0, 2, 2)->text, u"☐"_s);
    // Every shown cell, the merged one once, gets its grid rule box.
    EXPECT_TRUE(matchesGolden(s.pages(), u"grid_merged_cells_and_ticks"_s));
}

TEST(PrintSurfaceOutput, VisibleControlPrintsThroughItsProgressBox)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"shown.pdf"_s);
    A4Surface a;
    fourPages(a.s);
    // Title, cancel text, a page line with %d for the page number, and a line with two %s slots.
    a.s.setPrintProgressTexts(u"打印..."_s, u"放弃"_s, u"正在打印第 %d 页"_s, u"on the %s on %s"_s);
    // Shown on screen, the control prints through its progress box rather than silently.
    a.s.show();
    a.s.printer().setOutputFormat(QPrinter::PdfFormat);
    a.s.printer().setOutputFileName(path);
    // Pages 2 to 3 go to the control's own printer, set to write a PDF, so the file holds two
    // pages.
    ASSERT_TRUE(a.s.PrintDoc(2, 3));
    EXPECT_EQ(pdfPages(path), 2);
    EXPECT_TRUE(pdfText(path).contains(u"第 3 页 共 4 页"_s));
    // A reversed range prints nothing and returns false.
    EXPECT_FALSE(a.s.PrintDoc(3, 2));
}
