/*
 * Tests of FlexGrid, a table widget addressed by row and column with fixed heading rows, driven
 * through its own calls and through key and mouse events sent to the widget and to its open cell
 * editor. The helpers at the top build those events; the FlexGridWidget fixture makes a shown,
 * editable grid and logs BeforeEdit, ValidateEdit, AfterEdit and KeyDownEdit in the order they
 * arrive, with flags that let a test cancel the first two. Many tests compare the grid with its
 * item model and with the extra views laid over its fixed rows and columns, and check that sizes
 * in twips agree with pixels.
 */
#include "platform/AppError.h"
#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"
#include "platform/Keys.h"
#include "platform/Twips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Press then release, each sent synchronously, so the grid has acted on the key when this returns;
// typeInto passes key 0, so only the text carries the character.
void sendKey(QWidget* target, int key, const QString& text = QString(),
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Where the keys of the open cell editor go: the editor, which has the
// focus (a list that takes typed text has it, not its text box).
QWidget* editTarget(const FlexGrid& grid)
{
    return grid.editorWidget();
}

void typeInto(QWidget* target, const QString& text)
{
    for (QChar ch : text)
        sendKey(target, 0, QString(ch));
}

// Aims at the centre of the cell's visual rectangle in viewport coordinates; a release carries no
// held buttons, a press or double click carries the left one.
void mouse(FlexGrid& grid, QEvent::Type type, int row, int col)
{
    const QPoint at = grid.visualRect(grid.model()->index(row, col)).center();
    QMouseEvent event(type, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &event);
}

void click(FlexGrid& grid, int row, int col)
{
    mouse(grid, QEvent::MouseButtonPress, row, col);
    mouse(grid, QEvent::MouseButtonRelease, row, col);
}

// A shown, editable grid of 4 columns: heading row and three data rows,
// recording the edit events in order.
class FlexGridWidget : public ::testing::Test
{
protected:
    // The format string gives 4 columns and heading row 0; setRows(4) adds data rows 1-3, filled
    // with rNcM texts so an untouched cell such as r1c1 is recognisable.
    void SetUp() override
    {
        grid.resize(700, 300);
        grid.setFormatString(u"<类别|<名称|>数量|>金额"_s);
        grid.setRows(4);
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                grid.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        grid.setEditable(flexEDKbdMouse);
        grid.show();
        // The handlers read the fixture's flags at each emission, so a test may flip cancelBefore
        // or cancelValidate between steps.
        QObject::connect(&grid, &FlexGrid::BeforeEdit, [this](int r, int c, bool& cancel) {
            log << QStringLiteral("Before %1,%2").arg(r).arg(c);
            cancel = cancelBefore;
        });
        QObject::connect(&grid, &FlexGrid::ValidateEdit, [this](int r, int c, bool& cancel) {
            // ValidateEdit logs EditText, the text about to be stored; AfterEdit logs TextMatrix,
            // the text actually stored.
            log << QStringLiteral("Validate %1,%2 %3").arg(r).arg(c).arg(grid.EditText());
            cancel = cancelValidate;
        });
        QObject::connect(&grid, &FlexGrid::AfterEdit, [this](int r, int c) {
            log << QStringLiteral("After %1,%2 %3").arg(r).arg(c).arg(grid.TextMatrix(r, c));
        });
        QObject::connect(&grid, &FlexGrid::KeyDownEdit, [this](int r, int c, int& key, int) {
            log << QStringLiteral("KeyDownEdit %1,%2 %3").arg(r).arg(c).arg(key);
        });
        // Cell (1,1) is current before each test, so the first typed key edits it.
        grid.Select(1, 1);
    }

    FlexGrid grid;
    QStringList log;
    bool cancelBefore = false;
    bool cancelValidate = false;
};

} // namespace

// ---- cells and layout -----------------------------------------------------------------

TEST(FlexGrid, FormatStringSetsHeadingsAlignmentAndColumns)
{
    FlexGrid grid;
    // Each |-separated entry titles a column; a leading <, > or ^ gives left, right or centred
    // alignment and no sign leaves general alignment. The grid gains one fixed heading row and no
    // data rows.
    grid.setFormatString(u"<类别|>单价|^数量|备注"_s);
    EXPECT_EQ(grid.Cols(), 4);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 0), u"类别"_s);
    EXPECT_EQ(grid.TextMatrix(0, 2), u"数量"_s);
    EXPECT_EQ(grid.ColAlignment(0), flexAlignLeftCenter);
    EXPECT_EQ(grid.ColAlignment(1), flexAlignRightCenter);
    EXPECT_EQ(grid.ColAlignment(2), flexAlignCenterCenter);
    EXPECT_EQ(grid.ColAlignment(3), flexAlignGeneral);

    // A grid laid out with more columns keeps them; the extra ones stay untitled.
    FlexGrid wide;
    // A format string with fewer entries than existing columns titles only the first ones.
    wide.setCols(24);
    wide.setFormatString("<a|<b");
    EXPECT_EQ(wide.Cols(), 24);
    EXPECT_EQ(wide.TextMatrix(0, 23), "");
}

TEST(FlexGrid, RowsColsAndFixedRowsResizeTheTable)
{
    FlexGrid grid;
    grid.setCols(3);
    // Shrinking to 3 rows drops row 4 with its text, so growing back shows it empty rather than
    // restored.
    grid.setRows(5);
    grid.setTextMatrix(4, 2, "last");
    grid.setRows(3);
    EXPECT_EQ(grid.Rows(), 3);
    grid.setRows(5);
    EXPECT_EQ(grid.TextMatrix(4, 2), "");  // dropped rows come back empty

    // The workload heading: emptied completely, then 3 rows of which 2 fixed.
    grid.setRows(0);
    // With no rows and no columns FixedRows falls to 0; the heading is then rebuilt as 3 rows with
    // the first 2 fixed before the format string titles row 0.
    grid.setCols(0);
    EXPECT_EQ(grid.FixedRows(), 0);
    grid.setRows(3);
    grid.setFixedRows(2);
    grid.setFormatString(u"<科室代码|<科室名称|<医生姓名"_s);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 2), u"医生姓名"_s);
}

TEST(FlexGrid, AccessOutsideTheGridRaises)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(2);
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // Each call reaches just outside the 2x2 grid: row 2, column -1 or 2, row 5, index 4; each
    // must throw AppError number 381 rather than clamp or be ignored.
    const Case cases[] = {
        {"TextMatrix row", [&] { grid.TextMatrix(2, 0); }},
        {"TextMatrix col", [&] { grid.setTextMatrix(0, -1, "x"); }},
        {"Row", [&] { grid.setRow(5); }},
        {"RemoveItem", [&] { grid.RemoveItem(2); }},
        {"AddItem index", [&] { grid.AddItem("", 4); }},
        {"ColWidth", [&] { grid.setColWidth(3, 100); }},
        {"RowStatus", [&] { grid.RowStatus(-1); }},
        {"Cell range", [&] { grid.setCell(flexcpBackColor, 0, 0, 2, 1, QColor(Qt::red)); }},
        {"row written whole, past the last row", [&] {
             QString texts[] = {u"a"_s, u"b"_s};
             grid.setRowTexts(2, texts, 2);
         }},
        {"row written whole, past the last column", [&] {
             QString texts[] = {u"a"_s, u"b"_s, u"c"_s};
             grid.setRowTexts(1, texts, 3);
         }},
        {"cell colour, past the last column", [&] { grid.setCellForeColor(1, 2, 1, 2, Qt::red); }},
    };
    // ADD_FAILURE runs only when the call returns normally; an exception other than AppError
    // leaves the test and fails it as well.
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        try {
            tc.call();
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, 381);
        }
    }
}

TEST(FlexGrid, WidthsInTwipsSurviveHidingAndSorting)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(4);
    // ColWidth and RowHeight are in twips, columnWidth and rowHeight in pixels; these expectations
    // put 15 twips to a pixel (1500 gives 100, 450 gives 30).
    grid.setColWidth(1, 1500);
    // Hiding keeps the twips width, so showing again brings back 100 pixels rather than zero.
    grid.setColHidden(1, true);
    EXPECT_EQ(grid.ColWidth(1), 1500);
    EXPECT_TRUE(grid.isColumnHidden(1));
    grid.setColHidden(1, false);
    EXPECT_EQ(grid.columnWidth(1), 100);

    grid.setRowHidden(2, true);
    grid.setRowHeight(3, 450);
    grid.setTextMatrix(1, 0, "c");
    grid.setTextMatrix(2, 0, "a");
    grid.setTextMatrix(3, 0, "b");
    // Rows 1-3 sorted ascending on column 0 turn c, a, b into a, b, c: the hidden row 2 (a) moves
    // to row 1 and the tall row 3 (b) to row 2, carrying their states.
    grid.Select(1, 0, 3, 0);
    grid.setSort(flexSortStringAscending);
    // The hidden row and the tall row moved with their cells.
    EXPECT_EQ(grid.TextMatrix(1, 0), "a");
    EXPECT_TRUE(grid.RowHidden(1));
    EXPECT_TRUE(grid.isRowHidden(1));
    EXPECT_EQ(grid.RowHeight(2), 450);
    EXPECT_EQ(grid.rowHeight(2), 30);
    EXPECT_EQ(grid.columnWidth(1), 100);
}

TEST(FlexGrid, RowsShowTheirHeightsAfterEverySortOrSubtotal)
{
    struct Case
    {
        const char* what;
        std::function<void(FlexGrid&)> change;
    };
    // Sorts every data row descending on column 0, whose texts b to f (from 'a' + r) put the rows
    // in reverse order.
    const auto sortDown = [](FlexGrid& g) {
        g.Select(1, 0, g.Rows() - 1, 0);
        g.setSort(flexSortStringDescending);
    };
    const Case cases[] = {
        {"plain rows", [&](FlexGrid& g) { sortDown(g); }},
        {"tall row sorted, then of the default height, sorted again",
         [&](FlexGrid& g) {
             g.setRowHeight(1, 450);
             sortDown(g);
             // After the descending sort the tall row is at the bottom; -1 gives it the default
             // height again before it is sorted back up.
             g.setRowHeight(g.Rows() - 1, -1);
             g.Select(1, 0, g.Rows() - 1, 0);
             g.setSort(flexSortStringAscending);
         }},
        {"hidden row dropped, rows added again",
         [&](FlexGrid& g) {
             // Row 5 is hidden, dropped by setRows(4) and brought back by setRows(6); the view's
             // hidden state and heights must then match the grid's.
             g.setRowHidden(5, true);
             g.setRows(4);
             g.setRows(6);
             g.setTextMatrix(5, 0, "z");
             sortDown(g);
         }},
        {"row shown again, then subtotals",
         [&](FlexGrid& g) {
             g.setRowHidden(2, true);
             sortDown(g);
             // After the descending sort the hidden row (text c) sits second from the bottom;
             // showing it there checks that the view follows a row that moved.
             g.setRowHidden(g.Rows() - 2, false);
             g.Subtotal(flexSTSum, 0, 1);
         }},
        {"subtotal row given a height, subtotals cleared",
         [&](FlexGrid& g) {
             // Subtotal rows get 900 twips and are then removed by flexSTClear; the remaining
             // rows' view heights must still match their twips.
             g.Subtotal(flexSTSum, 0, 1);
             for (int r = 1; r < g.Rows(); ++r)
                 if (g.IsSubtotal(r))
                     g.setRowHeight(r, 900);
             g.Subtotal(flexSTClear);
         }},
        {"font changed, then sorted",
         [&](FlexGrid& g) {
             g.setRowHeight(3, 600);
             g.setFontSize(g.FontSize() * 2);
             sortDown(g);
         }},
    };
    // Each case starts from a heading and 5 data rows and ends by comparing, row by row, the
    // view's hidden state with RowHidden and, for shown rows, the pixel height with twipsToPixels
    // of RowHeight.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlexGrid grid;
        grid.setCols(2);
        grid.setRows(6);
        for (int r = 1; r < 6; ++r) {
            grid.setTextMatrix(r, 0, QString(QChar(u'a' + r)));
            grid.setTextMatrix(r, 1, QString::number(r));
        }
        c.change(grid);
        for (int r = 0; r < grid.Rows(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(grid.isRowHidden(r), grid.RowHidden(r));
            if (!grid.RowHidden(r)) {
                EXPECT_EQ(grid.rowHeight(r), twipsToPixels(grid.RowHeight(r)));
            }
        }
    }
}

TEST(FlexGrid, RowsOfDefaultHeightFollowTheFont)
{
    FlexGrid grid;
    grid.setCols(1);
    grid.setRows(3);
    // Row 2 gets 300 twips (20 pixels) of its own; row 1 keeps the default, which must grow with
    // the doubled font and still read back in twips.
    grid.setRowHeight(2, 300);
    const int before = grid.rowHeight(1);
    grid.setFontSize(grid.FontSize() * 2);
    EXPECT_GT(grid.rowHeight(1), before);
    EXPECT_EQ(grid.RowHeight(1), pixelsToTwips(grid.rowHeight(1)));
    EXPECT_EQ(grid.rowHeight(2), 20);  // a height of its own stays

    // A default set for the grid holds for rows added after, in the views of
    // the fixed rows and columns too, so that they stay in line.
    grid.setDefaultRowHeight(450);
    grid.setRows(5);
    EXPECT_EQ(grid.rowHeight(4), 30);
    EXPECT_EQ(grid.RowHeight(4), 450);
    EXPECT_EQ(grid.rowHeight(2), 20);
    for (QTableView* view : grid.findChildren<QTableView*>())
        EXPECT_EQ(view->verticalHeader()->defaultSectionSize(), 30);
}

TEST(FlexGrid, ComboListShowsTheTextAndKeepsTheValue)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(3);
    // Entries are value;text after # and separated by |; the cell stores the value, while
    // displayText and the model's display role give the text.
    grid.setColComboList(1, u"#0;长期|#1;临时"_s);
    grid.setTextMatrix(1, 1, "0");
    grid.setTextMatrix(2, 1, "1");
    EXPECT_EQ(grid.TextMatrix(1, 1), "0");
    EXPECT_EQ(grid.displayText(1, 1), u"长期"_s);
    EXPECT_EQ(grid.displayText(2, 1), u"临时"_s);
    EXPECT_EQ(grid.model()->data(grid.model()->index(2, 1)).toString(), u"临时"_s);
}

TEST(FlexGrid, ColumnFormatChangesOnlyTheDisplay)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(2);
    grid.setTextMatrix(0, 1, u"金额"_s);
    grid.setTextMatrix(1, 1, "1234.5");
    // The format changes only what is shown: 1234.5 displays as 1,234.50 while TextMatrix and
    // ValueMatrix keep the stored value.
    grid.setColFormat(1, "##,###,##0.00");
    EXPECT_EQ(grid.TextMatrix(1, 1), "1234.5");
    EXPECT_EQ(grid.displayText(1, 1), "1,234.50");
    EXPECT_EQ(grid.displayText(0, 1), u"金额"_s);  // headings are not formatted
    EXPECT_DOUBLE_EQ(grid.ValueMatrix(1, 1), 1234.5);
}

// A cell's text is drawn unelided: a number wider than its cell would lose
// digits at one end and read as another number, so it is painted as the
// overflow mark; other texts and numbers that fit are painted as shown.
TEST(FlexGrid, NumbersTooWideForTheirCellArePaintedAsTheOverflowMark)
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(2);
    const QFontMetrics metrics(grid.font());
    struct Case {
        const char* text;
        const char* format;
        bool marked;
    };
    // Only the numbers too wide are expected as a run of # no wider than the column; the long text
    // and the date-time string are painted as their display text even where they do not fit.
    const Case cases[] = {
        {"1234567890123.5", "###0.00", true},
        {"-98765432109876", "", true},
        {"12.5", "###0.00", false},
        {"一段比列宽得多的说明文字一段比列宽得多的说明文字", "", false},
        {"2024-03-05 08:00:00", "", false},
    };
    // 900 twips is 60 pixels, the width each case below is painted in.
    grid.setColWidth(1, 900);   // 60 pixels
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        grid.setColFormat(1, QString::fromLatin1(c.format));
        grid.setTextMatrix(1, 1, QString::fromUtf8(c.text));
        const QString painted = grid.paintedText(1, 1);
        if (c.marked) {
            EXPECT_FALSE(painted.isEmpty());
            EXPECT_EQ(painted, QString(painted.size(), QLatin1Char('#')));
            EXPECT_LE(metrics.horizontalAdvance(painted), grid.columnWidth(1));
        } else {
            EXPECT_EQ(painted, grid.displayText(1, 1));
        }
    }
    // Wide enough, the whole number.
    grid.setColFormat(1, "###0.00");
    grid.setTextMatrix(1, 1, "1234567890123.5");
    // At 6000 twips (400 pixels) the same number fits and is painted with its format applied, two
    // decimals.
    grid.setColWidth(1, 6000);
    EXPECT_EQ(grid.paintedText(1, 1), "1234567890123.50");
}

// The overflow mark at its boundary, as the cell is painted: a number
// exactly as wide as the room its cell has for text (the cell less the text
// margins and the grid line) paints whole, one pixel more gives the mark;
// and paintedText tells what is painted.
TEST(FlexGrid, TheOverflowMarkStartsOnePixelPastTheCellsRoom)
{
    // The cell's grabbed image together with what paintedText reports for it, so the two can be
    // checked against each other.
    struct Painted
    {
        QImage image;
        QString text;
    };
    // Cell (1, 1) of a shown grid, its column `width` pixels wide.
    const auto paint = [](const QString& text, int width, int alignment) {
        // A fresh grid per call, shown with events processed before the grab so the cell is
        // painted; the window is 200 pixels wider than the column.
        FlexGrid grid;
        grid.setCols(2);
        grid.setRows(2);
        grid.setColAlignment(1, alignment);
        grid.setColWidth(1, pixelsToTwips(width));
        grid.setTextMatrix(1, 1, text);
        grid.resize(width + 200, 100);
        grid.show();
        QApplication::processEvents();
        const QRect cell = grid.visualRect(grid.model()->index(1, 1));
        return Painted{grid.viewport()->grab(cell).toImage(), grid.paintedText(1, 1)};
    };
    FlexGrid probe;
    // The room for text is the column less a margin on each side, taken as the style's focus-frame
    // margin plus one pixel, and less one pixel for the grid line when grid lines are shown.
    const int margins = 2 * (probe.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &probe) + 1);
    const int gridLine = probe.showGrid() ? 1 : 0;
    for (const char* number : {"12345.67", "-9876543", "1,234,567.50"}) {
        for (const int alignment : {flexAlignRightCenter, flexAlignLeftCenter}) {
            SCOPED_TRACE(number);
            SCOPED_TRACE(alignment);
            const QString text = QString::fromLatin1(number);
            // exact is the narrowest column in which the text paints whole; each number and
            // alignment is painted at exact, at exact plus 40 and at exact less one.
            const int exact = QFontMetrics(probe.font()).horizontalAdvance(text) + margins + gridLine;
            const Painted whole = paint(text, exact, alignment);
            EXPECT_EQ(whole.text, text);
            // Painted as in a cell with room to spare: no digit cut.
            const Painted roomy = paint(text, exact + 40, alignment);
            const int w = whole.image.width();
            // The narrow cell's image must equal the same-size strip of the roomy one, taken from
            // the left edge for left alignment and from the right edge otherwise, so no digit was
            // clipped.
            const QRect same(alignment == flexAlignLeftCenter ? 0 : roomy.image.width() - w, 0, w,
                             whole.image.height());
            EXPECT_TRUE(whole.image == roomy.image.copy(same));

            // One pixel less gives a run of # only, and painting that run as plain text must give
            // the same image, so paintedText reports exactly what is drawn.
            const Painted marked = paint(text, exact - 1, alignment);
            EXPECT_FALSE(marked.text.isEmpty());
            EXPECT_EQ(marked.text, QString(marked.text.size(), QLatin1Char('#')));
            // The mark is what the cell shows.
            EXPECT_TRUE(marked.image == paint(marked.text, exact - 1, alignment).image);
        }
    }
}

TEST(FlexGrid, CellPropertiesOverRanges)
{
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(3);
    // setCell takes a property and either one cell or a range (row, col, row2, col2); cells never
    // set read back the palette's base and text colours and general alignment.
    grid.setCell(flexcpBackColor, 1, 1, 2, 3, QColor(255, 255, 192));
    // The number 0x0000FF is expected back as QColor(255, 0, 0), so its lowest byte is taken as
    // red.
    grid.setCell(flexcpForeColor, 1, 0, 0x0000FF);  // a colour number: red
    grid.setCell(flexcpText, 2, 0, "x");
    grid.setCellAlignment(0, 0, 0, 3, flexAlignCenterCenter);
    EXPECT_EQ(grid.Cell(flexcpBackColor, 2, 3).value<QColor>(), QColor(255, 255, 192));
    EXPECT_EQ(grid.Cell(flexcpBackColor, 1, 0).value<QColor>(), grid.palette().color(QPalette::Base));
    EXPECT_EQ(grid.Cell(flexcpForeColor, 1, 0).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(grid.Cell(flexcpText, 2, 0).toString(), "x");
    EXPECT_EQ(grid.Cell(flexcpAlignment, 0, 3).toInt(), flexAlignCenterCenter);
    EXPECT_EQ(grid.Cell(flexcpAlignment, 1, 3).toInt(), flexAlignGeneral);

    // Cells coloured together look alike until one of them is changed alone.
    grid.setCellForeColor(2, 3, 2, 3, Qt::blue);
    grid.setCellFontBold(2, 3, 2, 3, true);
    // (2,3) keeps the range's back colour under its own fore colour and bold, while (1,3) has only
    // the range's back colour.
    EXPECT_EQ(grid.Cell(flexcpBackColor, 2, 3).value<QColor>(), QColor(255, 255, 192));
    EXPECT_EQ(grid.Cell(flexcpForeColor, 2, 3).value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(grid.Cell(flexcpFontBold, 2, 3).toBool());
    EXPECT_EQ(grid.Cell(flexcpBackColor, 1, 3).value<QColor>(), QColor(255, 255, 192));
    EXPECT_EQ(grid.Cell(flexcpForeColor, 1, 3).value<QColor>(), grid.palette().color(QPalette::Text));
    EXPECT_FALSE(grid.Cell(flexcpFontBold, 1, 3).toBool());
    // Clear resets looks as well as texts: back colour and bold return to their defaults.
    grid.Clear();
    EXPECT_EQ(grid.Cell(flexcpBackColor, 2, 3).value<QColor>(), grid.palette().color(QPalette::Base));
    EXPECT_FALSE(grid.Cell(flexcpFontBold, 2, 3).toBool());
}

// ---- rows and position ----------------------------------------------------------------

TEST(FlexGrid, AddItemAndRemoveItemKeepTheCurrentRowOnItsCells)
{
    FlexGrid grid;
    grid.setCols(2);
    // Each AddItem appends one row after the heading, tabs separating its cells: 4 items give 5
    // rows.
    for (int i = 1; i <= 4; ++i)
        grid.AddItem(QStringLiteral("k%1\tv%1").arg(i));
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(4, 1), "v4");
    int changes = 0;
    QObject::connect(&grid, &FlexGrid::RowColChange, [&] { ++changes; });

    // RowColChange fires only on a real move, so the second setRow(3) leaves the count at 1.
    grid.setRow(3);
    grid.setRow(3);  // no move, no event
    EXPECT_EQ(changes, 1);

    // Inserting at 2, above current row 3, moves the current row to 4 so it stays on k3; the new
    // row reads flexRowWritten.
    grid.AddItem("new", 2);  // inserted above the current row
    EXPECT_EQ(grid.TextMatrix(2, 0), "new");
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.TextMatrix(grid.Row(), 0), "k3");
    EXPECT_EQ(grid.RowStatus(2), flexRowWritten);

    // Removing row 1, above the cursor, takes it back from 4 to 3, still on k3.
    grid.RemoveItem(1);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.TextMatrix(grid.Row(), 0), "k3");

    grid.setRow(grid.Rows() - 1);
    // Removing the current row when it is the last leaves the cursor on the new last row.
    grid.RemoveItem(grid.Rows() - 1);  // the current, last row
    EXPECT_EQ(grid.Row(), grid.Rows() - 1);

    // Inserting below the current row of an empty list: the heading row is current.
    grid.setRows(1);
    EXPECT_EQ(grid.Row(), 0);
    // With only the heading row the current row is 0; inserting at 1 adds a row below without
    // moving the cursor off row 0.
    grid.AddItem("", grid.Row() + 1);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Row(), 0);
}

TEST(FlexGrid, SelectSetsBothCornersAndRowCollapsesThem)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(5);
    int selChanges = 0;
    QObject::connect(&grid, &FlexGrid::SelChange, [&] { ++selChanges; });
    // Select sets the current cell (1,0) and the far corner (3,2); setRow collapses the selection
    // onto the new current cell, while setRowSel moves only the far corner. Each of the three
    // calls fires SelChange once.
    grid.Select(1, 0, 3, 2);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.RowSel(), 3);
    EXPECT_EQ(grid.ColSel(), 2);
    grid.setRow(2);
    EXPECT_EQ(grid.RowSel(), 2);
    EXPECT_EQ(grid.ColSel(), grid.Col());
    grid.setRowSel(4);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.RowSel(), 4);
    EXPECT_EQ(selChanges, 3);
}

TEST(FlexGrid, ClickMovesTheCurrentCellBeforeClickFires)
{
    FlexGrid grid;
    grid.resize(500, 300);
    grid.setCols(3);
    grid.setRows(4);
    grid.show();
    int rowAtClick = -1;
    QObject::connect(&grid, &FlexGrid::Click, [&] { rowAtClick = grid.RowSel(); });
    // Click's handler reads RowSel, which must already be 2 when it runs.
    click(grid, 2, 1);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(rowAtClick, 2);
    // A click on heading row 0 leaves the cursor on row 2.
    click(grid, 0, 1);  // the heading row is not a place for the cursor
    EXPECT_EQ(grid.Row(), 2);
}

TEST(FlexGrid, HeadingsStayOverTheScrolledTable)
{
    FlexGrid grid;
    grid.resize(400, 200);
    grid.setCols(3);
    grid.setRows(60);
    for (int r = 1; r < 60; ++r)
        grid.setTextMatrix(r, 0, QString::number(r));
    grid.show();
    QApplication::processEvents();
    // Moving to 50 scrolls the table; moving back to 20 must scroll so that row 20 starts at or
    // below the heading's height, not under the heading view.
    grid.setRow(50);
    grid.setRow(20);  // scrolled up to: it shows below the heading, not under it
    const int heading = grid.rowHeight(0);
    EXPECT_GE(grid.visualRect(grid.model()->index(20, 0)).top(), heading);
    EXPECT_GT(grid.verticalScrollBar()->value(), 0);

    int clicks = 0;
    QObject::connect(&grid, &FlexGrid::Click, [&] { ++clicks; });
    // The top line of the view shows the heading, whatever lies under it.
    QWidget* target = grid.childAt(grid.viewport()->mapTo(&grid, QPoint(5, heading / 2)));
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target, grid.viewport());
    const QPoint at = target->mapFrom(&grid, grid.viewport()->mapTo(&grid, QPoint(5, heading / 2)));
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    EXPECT_EQ(grid.Row(), 20);
    EXPECT_EQ(clicks, 1);
}

// The views over the fixed cells (the order list's status marks down the
// left, the headings along the top) show, at every point of the window, the
// row and the column the table shows there, however rows or columns came to
// be more than the window holds and the grid was moved to the new ones.
TEST(FlexGrid, FixedCellsScrollWithTheTableHoweverItGrows)
{
    // Writes row/column texts into rows first to end-1 of both columns, so each cell shows its own
    // position.
    const auto fill = [](FlexGrid& g, int first, int end) {
        for (int r = first; r < end; ++r)
            for (int c = 0; c < 2; ++c)
                g.setTextMatrix(r, c, u"%1/%2"_s.arg(r).arg(c));
    };
    struct Case
    {
        const char* what;
        std::function<void(FlexGrid&)> add;
    };
    // Each case takes the grid past what its window holds in another way: rows appended, inserted,
    // refilled, given by a row source, or columns added, then moves to the last one.
    const Case cases[] = {
        {"rows appended one by one",
         [&](FlexGrid& g) {
             for (int n = 0; n < 30; ++n) {
                 g.setRows(g.Rows() + 1);
                 fill(g, g.Rows() - 1, g.Rows());
                 g.setRow(g.Rows() - 1);
                 g.setRowSel(g.Rows() - 1);
             }
         }},
        {"rows added by AddItem",
         [](FlexGrid& g) {
             for (int n = 0; n < 30; ++n) {
                 g.AddItem(u"a%1/0\ta%1/1"_s.arg(n));
                 g.setRow(g.Rows() - 1);
             }
         }},
        {"rows refilled",
         [&](FlexGrid& g) {
             g.refillRows(1, 60, [&](int r) { fill(g, r, r + 1); });
             g.setRow(g.Rows() - 1);
         }},
        {"a row source",
         [](FlexGrid& g) {
             g.setRowSource(1, std::make_shared<TypedRows<int>>(std::vector<int>(60, 0),
                                                                [](int, int col) { return u"s%1"_s.arg(col); }));
             g.setRow(g.Rows() - 1);
         }},
        {"columns added",
         [](FlexGrid& g) {
             g.setCols(20);
             g.setCol(19);
         }},
    };
    // Each grid starts at 300x200 pixels with one fixed column and 6 rows, so the growth in every
    // case must scroll one of the bars.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlexGrid grid;
        grid.resize(300, 200);
        grid.setCols(2);
        grid.setFixedCols(1);
        grid.setRows(6);
        fill(grid, 1, 6);
        grid.show();
        QApplication::processEvents();
        c.add(grid);
        QApplication::processEvents();
        EXPECT_GT(grid.verticalScrollBar()->value() + grid.horizontalScrollBar()->value(), 0) << "not scrolled";
        QTableView* left = nullptr;
        QTableView* top = nullptr;
        // Among the visible direct child views, the left one is the one holding every row of the
        // grid, the top one the one as wide as the table's viewport.
        for (QTableView* view : grid.findChildren<QTableView*>(Qt::FindDirectChildrenOnly)) {
            if (!view->isVisible())
                continue;
            if (view->model()->rowCount() == grid.Rows())
                left = view;
            else if (view->width() == grid.viewport()->width())
                top = view;
        }
        ASSERT_NE(left, nullptr);
        ASSERT_NE(top, nullptr);
        // A point of the table's viewport in another view's.
        const auto in = [&](QTableView* view, QPoint at) {
            return view->viewport()->mapFrom(&grid, grid.viewport()->mapTo(&grid, at));
        };
        QStringList apart;
        // Every third pixel down below the heading and across right of the fixed column, the side
        // view's row or column at that point must be the table's own; mismatches are gathered so
        // all are reported at once.
        for (int y = grid.rowHeight(0); y < grid.viewport()->height(); y += 3) {
            const int beside = left->rowAt(in(left, {0, y}).y());
            if (beside != grid.rowAt(y))
                apart << u"at y %1: row %2 beside row %3"_s.arg(y).arg(beside).arg(grid.rowAt(y));
        }
        for (int x = grid.columnWidth(0); x < grid.viewport()->width(); x += 3) {
            const int over = top->columnAt(in(top, {x, 0}).x());
            if (over != grid.columnAt(x))
                apart << u"at x %1: column %2 over column %3"_s.arg(x).arg(over).arg(grid.columnAt(x));
        }
        EXPECT_TRUE(apart.isEmpty()) << apart.join(u", "_s).toStdString();
    }
}

// The views laid over the table for the fixed rows and columns: each shows
// the grid's own cells, texts and heights for the rows it has; the views
// along the top have the fixed rows, the view down the left every row while
// there are fixed columns (none otherwise).
void expectFixedViewsInLine(const FlexGrid& grid)
{
    // The grid must have exactly three direct QTableView children, each with the grid's column
    // count and, for the rows it holds, the grid's hidden rows, pixel heights and display texts.
    const QList<QTableView*> views = grid.findChildren<QTableView*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(views.size(), 3);
    std::vector<int> counts;
    for (QTableView* view : views) {
        QAbstractItemModel* cells = view->model();
        counts.push_back(cells->rowCount());
        ASSERT_EQ(cells->columnCount(), grid.Cols());
        for (int r = 0; r < cells->rowCount(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(view->isRowHidden(r), grid.isRowHidden(r));
            if (!grid.isRowHidden(r)) {
                EXPECT_EQ(view->rowHeight(r), grid.rowHeight(r));
            }
            for (int c = 0; c < grid.Cols(); ++c)
                EXPECT_EQ(cells->index(r, c).data().toString(), grid.displayText(r, c));
        }
    }
    std::sort(counts.begin(), counts.end());
    // Two views hold the fixed rows, capped at Rows() when there are fewer rows than fixed, and
    // the third holds every row when there are fixed columns, else none; both lists are sorted so
    // the order of the children does not matter.
    const int fixed = std::min(grid.FixedRows(), grid.Rows());
    std::vector<int> wanted = {fixed, fixed, grid.FixedCols() > 0 ? grid.Rows() : 0};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(counts, wanted);
}

TEST(FlexGrid, FixedCellViewsFollowTheTable)
{
    struct Case
    {
        const char* what;
        std::function<void(FlexGrid&)> change;
    };
    const Case cases[] = {
        {"refilled", [](FlexGrid& g) { g.refillRows(1, 300, [&](int r) { g.setTextMatrix(r, 0, QString::number(r)); }); }},
        {"row added above the fixed rows' end",
         [](FlexGrid& g) {
             // Row 1 is made tall and a row is inserted at 1, inside the two fixed rows, so the
             // fixed views must take the new row and move the tall one down.
             g.setRowHeight(1, 600);
             g.AddItem(u"新\tn"_s, 1);
         }},
        {"first row removed", [](FlexGrid& g) { g.RemoveItem(0); }},
        {"more fixed rows", [](FlexGrid& g) { g.setFixedRows(4); }},
        {"fewer rows than fixed", [](FlexGrid& g) { g.setRows(1); }},
        {"fixed column added",
         [](FlexGrid& g) {
             g.setRowHidden(5, true);
             g.setRowHeight(6, 700);
             g.setFixedCols(1);
         }},
        {"fixed column, rows refilled",
         [](FlexGrid& g) {
             g.setFixedCols(1);
             g.refillRows(3, 20, [&](int r) { g.setTextMatrix(r, 1, QString::number(r)); });
             g.AddItem(u"x\ty"_s, 4);
             g.RemoveItem(10);
         }},
        {"fixed column taken away",
         [](FlexGrid& g) {
             g.setFixedCols(1);
             g.setCols(0);
             g.setCols(2);
         }},
        {"sorted", [](FlexGrid& g) {
             g.Select(3, 1, 9, 1);
             g.setSort(flexSortGenericDescending);
         }},
    };
    // Each grid starts with 10 rows, 2 of them fixed, texts in column 1 and a 500-twip heading
    // row, so a text or height out of step between the views would show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlexGrid grid;
        grid.setCols(2);
        grid.setRows(10);
        grid.setFixedRows(2);
        for (int r = 0; r < 10; ++r)
            grid.setTextMatrix(r, 1, u"行%1"_s.arg(r));
        grid.setRowHeight(0, 500);
        c.change(grid);
        expectFixedViewsInLine(grid);
    }
}

// ---- editing -----------------------------------------------------------------------------

TEST_F(FlexGridWidget, TypingEditsAndEnterCommitsInOrder)
{
    // The first typed key opens the editor on (1,1) with that key as its text; the next keys go to
    // the editor widget itself.
    sendKey(&grid, Qt::Key_X, "x");
    ASSERT_TRUE(grid.isEditing());
    typeInto(editTarget(grid), "yz");
    sendKey(editTarget(grid), Qt::Key_Return, "\r");
    EXPECT_FALSE(grid.isEditing());
    // Enter reaches KeyDownEdit as 13 before ValidateEdit sees xyz, and AfterEdit sees the stored
    // text; only the edited row turns flexRowEdited.
    EXPECT_EQ(log, QStringList({"Before 1,1", "KeyDownEdit 1,1 13", "Validate 1,1 xyz", "After 1,1 xyz"}));
    EXPECT_EQ(grid.TextMatrix(1, 1), "xyz");
    EXPECT_EQ(grid.RowStatus(1), flexRowEdited);
    EXPECT_EQ(grid.RowStatus(2), flexRowWritten);
}

TEST_F(FlexGridWidget, BeforeEditCancelKeepsTheCellClosed)
{
    // With BeforeEdit cancelling, a typed key and F2 each fire it once and open nothing.
    cancelBefore = true;
    sendKey(&grid, Qt::Key_X, "x");
    sendKey(&grid, Qt::Key_F2);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(log, QStringList({"Before 1,1", "Before 1,1"}));
    EXPECT_EQ(grid.TextMatrix(1, 1), "r1c1");
}

TEST_F(FlexGridWidget, ValidateEditCancelKeepsTheEditorOpen)
{
    // F2 opens the editor with the cell's current text.
    sendKey(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.EditText(), "r1c1");
    cancelValidate = true;
    sendKey(editTarget(grid), Qt::Key_Return, "\r");
    EXPECT_TRUE(grid.isEditing());
    // While ValidateEdit refuses, a click on another cell neither closes the editor nor moves the
    // cursor.
    click(grid, 2, 2);  // a click elsewhere is refused too
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.Row(), 1);

    cancelValidate = false;
    // Once accepted, the click commits the edited text and then moves to row 2; AfterEdit fires
    // only once.
    grid.setEditText("fixed");
    click(grid, 2, 2);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.TextMatrix(1, 1), "fixed");
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(log.filter("After"), QStringList({"After 1,1 fixed"}));
}

TEST_F(FlexGridWidget, ValidateEditDecidesTheStoredText)
{
    // This handler runs after the fixture's, which was connected first; the text it sets in the
    // editor is what gets stored instead of the typed 1.
    QObject::connect(&grid, &FlexGrid::ValidateEdit, [this](int, int, bool&) { grid.setEditText(u"西药"_s); });
    sendKey(&grid, Qt::Key_1, "1");
    sendKey(editTarget(grid), Qt::Key_Return, "\r");
    EXPECT_EQ(grid.TextMatrix(1, 1), u"西药"_s);
}

TEST_F(FlexGridWidget, EscapeCancelsWithoutEvents)
{
    sendKey(&grid, Qt::Key_X, "x");
    // Escape closes without ValidateEdit or AfterEdit; only KeyDownEdit sees 27 and the row stays
    // flexRowWritten.
    sendKey(editTarget(grid), Qt::Key_Escape);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.TextMatrix(1, 1), "r1c1");
    EXPECT_EQ(log, QStringList({"Before 1,1", "KeyDownEdit 1,1 27"}));
    EXPECT_EQ(grid.RowStatus(1), flexRowWritten);
}

// The charge grid's Enter: the key handler moves on to the quantity column,
// then the item check puts the cursor on the price column; the edit belongs to
// the item cell throughout.
TEST_F(FlexGridWidget, CursorMovesDuringKeyAndValidateHandlersLeaveTheEditOnItsCell)
{
    // Both handlers move the cursor while the edit is open; the text must still go to (1,1), where
    // the edit began, and the cursor ends where the last handler put it, column 2.
    QObject::connect(&grid, &FlexGrid::KeyDownEdit, [this](int, int col, int& key, int) {
        if (key == vbKeyReturn && col == 1)
            grid.setCol(3);
    });
    QObject::connect(&grid, &FlexGrid::ValidateEdit, [this](int row, int col, bool&) {
        grid.setTextMatrix(row, col + 1, "filled");
        grid.setCol(2);
    });
    sendKey(&grid, Qt::Key_A, "a");
    sendKey(editTarget(grid), Qt::Key_Return, "\r");
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.TextMatrix(1, 1), "a");
    EXPECT_EQ(grid.TextMatrix(1, 2), "filled");
    EXPECT_EQ(grid.Col(), 2);
}

TEST_F(FlexGridWidget, KeyDownCanSwallowAKey)
{
    QList<int> seen;
    // KeyDown gets the key code and a shift mask, the key by reference; setting it to 0 swallows
    // the key, so a opens no editor while b does. Delete and Shift+Down come through with their
    // codes and vbShiftMask.
    QObject::connect(&grid, &FlexGrid::KeyDown, [&](int& key, int shift) {
        seen << key << shift;
        if (key == vbKeyA)
            key = 0;
    });
    sendKey(&grid, Qt::Key_A, "a");
    EXPECT_FALSE(grid.isEditing());
    sendKey(&grid, Qt::Key_Delete);
    sendKey(&grid, Qt::Key_Down, QString(), Qt::ShiftModifier);
    EXPECT_EQ(seen, QList<int>({vbKeyA, 0, vbKeyDelete, 0, vbKeyDown, vbShiftMask}));
    EXPECT_EQ(grid.Row(), 1);  // shift extends the selection
    EXPECT_EQ(grid.RowSel(), 2);
    sendKey(&grid, Qt::Key_B, "b");
    EXPECT_TRUE(grid.isEditing());
}

TEST_F(FlexGridWidget, ReadOnlyGridAndHiddenCellsOpenNoEditor)
{
    // A hidden column, and then a grid set to flexEDNone, both ignore typing, and BeforeEdit never
    // fires.
    grid.setColHidden(2, true);
    grid.setCol(2);
    sendKey(&grid, Qt::Key_X, "x");
    EXPECT_FALSE(grid.isEditing());
    grid.setCol(1);
    grid.setEditable(flexEDNone);
    sendKey(&grid, Qt::Key_X, "x");
    EXPECT_FALSE(grid.isEditing());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(FlexGridWidget, DoubleClickEditsOnlyWithMouseEditing)
{
    int doubleClicks = 0;
    QObject::connect(&grid, &FlexGrid::DblClick, [&] { ++doubleClicks; });
    // With keyboard-only editing a double click fires DblClick but opens nothing; with mouse
    // editing it opens the editor. Both double clicks are counted.
    grid.setEditable(flexEDKbd);
    click(grid, 2, 0);
    mouse(grid, QEvent::MouseButtonDblClick, 2, 0);
    EXPECT_FALSE(grid.isEditing());
    grid.setEditable(flexEDKbdMouse);
    mouse(grid, QEvent::MouseButtonDblClick, 2, 0);
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(doubleClicks, 2);
}

TEST_F(FlexGridWidget, RowsRemovedUnderTheEditorEndTheEdit)
{
    sendKey(&grid, Qt::Key_X, "x");
    ASSERT_TRUE(grid.isEditing());
    // Removing the edited row closes the editor; an edit opened afterwards and pushed down by an
    // insert above follows its row to 2 and is committed there.
    grid.RemoveItem(1);
    EXPECT_FALSE(grid.isEditing());
    sendKey(&grid, Qt::Key_X, "x");
    grid.AddItem("top", 1);  // the edited row moves down one
    EXPECT_EQ(grid.editRow(), 2);
    sendKey(editTarget(grid), Qt::Key_Return, "\r");
    EXPECT_EQ(grid.TextMatrix(2, 1), "x");
}

TEST_F(FlexGridWidget, ComboEditorOffersTheListEntries)
{
    // A list starting with | takes typed text, so the box is editable; entries are value;text
    // after #, a tab adding a further column. Picking the second entry puts its text, not its
    // value, in the edit and the cell.
    grid.setColComboList(0, u"|#1;西药\t1|#2;中药\t2"_s);
    grid.setCol(0);
    sendKey(&grid, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(grid.editorWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    ASSERT_EQ(box->count(), 2);
    box->setCurrentIndex(1);
    EXPECT_EQ(grid.EditText(), u"中药"_s);
    sendKey(editTarget(grid), Qt::Key_Return, "\r");
    EXPECT_EQ(grid.TextMatrix(1, 0), u"中药"_s);

    // A typed class number stays as typed for the window's check to read.
    sendKey(&grid, Qt::Key_2, "2");
    EXPECT_EQ(grid.EditText(), "2");
}

// Keys as the keyboard sends them, to the widget with the focus: a list
// that takes typed text is closed by Enter, keypad Enter and Tab like any
// cell, so that what is typed next goes to the next cell.
TEST_F(FlexGridWidget, TypedListCellIsLeftByItsKeys)
{
    // The window is made active so QTest's key clicks go to the widget with the real focus, the
    // list box, as typed keys would.
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setColComboList(0, u"|#1;西药\t1|#2;中药\t2"_s);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Enter, keypad Enter and Tab must each commit 2, fire AfterEdit once and give the focus back
    // to the grid.
    for (const Case& c : {Case{Qt::Key_Return, Qt::NoModifier}, Case{Qt::Key_Enter, Qt::KeypadModifier},
                          Case{Qt::Key_Tab, Qt::NoModifier}}) {
        SCOPED_TRACE(c.key);
        log.clear();
        grid.setFocus();
        grid.Select(1, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
        ASSERT_TRUE(grid.isEditing());
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_FALSE(grid.isEditing());
        EXPECT_EQ(grid.TextMatrix(1, 0), "2");
        EXPECT_EQ(log.filter("After"), QStringList({"After 1,0 2"}));
        EXPECT_EQ(QApplication::focusWidget(), &grid);
        // The next key opens the cell anew rather than adding to the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        EXPECT_EQ(grid.EditText(), "x");
        // Escape closes the fresh edit so the next key starts from a closed cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

// A list wider than its column drops down with its entries whole.
TEST_F(FlexGridWidget, ListDropsDownAsWideAsItsEntries)
{
    // 750 twips is 50 pixels, narrower than the longer entries; the popup must show each column of
    // each entry whole and inside its viewport, while the column keeps its width.
    grid.setColWidth(0, 750);  // 50 pixels
    grid.setColComboList(0, u"|#1;西药\t1|#2;中成药\t2|#3;卫生材料和一次性用品\t3"_s);
    grid.setCol(0);
    sendKey(&grid, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(grid.editorWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(grid.ColWidth(0), 750);
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(view->isVisible());
    for (int r = 0; r < box->count(); ++r) {
        for (int c = 0; c < box->model()->columnCount(); ++c) {
            const QModelIndex at = box->model()->index(r, c);
            const QRect cell = view->visualRect(at);
            const int needed = view->fontMetrics().horizontalAdvance(at.data().toString());
            EXPECT_GE(cell.width(), needed) << r << "," << c;
            EXPECT_TRUE(view->viewport()->rect().contains(cell)) << r << "," << c;
        }
    }
    box->hidePopup();
}

TEST_F(FlexGridWidget, PickOnlyListStoresTheEntryValue)
{
    // A list without a leading | is pick-only: the box is not editable and shows the text of
    // stored value 0, and committing the second entry stores its value 1 while the cell displays
    // its text.
    grid.setColComboList(3, u"#0;长期|#1;临时"_s);
    grid.setTextMatrix(1, 3, "0");
    grid.setCol(3);
    sendKey(&grid, Qt::Key_F2);
    auto* box = qobject_cast<QComboBox*>(grid.editorWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->currentText(), u"长期"_s);
    box->setCurrentIndex(1);
    sendKey(editTarget(grid), Qt::Key_Return, "\r");
    EXPECT_EQ(grid.TextMatrix(1, 3), "1");
    EXPECT_EQ(grid.displayText(1, 3), u"临时"_s);
}

TEST_F(FlexGridWidget, MaskedEditorLeftBlankReadsEmpty)
{
    // With an edit mask, an empty cell opens as empty EditText rather than the mask's literals and
    // commits empty; typed digits then fill the mask positions around its dashes, space and colon.
    grid.setColEditMask(2, "####-##-## ##:##");
    grid.setTextMatrix(1, 2, "");
    grid.setCol(2);
    sendKey(&grid, Qt::Key_F2);
    auto* line = qobject_cast<QLineEdit*>(grid.editorWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->inputMask().isEmpty());
    EXPECT_EQ(grid.EditText(), "");
    sendKey(line, Qt::Key_Return, "\r");
    EXPECT_EQ(grid.TextMatrix(1, 2), "");

    sendKey(&grid, Qt::Key_2, "2");
    typeInto(editTarget(grid), "02403010805");
    EXPECT_EQ(grid.EditText(), "2024-03-01 08:05");
}

// ---- tick boxes ----------------------------------------------------------------------------

TEST_F(FlexGridWidget, TickCellsWriteTheColumnsOwnTickedValue)
{
    // Columns 0 and 3 become tick-box columns. Each case writes a ticked text into row 2 and
    // clicks twice: the first click writes 0, the second the text this column was given, -1 or 1,
    // and the cell displays no text.
    grid.setColDataType(0, flexDTBoolean);
    grid.setColDataType(3, flexDTBoolean);
    struct Case
    {
        const char* name;
        int col;
        const char* written;    // what the program put into the column
        QStringList afterClicks; // cell text after each click
    };
    const Case cases[] = {
        // The order-sheet list ticks with -1 and reads -1 back.
        {"MinusOne", 0, "-1", {"0", "-1"}},
        // The charge summary ticks with 1 and prints rows that read 1.
        {"One", 3, "1", {"0", "1"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        grid.setTextMatrix(2, tc.col, QString::fromLatin1(tc.written));
        QStringList texts;
        for (int i = 0; i < tc.afterClicks.size(); ++i) {
            click(grid, 2, tc.col);
            texts << grid.TextMatrix(2, tc.col);
        }
        EXPECT_EQ(texts, tc.afterClicks);
        EXPECT_EQ(grid.model()->data(grid.model()->index(2, tc.col), Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(grid.displayText(2, tc.col), "");
    }
    EXPECT_EQ(grid.RowStatus(2), flexRowEdited);
    // Each click goes through the edit events, so AfterEdit logs the four stored texts and row 2
    // counts as edited.
    EXPECT_EQ(log.filter("After"), QStringList({"After 2,0 0", "After 2,0 -1", "After 2,3 0", "After 2,3 1"}));
}

TEST_F(FlexGridWidget, TickCellsReadTheirTextAsANumberOrTrue)
{
    grid.setColDataType(0, flexDTBoolean);
    struct Case
    {
        const char* text;
        bool ticked;
    };
    // Reading: a text that parses as a non-zero number counts as ticked, with space around it
    // allowed, as do True and true; zero in any spelling, empty text, lone, doubled or trailing
    // signs, words and the full-width digit read unticked. The cases include &H hex, a thousands
    // separator, an exponent and a leading currency sign.
    const Case cases[] = {
        {"-1", true}, {"1", true}, {"+2", true}, {"0", false}, {"-0", false}, {"00", false},
        {"000000000000001", true}, {"0000000000000000", false}, {"", false}, {"-", false}, {"+", false},
        {" -1 ", true}, {"\t0", false}, {"True", true}, {"true", true}, {"False", false}, {"abc", false},
        {"0.0", false}, {"0.5", true}, {"1,000", true}, {"&H0", false}, {"&HFFFF", true}, {"1e2", true},
        {"--1", false}, {"1-", false}, {"\u00a51", true}, {"\uff11", false},
    };
    for (const Case& tc : cases) {
        const QString text = QString::fromUtf8(tc.text);
        SCOPED_TRACE(text.toStdString());
        grid.setTextMatrix(1, 0, text);
        EXPECT_EQ(grid.isCellTicked(1, 0), tc.ticked);
        EXPECT_EQ(grid.model()->data(grid.model()->index(1, 0), Qt::CheckStateRole).toInt(),
                  tc.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// A row written whole notes the ticked text of
// each column with boxes as the row written cell by cell does, whichever
// columns have boxes: several, one past the row's texts, one that has them
// no longer, one removed and added again and given boxes after the row was
// written.
TEST(FlexGrid, RowsWrittenWholeNoteTheTickedTextOfEachBoxColumn)
{
    // Two grids get the same box columns and texts in row 2, one by setRowTexts, one cell by cell;
    // a tick into row 1 of each box column must then write the same text in both, the one in
    // ticks.
    struct Case
    {
        const char* name;
        std::vector<int> boxes;  // before the row is written
        std::vector<int> unboxed;
        int dropTo;  // columns the grid shrinks to and grows back from; 0: none
        std::vector<int> boxesAfter;
        int count;
        const char* texts[4];
        const char* ticks[4];  // what a tick writes; none where a column has no boxes
    };
    // In the first case the row holds 1 and a spaced 1 in the box columns and a tick writes 1 in
    // both, so the spaces are not kept; a box column left unwritten, as in the second, ticks with
    // -1.
    const Case cases[] = {
        {"two columns", {0, 3}, {}, 0, {}, 4, {"1", "x", "y", " 1 "}, {"1", nullptr, nullptr, "1"}},
        {"one past the row", {3}, {}, 0, {}, 3, {"1", "1", "1", "1"}, {nullptr, nullptr, nullptr, "-1"}},
        {"boxes taken away", {1, 2}, {1}, 0, {}, 4, {"1", "1", "True", "1"}, {nullptr, nullptr, "True", nullptr}},
        {"removed, added back", {2, 3}, {}, 2, {3}, 4, {"1", "1", "1", "1"}, {nullptr, nullptr, nullptr, "-1"}},
        {"the last removed", {1, 3}, {}, 3, {}, 4, {"0", " 1", "1", "1"}, {nullptr, "1", nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enum How { ByCells, WholeRow };
        // Columns may lose their boxes again, or be shrunk to dropTo and grown back to 4, before
        // the row is written; boxesAfter get boxes only after it.
        auto write = [&c](FlexGrid& grid, How how) {
            grid.resize(600, 200);
            grid.setCols(4);
            grid.setRows(3);
            grid.setEditable(flexEDKbdMouse);
            for (int col : c.boxes)
                grid.setColDataType(col, flexDTBoolean);
            for (int col : c.unboxed)
                grid.setColDataType(col, flexDTString);
            if (c.dropTo > 0) {
                grid.setCols(c.dropTo);
                grid.setCols(4);
            }
            std::vector<QString> texts;
            for (int col = 0; col < c.count; ++col)
                texts.push_back(QString::fromLatin1(c.texts[col]));
            if (how == WholeRow) {
                grid.setRowTexts(2, texts.data(), c.count);
            } else {
                for (int col = 0; col < c.count; ++col)
                    grid.setTextMatrix(2, col, texts[size_t(col)]);
            }
            for (int col : c.boxesAfter)
                grid.setColDataType(col, flexDTBoolean);
            grid.show();
        };
        FlexGrid byCells, wholeRow;
        write(byCells, ByCells);
        write(wholeRow, WholeRow);
        // What a tick writes into an unticked box of each column.
        for (int col = 0; col < 4; ++col) {
            // Columns with no expected tick text have no boxes and are skipped.
            if (!c.ticks[col])
                continue;
            SCOPED_TRACE(col);
            QStringList written;
            for (FlexGrid* grid : {&byCells, &wholeRow}) {
                // Row 1 is set unticked and Space on the selected cell ticks it, writing the text
                // noted for the column.
                grid->setTextMatrix(1, col, "0");
                grid->Select(1, col);
                sendKey(grid, Qt::Key_Space, " ");
                written << grid->TextMatrix(1, col);
            }
            EXPECT_EQ(written[0], QLatin1StringView(c.ticks[col]));
            EXPECT_EQ(written[1], written[0]);
        }
    }
}

TEST_F(FlexGridWidget, TickCellsFollowTheEditRules)
{
    grid.setColDataType(0, flexDTBoolean);
    // An empty cell has no ticked text yet, so Space writes -1.
    grid.setTextMatrix(1, 0, "");
    grid.setCol(0);
    sendKey(&grid, Qt::Key_Space, " ");  // nothing written yet: ticked is -1
    EXPECT_EQ(grid.TextMatrix(1, 0), "-1");
    EXPECT_TRUE(grid.isCellTicked(1, 0));

    // With BeforeEdit cancelling, the click changes nothing and no Validate is logged; with
    // ValidateEdit cancelling, the untick is proposed as 0 and refused, leaving -1.
    cancelBefore = true;
    click(grid, 1, 0);
    EXPECT_EQ(grid.TextMatrix(1, 0), "-1");
    cancelBefore = false;
    cancelValidate = true;
    click(grid, 1, 0);
    EXPECT_EQ(grid.TextMatrix(1, 0), "-1");
    EXPECT_EQ(log.filter("Validate"), QStringList({"Validate 1,0 -1", "Validate 1,0 0"}));

    cancelValidate = false;
    // A read-only grid ignores the click as well.
    grid.setEditable(flexEDNone);
    click(grid, 1, 0);
    EXPECT_EQ(grid.TextMatrix(1, 0), "-1");
}

// ---- sort, subtotal, merge through the grid ----------------------------------------------

TEST(FlexGrid, SortUsesTheSelectedRowsAndKeyColumns)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(5);
    // Select(1,0,4,1) sorts rows 1-4 on columns 0 then 1: (1,a,w), (1,b,y), (2,a,z), (2,b,x), so
    // column 2 reads w, y, z, x.
    const char* rows[] = {"2|b|x", "1|b|y", "2|a|z", "1|a|w"};
    for (int r = 0; r < 4; ++r) {
        const QStringList cells = QString::fromLatin1(rows[r]).split('|');
        for (int c = 0; c < 3; ++c)
            grid.setTextMatrix(r + 1, c, cells.at(c));
    }
    grid.Select(1, 0, 4, 1);
    grid.setSort(flexSortGenericAscending);
    QStringList third;
    for (int r = 1; r < 5; ++r)
        third << grid.TextMatrix(r, 2);
    EXPECT_EQ(third, QStringList({"w", "y", "z", "x"}));

    // One selected row sorts every scrollable row, with the current column as key.
    grid.Select(2, 2);
    // A single selected cell sorts every row below the fixed ones on current column 2, descending:
    // z, y, x, w.
    grid.setSort(flexSortStringDescending);
    third.clear();
    for (int r = 1; r < 5; ++r)
        third << grid.TextMatrix(r, 2);
    EXPECT_EQ(third, QStringList({"z", "y", "x", "w"}));
}

TEST(FlexGrid, SubtotalRowsAreMarkedAndCleared)
{
    FlexGrid grid;
    grid.setFormatString(u"<类别|<名称|>数量"_s);
    grid.AddItem(u"治疗\tA\t2"_s);
    grid.AddItem(u"治疗\tA\t3"_s);
    grid.AddItem(u"治疗\tB\t1"_s);
    grid.setSubtotalPosition(flexSTBelow);
    // Grouping on column 1 with sums of column 2 below each group puts A's total, 2 + 3 = 5, in
    // row 3 with its caption from %s and the given back colour; 3 data rows and 2 subtotal rows
    // make 6.
    grid.Subtotal(flexSTSum, 1, 2, "###", QColor(192, 255, 255), QColor(), false, u"%s合计"_s);
    ASSERT_EQ(grid.Rows(), 6);
    EXPECT_TRUE(grid.IsSubtotal(3));
    EXPECT_EQ(grid.TextMatrix(3, 1), u"A合计"_s);
    EXPECT_EQ(grid.TextMatrix(3, 2), "5");
    EXPECT_EQ(grid.Cell(flexcpBackColor, 3, 0).value<QColor>(), QColor(192, 255, 255));
    EXPECT_NE(grid.RowStatus(3), flexRowEdited);
    EXPECT_NE(grid.RowStatus(3), 0);
    // Clearing removes both subtotal rows, leaving the heading and 3 data rows.
    grid.Subtotal(flexSTClear);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_FALSE(grid.IsSubtotal(3));
}

TEST(FlexGrid, MergedCellsBecomeSpans)
{
    FlexGrid grid;
    grid.resize(500, 300);
    grid.setCols(3);
    grid.setRows(4);
    const char* rows[] = {"D1|P1|x", "D1|P1|y", "D2|P1|z"};
    for (int r = 0; r < 3; ++r) {
        const QStringList cells = QString::fromLatin1(rows[r]).split('|');
        for (int c = 0; c < 3; ++c)
            grid.setTextMatrix(r + 1, c, cells.at(c));
    }
    // With merging restricted by columns, column 1 merges two P1 cells only where column 0 merges
    // too, so the third P1, beside D2, stays its own.
    grid.setMergeCells(flexMergeRestrictColumns);
    grid.setMergeCol(0, true);
    grid.setMergeCol(1, true);
    grid.refreshMerges();
    EXPECT_EQ(grid.rowSpan(1, 0), 2);
    EXPECT_EQ(grid.rowSpan(1, 1), 2);  // P1 under D2 stays apart
    EXPECT_EQ(grid.rowSpan(3, 1), 1);

    // Spans are read after refreshMerges; with row 2 changed to D9 both spans fall to 1.
    grid.setTextMatrix(2, 0, "D9");  // a change redraws the merges
    grid.refreshMerges();
    EXPECT_EQ(grid.rowSpan(1, 0), 1);
    EXPECT_EQ(grid.rowSpan(1, 1), 1);

    grid.setTextMatrix(2, 0, "D1");
    grid.refreshMerges();
    ASSERT_EQ(grid.rowSpan(1, 0), 2);
    // flexMergeNever undoes the span of 2 at the next refresh.
    grid.setMergeCells(flexMergeNever);
    grid.refreshMerges();
    EXPECT_EQ(grid.rowSpan(1, 0), 1);
}

TEST(FlexGrid, RedrawOffHoldsMergesUntilSwitchedOn)
{
    FlexGrid grid;
    grid.setCols(1);
    grid.setRows(3);
    grid.setMergeCells(flexMergeFree);
    grid.setMergeCol(0, true);
    // With Redraw off the two equal cells stay unmerged even through event processing; the span of
    // 2 appears when Redraw is switched on.
    grid.setRedraw(false);
    grid.setTextMatrix(1, 0, "a");
    grid.setTextMatrix(2, 0, "a");
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.rowSpan(1, 0), 1);
    grid.setRedraw(true);
    EXPECT_EQ(grid.rowSpan(1, 0), 2);
}

// A fill with Redraw off reaches the views once, whole, when it is set on
// again; the cells read back at once all along.
TEST(FlexGrid, RedrawOffTellsTheViewsOfItsChangesWhenSwitchedOn)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(4);
    // While Redraw is off the cells read back their new texts at once but no dataChanged is sent;
    // switching on sends one signal from (0,0) to (3,2), the whole grid, and later writes signal
    // again.
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    grid.setRedraw(false);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setTextMatrix(r, c, QString::number(r * 10 + c));
    grid.setCellForeColor(1, 0, 3, 0, Qt::red);
    EXPECT_EQ(grid.TextMatrix(3, 2), "32");
    EXPECT_EQ(grid.model()->index(2, 1).data().toString(), "21");
    EXPECT_EQ(changes.count(), 0);
    grid.setRedraw(true);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>(), grid.model()->index(0, 0));
    EXPECT_EQ(changes[0][1].value<QModelIndex>(), grid.model()->index(3, 2));
    grid.setTextMatrix(1, 1, "x");
    EXPECT_EQ(changes.count(), 2);
    // Switched on without a change in between, nothing more is said.
    grid.setRedraw(false);
    grid.setRedraw(true);
    EXPECT_EQ(changes.count(), 2);
}

// A row written at once reads, merges, ticks and tells the views as the
// same texts written cell by cell; a row or a width outside the grid raises
// before any cell changes.
// A window refills its grid by emptying it to the heading and growing it
// again; the rows that come back hold nothing of what the dropped rows had.
TEST(FlexGrid, RowsDroppedAndAddedAgainComeBackBlank)
{
    struct Case
    {
        const char* name;
        int keep;         // rows left by the shrink
        int colsBetween;  // columns set while shrunk (0: unchanged)
        int grow;         // rows after the refill
    };
    const Case cases[] = {
        {"to the heading, then more rows than before", 1, 0, 9},
        {"to the heading, then fewer rows", 1, 0, 3},
        {"part of the rows, then more", 4, 0, 8},
        {"to the heading, with fewer columns meanwhile", 1, 2, 7},
        {"to the heading, with more columns meanwhile", 1, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlexGrid grid;
        grid.setCols(3);
        grid.setRows(6);
        for (int r = 1; r < 6; ++r) {
            // Rows 1-5 are filled, coloured, bolded, aligned right, marked edited and hidden, so
            // any of it surviving a shrink and regrow would show.
            QString texts[] = {u"x%1"_s.arg(r), u"y"_s, u"z"_s};
            grid.setRowTexts(r, texts, 3);
        }
        grid.setCellBackColor(1, 0, 5, 2, Qt::yellow);
        grid.setCellFontBold(1, 0, 5, 2, true);
        grid.setCellAlignment(1, 0, 5, 2, flexAlignRightCenter);
        for (int r = 1; r < 6; ++r) {
            grid.setRowStatus(r, flexRowEdited);
            grid.setRowHidden(r, true);
        }
        // The fore colour read before any is set is the plain one regrown cells must read.
        const QVariant plainFore = grid.Cell(flexcpForeColor, 1, 0);
        grid.setCellForeColor(1, 0, 5, 2, Qt::red);
        grid.setRows(c.keep);
        if (c.colsBetween > 0)
            grid.setCols(c.colsBetween);
        // Rows from keep up to grow must come back empty, with no fore or back role in the model,
        // not bold, with the column's alignment, flexRowWritten and shown; rows 1 to keep-1 keep
        // their text.
        grid.setRows(c.grow);
        for (int r = c.keep; r < c.grow; ++r) {
            for (int col = 0; col < grid.Cols(); ++col) {
                SCOPED_TRACE(testing::Message() << "cell " << r << "," << col);
                EXPECT_EQ(grid.TextMatrix(r, col), "");
                EXPECT_EQ(grid.Cell(flexcpForeColor, r, col), plainFore);
                EXPECT_FALSE(grid.model()->index(r, col).data(Qt::ForegroundRole).isValid());
                EXPECT_FALSE(grid.model()->index(r, col).data(Qt::BackgroundRole).isValid());
                EXPECT_FALSE(grid.Cell(flexcpFontBold, r, col).toBool());
                EXPECT_EQ(grid.Cell(flexcpAlignment, r, col), grid.ColAlignment(col));
            }
            EXPECT_EQ(grid.RowStatus(r), flexRowWritten);
            EXPECT_FALSE(grid.RowHidden(r));
        }
        // Rows kept by the shrink keep what they had.
        for (int r = 1; r < c.keep; ++r)
            EXPECT_EQ(grid.TextMatrix(r, 0), u"x%1"_s.arg(r));
    }
}

// The rest of a row's own state, and what the table does with rows taken
// back: a subtotal row, a merged row and a row of its own height dropped
// from the end come back as plain rows, and a sort of the refilled rows
// orders what was written into them.
TEST(FlexGrid, RowsAddedAgainCarryNoOldHeightMergeOrSubtotal)
{
    // Subtotals add two rows to the heading and 2 items, making 5; each data row is then made
    // taller than plain and marked to merge.
    FlexGrid grid;
    grid.setFormatString(u"<类别|<名称|>数量"_s);
    grid.AddItem(u"治疗\tA\t2"_s);
    grid.AddItem(u"治疗\tB\t3"_s);
    grid.Subtotal(flexSTSum, 1, 2, "###", QColor(192, 255, 255), QColor(), true, u"%s合计"_s);
    ASSERT_EQ(grid.Rows(), 5);
    const int plainHeight = grid.RowHeight(1);
    for (int r = 1; r < 5; ++r) {
        grid.setRowHeight(r, plainHeight + 300);
        grid.setMergeRow(r, true);
    }
    // Shrinking to the heading and regrowing to 5 must give plain rows: no subtotal mark, no
    // merge, the plain height, no bold or back colour.
    grid.setRows(1);
    grid.setRows(5);
    const char* written[] = {"c|2", "a|9", "d|1", "b|5"};
    for (int r = 1; r < 5; ++r) {
        const QStringList cells = QString::fromLatin1(written[r - 1]).split('|');
        QString texts[] = {u"检查"_s, cells.at(0), cells.at(1)};
        grid.setRowTexts(r, texts, 3);
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_FALSE(grid.IsSubtotal(r));
        EXPECT_FALSE(grid.MergeRow(r));
        EXPECT_EQ(grid.RowHeight(r), plainHeight);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FALSE(grid.Cell(flexcpFontBold, r, c).toBool());
            EXPECT_FALSE(grid.model()->index(r, c).data(Qt::BackgroundRole).isValid());
        }
    }
    // The sort on current column 1 then orders a, b, c, d with their amounts 9, 5, 2, 1 beside
    // them.
    grid.Select(1, 1);
    grid.setSort(flexSortGenericAscending);
    QStringList names, amounts;
    for (int r = 1; r < 5; ++r) {
        names << grid.TextMatrix(r, 1);
        amounts << grid.TextMatrix(r, 2);
    }
    EXPECT_EQ(names, QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(amounts, QStringList({"9", "5", "2", "1"}));
}

// A refill is setRows down to the first row refilled, setRows up again and
// the writes: the rows it writes read as written into new rows, whatever the
// rows before held, and a write that throws leaves the rows after it empty.
TEST(FlexGrid, RefilledRowsReadAsRowsWrittenAfterSetRows)
{
    struct Case
    {
        const char* name;
        int before;   // rows before the refill
        int first;
        int count;
        int throwAt;  // -1: no write throws
    };
    const Case cases[] = {
        {"fewer rows than before", 8, 1, 4, -1},
        {"more rows than before", 4, 1, 9, -1},
        {"keeping rows above the refill", 6, 3, 5, -1},
        {"into an empty grid", 1, 1, 3, -1},
        {"no rows", 5, 1, 0, -1},
        {"a write throws half-way", 8, 1, 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both grids get the same old rows and looks, then the same writes inside Redraw off and
        // on: refilled through refillRows, plain through setRows down to first, up to first +
        // count and a write per row. Texts, looks, ticks and statuses must match cell by cell.
        auto fill = [&c](FlexGrid& grid, const std::function<void(int, const std::function<void(int)>&)>& refill) {
            grid.setCols(3);
            grid.setColDataType(2, flexDTBoolean);
            grid.setRows(c.before);
            for (int r = 1; r < c.before; ++r) {
                QString texts[] = {u"old%1"_s.arg(r), u"o"_s, u"1"_s};
                grid.setRowTexts(r, texts, 3);
            }
            if (c.before > 1) {
                grid.setCellBackColor(1, 0, c.before - 1, 2, Qt::yellow);
                grid.setCellForeColor(1, 0, c.before - 1, 2, Qt::blue);
                grid.setCellFontBold(1, 0, c.before - 1, 2, true);
            }
            grid.setRedraw(false);
            try {
                refill(c.first, [&grid, &c](int r) {
                    // throwAt counts from first: in the last case the write of row 4 throws, and
                    // row 5 must stay empty in the refilled grid.
                    if (r == c.first + c.throwAt)
                        throw AppError(5, u"test"_s, u"write"_s);
                    // Odd rows are ticked and red in column 0, even rows unticked, so looks and
                    // ticks vary from row to row.
                    QString texts[] = {u"new%1"_s.arg(r), QString(), r % 2 ? u"-1"_s : u"0"_s};
                    grid.setRowTexts(r, texts, 3);
                    if (r % 2)
                        grid.setCellForeColor(r, 0, r, 0, Qt::red);
                });
                EXPECT_EQ(c.throwAt, -1);
            } catch (const AppError&) {
                EXPECT_NE(c.throwAt, -1);
            }
            grid.setRedraw(true);
        };
        FlexGrid refilled;
        // The exception from the throwing write leaves refillRows and is caught in fill, so the
        // grid is compared as the throw left it.
        fill(refilled, [&](int first, const std::function<void(int)>& write) { refilled.refillRows(first, c.count, write); });
        FlexGrid plain;
        fill(plain, [&](int first, const std::function<void(int)>& write) {
            plain.setRows(first);
            plain.setRows(first + c.count);
            for (int r = first; r < first + c.count; ++r)
                write(r);
        });
        ASSERT_EQ(refilled.Rows(), plain.Rows());
        EXPECT_EQ(refilled.model()->rowCount(), plain.Rows());
        for (int r = 0; r < plain.Rows(); ++r) {
            for (int col = 0; col < 3; ++col) {
                SCOPED_TRACE(testing::Message() << "cell " << r << "," << col);
                EXPECT_EQ(refilled.TextMatrix(r, col), plain.TextMatrix(r, col));
                for (int setting : {flexcpBackColor, flexcpForeColor, flexcpFontBold, flexcpAlignment})
                    EXPECT_EQ(refilled.Cell(setting, r, col), plain.Cell(setting, r, col)) << setting;
                EXPECT_EQ(refilled.isCellTicked(r, col), plain.isCellTicked(r, col));
            }
            EXPECT_EQ(refilled.RowStatus(r), plain.RowStatus(r));
        }
        if (c.throwAt > 0) {
            EXPECT_EQ(refilled.TextMatrix(c.first + c.throwAt + 1, 0), "");
        }
    }
}

// Views keep the rows that stay, hear of the rows dropped or added at the
// end and, with the grid drawn, of what the writes changed, after the rows
// are in.
TEST(FlexGrid, RefillTellsTheViewsOfTheRowsThenOfTheirTexts)
{
    struct Case
    {
        const char* name;
        int before;
        int count;
        std::vector<QString> heard;
    };
    // The grid starts with before rows, heading included, and is refilled from row 1 with count
    // rows: views first hear rows removed or inserted at the end, then one dataChanged from row 0
    // to the last row, whose first cell already reads its new text. With 5 rows and 3 written, row
    // 4 is dropped and the data runs 0-3.
    const Case cases[] = {
        {"as many rows", 4, 3, {u"data 0-3 t3"_s}},
        {"fewer rows", 5, 3, {u"dropped 4-4"_s, u"data 0-3 t3"_s}},
        {"more rows", 3, 5, {u"rows 3-5"_s, u"data 0-5 t5"_s}},
        {"none before", 1, 3, {u"rows 1-3"_s, u"data 0-3 t3"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlexGrid grid;
        grid.setCols(2);
        grid.setRows(c.before);
        std::vector<QString> heard;
        QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            heard.push_back(u"rows %1-%2"_s.arg(first).arg(last));
        });
        QObject::connect(grid.model(), &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) {
            heard.push_back(u"dropped %1-%2"_s.arg(first).arg(last));
        });
        QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            heard.push_back(u"data %1-%2 %3"_s.arg(from.row()).arg(to.row()).arg(grid.model()->index(to.row(), 0).data().toString()));
        });
        grid.refillRows(1, c.count, [&grid](int r) {
            QString texts[] = {u"t%1"_s.arg(r), u"x"_s};
            grid.setRowTexts(r, texts, 2);
        });
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(FlexGrid, RowWrittenAtOnceIsTheRowWrittenCellByCell)
{
    // With a column of tick boxes and without.
    struct Mode
    {
        const char* name;
        bool tickColumn;
    };
    const Mode modes[] = {{"tick column", true}, {"no tick column", false}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        // Both grids merge freely in column 0 and have a in (1,0), so writing a into (2,0) must
        // merge rows 1 and 2.
        auto makeGrid = [&mode] {
            auto grid = std::make_unique<FlexGrid>();
            grid->setCols(3);
            grid->setRows(3);
            if (mode.tickColumn)
                grid->setColDataType(2, flexDTBoolean);
            grid->setMergeCells(flexMergeFree);
            grid->setMergeCol(0, true);
            grid->setTextMatrix(1, 0, "a");
            return grid;
        };
        auto writeAtOnce = [](FlexGrid& grid, int row, QString* texts, int count) {
            grid.setRowTexts(row, texts, count);
        };
        QString texts[] = {"a", "", "Y"};
        auto byCells = makeGrid();
        for (int c = 0; c < 3; ++c)
            byCells->setTextMatrix(2, c, texts[c]);
        auto atOnce = makeGrid();
        // Writing the row at once sends a single dataChanged, from (2,0) to (2,2).
        QSignalSpy changes(atOnce->model(), &QAbstractItemModel::dataChanged);
        writeAtOnce(*atOnce, 2, texts, 3);
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes[0][0].value<QModelIndex>(), atOnce->model()->index(2, 0));
        EXPECT_EQ(changes[0][1].value<QModelIndex>(), atOnce->model()->index(2, 2));
        byCells->refreshMerges();
        atOnce->refreshMerges();
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(atOnce->TextMatrix(2, c), byCells->TextMatrix(2, c)) << c;
        EXPECT_EQ(atOnce->rowSpan(1, 0), 2);
        EXPECT_EQ(atOnce->rowSpan(1, 0), byCells->rowSpan(1, 0));
        // The ticked text of the Boolean column is the one a tick writes after.
        byCells->setTextMatrix(1, 2, "");
        atOnce->setTextMatrix(1, 2, "");
        // With row 1's box cell emptied in both grids, row 2's check state must be the same
        // whichever way the row was written.
        EXPECT_EQ(atOnce->model()->index(2, 2).data(Qt::CheckStateRole),
                  byCells->model()->index(2, 2).data(Qt::CheckStateRole));
        // A cell of the row changed afterwards leaves the others as written.
        atOnce->setCellForeColor(2, 1, 2, 1, QColor(Qt::red));
        // Changing one cell's colour and text leaves the other cells of the row as written.
        atOnce->setTextMatrix(2, 1, "b");
        EXPECT_EQ(atOnce->TextMatrix(2, 0), "a");
        EXPECT_EQ(atOnce->TextMatrix(2, 1), "b");
        EXPECT_EQ(atOnce->TextMatrix(2, 2), "Y");
        EXPECT_EQ(atOnce->Cell(flexcpForeColor, 2, 1).value<QColor>(), QColor(Qt::red));
        // Written at once again while its cells differ in look: each keeps its look.
        const QString written[] = {"c", "d", "e"};
        QString again[] = {written[0], written[1], written[2]};
        // Writing the whole row again replaces its texts but keeps column 1's red.
        writeAtOnce(*atOnce, 2, again, 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(atOnce->TextMatrix(2, c), written[c]) << c;
        EXPECT_EQ(atOnce->Cell(flexcpForeColor, 2, 1).value<QColor>(), QColor(Qt::red));

        struct Case
        {
            const char* name;
            int row;
            int count;
        };
        // Row 3 past the end, row -1, and 4 texts for 3 columns must each throw 381 before any
        // cell changes, seen by (1,0) still reading a.
        const Case outside[] = {
            {"row past the end", 3, 3}, {"row before the first", -1, 1}, {"more texts than columns", 1, 4}};
        for (const Case& c : outside) {
            SCOPED_TRACE(c.name);
            QString many[] = {"p", "q", "r", "s"};
            try {
                writeAtOnce(*atOnce, c.row, many, c.count);
                ADD_FAILURE() << "no error";
            } catch (const AppError& e) {
                EXPECT_EQ(e.Number, 381);
            }
            EXPECT_EQ(atOnce->TextMatrix(1, 0), "a");
        }
    }
}

// A source row's looks are its source's: a row coloured by the program,
// whole or in part, becomes cells that keep the texts it showed, and each
// cell keeps the colour it was given, also when changed afterwards.
TEST(FlexGrid, SourceRowsColouredWholeOrInPart)
{
    FlexGrid grid;
    grid.setCols(3);
    const QStringView texts[] = {u"a", u"", u"c"};
    // The source gives two rows from row 1, each column's text taken from texts, and the grid
    // grows to 3 rows.
    grid.setRowSource(1, std::make_shared<TypedRows<int>>(std::vector<int>{0, 1}, [&texts](int, int col) {
                          return texts[col].toString();
                      }));
    ASSERT_EQ(grid.Rows(), 3);
    const QColor red(Qt::red), blue(Qt::blue), plain = grid.Cell(flexcpForeColor, 1, 0).value<QColor>();
    // Row 1 is coloured whole, row 2 only in columns 1 and 2.
    grid.setCellForeColor(1, 0, 1, 2, red);
    grid.setCellBackColor(1, 0, 1, 2, blue);
    grid.setCellForeColor(2, 1, 2, 2, red);
    struct Case
    {
        int row;
        QColor fore[3];
    };
    const Case before[] = {{1, {red, red, red}}, {2, {plain, red, red}}};
    for (const Case& c : before)
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(grid.Cell(flexcpForeColor, c.row, col).value<QColor>(), c.fore[col]) << c.row << col;
            EXPECT_EQ(grid.TextMatrix(c.row, col), texts[col].toString()) << c.row << col;
        }
    EXPECT_EQ(grid.Cell(flexcpBackColor, 1, 1).value<QColor>(), blue);
    // Once coloured, neither row reads as a source row any more, while the texts they showed stay.
    for (int row : {1, 2})
        EXPECT_EQ(grid.sourceRow(row), -1) << row;
    // A cell written later gets its own text; the row's colours stay.
    grid.setTextMatrix(1, 1, "b");
    // Writing (1,1) and making (1,2) plain again leave the rest of row 1's fore colours and its
    // back colour.
    grid.setCellForeColor(1, 2, 1, 2, plain);
    const QColor after[] = {red, red, plain};
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(grid.Cell(flexcpForeColor, 1, col).value<QColor>(), after[col]) << col;
    EXPECT_EQ(grid.Cell(flexcpBackColor, 1, 2).value<QColor>(), blue);
    EXPECT_EQ(grid.TextMatrix(1, 0), "a");
    EXPECT_EQ(grid.TextMatrix(1, 1), "b");
}

// Cells coloured one at a time, as a list colours its rows' markers: each
// cell takes the colour given and keeps the rest of its look, whatever look
// the cell before it had and whichever colour (fore or back) that one took.
TEST(FlexGrid, CellsColouredOneByOneKeepTheirOwnLook)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(4);
    // QColor's == compares the colour spec as well as the components, so hsvRed differs from red
    // and the grid must keep which of the two it was given.
    const QColor red(Qt::red), blue(Qt::blue), hsvRed = QColor::fromHsv(0, 255, 255), plainFore = grid.Cell(flexcpForeColor, 1, 0).value<QColor>(),
                 plainBack = grid.Cell(flexcpBackColor, 1, 0).value<QColor>();
    struct Look
    {
        QColor fore, back;
        bool bold = false;
        int alignment = flexAlignLeftCenter;
    };
    // Every cell starts with the plain colours, no bold and cell (1,0)'s alignment; each step
    // below then updates only its own cell here.
    Look expected[4][3];
    for (auto& row : expected)
        for (Look& look : row)
            look = {plainFore, plainBack, false, grid.Cell(flexcpAlignment, 1, 0).toInt()};
    // Looks of their own before any colour.
    grid.setCellFontBold(2, 0, 2, 0, true);
    expected[2][0].bold = true;
    grid.setCellAlignment(3, 0, 3, 0, flexAlignCenterCenter);
    expected[3][0].alignment = flexAlignCenterCenter;
    grid.setCellBackColor(1, 1, 1, 1, blue);
    expected[1][1].back = blue;
    struct Step
    {
        int row, col;
        bool back;
        QColor color;
    };
    const Step steps[] = {
        {1, 0, false, red},     {2, 0, false, red},  // same colour, another look
        {3, 0, false, red},     {1, 1, false, red},  // a cell with a back colour
        {1, 2, true, red},                            // the same colour as back
        {2, 1, false, red},     {2, 2, false, blue},  {3, 1, false, red},
        {1, 0, false, hsvRed},  {2, 0, false, red},  // the same red, told apart
        {1, 0, false, red},     {3, 2, true, blue},  {3, 0, true, blue},
        {1, 1, false, plainFore}, {1, 1, false, red}, {1, 1, true, plainBack},
    };
    // After every single step the whole block of data cells is compared with expected, so a colour
    // leaking into a neighbour, or a lost bold or alignment, shows at the step that caused it.
    for (const Step& step : steps) {
        if (step.back)
            grid.setCellBackColor(step.row, step.col, step.row, step.col, step.color);
        else
            grid.setCellForeColor(step.row, step.col, step.row, step.col, step.color);
        Look& look = expected[step.row][step.col];
        (step.back ? look.back : look.fore) = step.color;
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                const Look& want = expected[r][c];
                SCOPED_TRACE(testing::Message() << "after (" << step.row << "," << step.col << ") cell " << r << ","
                                                << c);
                const QColor fore = grid.Cell(flexcpForeColor, r, c).value<QColor>();
                const QColor back = grid.Cell(flexcpBackColor, r, c).value<QColor>();
                EXPECT_TRUE(fore == want.fore) << qPrintable(fore.name());
                EXPECT_TRUE(back == want.back) << qPrintable(back.name());
                EXPECT_EQ(grid.Cell(flexcpFontBold, r, c).toBool(), want.bold);
                EXPECT_EQ(grid.Cell(flexcpAlignment, r, c).toInt(), want.alignment);
            }
    }
}

// ---- picture for printing ------------------------------------------------------------------

TEST(FlexGrid, PictureHoldsWhatIsShown)
{
    FlexGrid grid;
    grid.setFormatString(u"<代码|<科室|>金额|打印"_s);
    grid.setRows(4);
    grid.setColHidden(0, true);
    grid.setColWidth(1, 1400);
    grid.setColFormat(2, "##,###,##0.00");
    grid.setColDataType(3, flexDTBoolean);
    grid.setRowHidden(3, true);
    const QStringList rows[] = {{"01", u"内科"_s, "1234.5", "1"}, {"02", u"内科"_s, "7", "0"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            grid.setTextMatrix(r + 1, c, rows[r].at(c));
    grid.setCellBackColor(1, 1, 1, 1, QColor(255, 255, 192));
    grid.setMergeCells(flexMergeFree);
    grid.setMergeCol(1, true);

    // With column 0 and row 3 hidden the picture keeps rows 0, 1, 2 and columns 1, 2, 3, so its
    // cells are indexed by shown position: cells[1][1] is grid cell (1,2). check is 1 ticked, 0
    // unticked, -1 for the heading without a box; the two equal texts in column 1 merge, spanning
    // 2 rows, the lower covered.
    const FlexGridPicture pic = grid.picture();
    EXPECT_EQ(pic.rowIndex, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(pic.colIndex, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(pic.fixedRows, 1);
    EXPECT_EQ(pic.colWidths.front(), 1400);
    EXPECT_EQ(pic.cells[1][1].text, "1,234.50");
    EXPECT_EQ(pic.cells[1][1].alignment, flexAlignRightCenter);
    EXPECT_EQ(pic.cells[1][2].check, 1);
    EXPECT_EQ(pic.cells[2][2].check, 0);
    EXPECT_EQ(pic.cells[0][2].check, -1);
    EXPECT_EQ(pic.cells[1][0].backColor, QColor(255, 255, 192));
    EXPECT_EQ(pic.cells[1][0].rowSpan, 2);
    EXPECT_TRUE(pic.cells[2][0].covered);
}

// Rows written one after the other, whole or cell by cell, leave the same
// tick text noted for the box column: the text a tick then writes. A row
// written with the tick already noted is told apart from one with another
// spelling of a tick, an untick or no tick at all.
TEST(FlexGrid, RowsWrittenInTurnNoteTheLastTickedTextWhateverItsRows)
{
    struct Case
    {
        std::vector<const char*> ticks;  // column 0 of rows 1, 2, ...
        const char* written;             // what a tick then writes
    };
    // A tick writes the last ticked text written to the column, trimmed of spaces but otherwise as
    // spelled (+1, true, 05); unticked, empty and non-numeric texts leave it; with none noted it
    // is -1.
    const Case cases[] = {
        {{"-1", "-1", "-1"}, "-1"},
        {{"-1", "+1"}, "+1"},
        {{"-1", "+1", "-1"}, "-1"},
        {{"-1", " -1", "-1 "}, "-1"},
        {{"-1", "0", "", "x"}, "-1"},
        {{"True", "true"}, "true"},
        {{"1", "0", "True", " 1 "}, "1"},
        {{"5", "5 ", "05"}, "05"},
        {{"", "0"}, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ticks));
        enum How { ByCells, Strings };
        const int n = int(c.ticks.size());
        auto write = [&](FlexGrid& grid, How how) {
            grid.resize(600, 200);
            grid.setCols(2);
            grid.setRows(n + 2);
            grid.setEditable(flexEDKbdMouse);
            grid.setColDataType(0, flexDTBoolean);
            for (int r = 1; r <= n; ++r) {
                QString texts[] = {QString::fromLatin1(c.ticks[size_t(r - 1)]), QStringLiteral("医嘱")};
                if (how == ByCells) {
                    grid.setTextMatrix(r, 0, texts[0]);
                    grid.setTextMatrix(r, 1, texts[1]);
                } else {
                    grid.setRowTexts(r, texts, 2);
                }
            }
            grid.show();
        };
        FlexGrid byCells, strings;
        write(byCells, ByCells);
        write(strings, Strings);
        for (FlexGrid* grid : {&byCells, &strings}) {
            // Row n + 1 is set to 0 and ticked with Space; the rows written before must keep their
            // own texts.
            grid->setTextMatrix(n + 1, 0, "0");
            grid->Select(n + 1, 0);
            sendKey(grid, Qt::Key_Space, " ");
            EXPECT_EQ(grid->TextMatrix(n + 1, 0).toStdString(), c.written)
                << (grid == &byCells ? "cell by cell" : "strings");
            for (int r = 1; r <= n; ++r)
                EXPECT_EQ(grid->TextMatrix(r, 0).toStdString(), c.ticks[size_t(r - 1)]);
        }
    }
}
