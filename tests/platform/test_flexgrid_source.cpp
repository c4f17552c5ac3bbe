#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/GridRowSource.h"
#include "platform/ListedRows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// A list of typed rows shown through a grid: texts made when they are asked
// for, rows that move with sorting, the list's own totals as subtotal rows,
// and a row written into turned into cells without touching the others.

namespace {

struct Line
{
    QString item;
    Currency amount;
    int quantity = 0;
    bool total = false;
    bool red = false;
};

enum { ColItem, ColQuantity, ColAmount };

// The lines with a count of the texts asked for, by row.
struct CountedLines
{
    std::shared_ptr<TypedRows<Line>> rows;
    std::shared_ptr<std::vector<int>> asked;
};

QString lineText(const Line& line, int col)
{
    switch (col) {
    case ColItem: return line.total ? line.item + u"合计"_s : line.item;
    case ColQuantity: return QString::number(line.quantity);
    case ColAmount: return line.amount.toString();
    default: return QString();
    }
}

CellLook lineLook(const Line& line, int col)
{
    CellLook look;
    if (line.red)
        look.foreColor = QColor(255, 0, 0);
    if (line.total)
        look.backColor = QColor(192, 255, 255);
    look.bold = line.total && col == ColAmount;
    return look;
}

CountedLines countedLines(std::vector<Line> lines)
{
    auto asked = std::make_shared<std::vector<int>>();
    auto rows = std::make_shared<TypedRows<Line>>(
        std::move(lines),
        [asked](const Line& line, int col) {
            asked->push_back(col);
            return lineText(line, col);
        },
        lineLook, [](const Line& line) { return line.total; });
    return {rows, asked};
}

std::vector<Line> sampleLines()
{
    return {
        {u"青霉素"_s, Currency::fromDouble(12.5), 2},
        {u"青霉素"_s, Currency::fromDouble(6.25), 1, false, true},
        {u"青霉素"_s, Currency::fromDouble(18.75), 3, true},
        {u"床位费"_s, Currency::fromDouble(30), 1},
    };
}

void prepare(FlexGrid& grid)
{
    grid.resize(500, 300);
    grid.setFormatString(u"<项目|>数量|>金额"_s);
    grid.setColFormat(ColAmount, u"0.00"_s);
}

// The grid shown and active, its cells open to the nurse's keys.
void openToKeys(FlexGrid& grid)
{
    grid.setEditable(flexEDKbdMouse);
    grid.show();
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
}

// The nurse opens a cell with F2, types over its text and presses Enter.
void typeOver(FlexGrid& grid, int row, int col, const QString& text)
{
    grid.Select(row, col);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(grid.isEditing());
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

QStringList column(const FlexGrid& grid, int col)
{
    QStringList texts;
    for (int r = 0; r < grid.Rows(); ++r)
        texts << grid.TextMatrix(r, col);
    return texts;
}

}  // namespace

TEST(FlexGridRowSource, RowsShowTheirTextsWhenAskedAndNotBefore)
{
    FlexGrid grid;
    prepare(grid);
    const CountedLines lines = countedLines(sampleLines());
    grid.setRowSource(1, lines.rows);
    EXPECT_TRUE(lines.asked->empty()) << "no text is made before one is asked for";
    ASSERT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(0, ColItem), u"项目"_s);
    EXPECT_EQ(column(grid, ColItem), (QStringList{u"项目"_s, u"青霉素"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s}));
    EXPECT_EQ(grid.TextMatrix(1, ColAmount), u"12.5"_s) << "TextMatrix gives the text as a cell holds it";
    EXPECT_EQ(grid.displayText(1, ColAmount), u"12.50"_s) << "the column's format applies as to a cell";
    EXPECT_EQ(grid.model()->index(4, ColAmount).data().toString(), u"30.00"_s);
    EXPECT_EQ(grid.Cell(flexcpForeColor, 2, ColItem).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(grid.Cell(flexcpBackColor, 3, ColAmount).value<QColor>(), QColor(192, 255, 255));
    EXPECT_TRUE(grid.Cell(flexcpFontBold, 3, ColAmount).toBool()) << "a cell's own look";
    EXPECT_FALSE(grid.Cell(flexcpFontBold, 3, ColItem).toBool());
    EXPECT_EQ(grid.model()->index(3, ColAmount).data(Qt::FontRole).value<QFont>().bold(), true);
    EXPECT_EQ(grid.model()->index(2, ColItem).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(grid.model()->index(1, ColItem).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(grid.IsSubtotal(2));
    EXPECT_TRUE(grid.IsSubtotal(3));
    EXPECT_EQ(grid.sourceRow(0), -1);
    EXPECT_EQ(grid.sourceRow(4), 3);

    const FlexGridPicture pic = grid.picture();
    ASSERT_EQ(pic.cells.size(), 5u);
    EXPECT_EQ(pic.cells[3][ColItem].text, u"青霉素合计"_s);
    EXPECT_EQ(pic.cells[2][ColAmount].text, u"6.25"_s);
    EXPECT_EQ(pic.cells[2][ColAmount].foreColor, QColor(255, 0, 0));
    EXPECT_TRUE(pic.cells[3][ColAmount].bold);

    // A reload of fewer rows, and rows emptied, show nothing of the old list.
    grid.setRowSource(1, countedLines({{u"换药"_s, Currency::fromDouble(5), 1}}).rows);
    EXPECT_EQ(column(grid, ColItem), (QStringList{u"项目"_s, u"换药"_s}));
    EXPECT_FALSE(grid.IsSubtotal(1));
    EXPECT_EQ(grid.Cell(flexcpForeColor, 1, ColItem).value<QColor>(), grid.palette().color(QPalette::Text));
    grid.Clear();
    EXPECT_EQ(grid.TextMatrix(1, ColItem), QString());
    EXPECT_EQ(grid.sourceRow(1), -1);
}

TEST(FlexGridRowSource, SortingMovesRowsAndSubtotalsAreTheLists)
{
    FlexGrid grid;
    prepare(grid);
    grid.setRowSource(1, countedLines(sampleLines()).rows);
    grid.Select(1, ColQuantity, 1, ColQuantity);
    grid.setSort(flexSortNumericDescending);
    EXPECT_EQ(column(grid, ColQuantity), (QStringList{u"数量"_s, u"3"_s, u"2"_s, u"1"_s, u"1"_s}));
    EXPECT_EQ(grid.sourceRow(1), 2);
    EXPECT_TRUE(grid.IsSubtotal(1)) << "the mark moves with its row";
    EXPECT_EQ(grid.Cell(flexcpForeColor, 3, ColItem).value<QColor>(), QColor(255, 0, 0));

    grid.Subtotal(flexSTClear);
    EXPECT_EQ(column(grid, ColItem), (QStringList{u"项目"_s, u"青霉素"_s, u"青霉素"_s, u"床位费"_s}));

    // Totals the grid makes itself over shown rows read the texts they show.
    grid.Subtotal(flexSTSum, -1, ColAmount, u"0.00"_s);
    ASSERT_EQ(grid.Rows(), 5);
    EXPECT_TRUE(grid.IsSubtotal(4));
    EXPECT_EQ(grid.TextMatrix(4, ColAmount), u"48.75"_s);
    EXPECT_EQ(grid.TextMatrix(1, ColItem), u"青霉素"_s);
}

// Totals the grid makes over a list's rows are rows of their own; the
// list's rows stay its records, shown and changed from them.
TEST(FlexGridRowSource, SubtotalsOverTypedRowsLeaveThemRecords)
{
    FlexGrid grid;
    prepare(grid);
    std::vector<Line> lines = sampleLines();
    lines.erase(lines.begin() + 2);  // the list's own total
    const CountedLines listed = countedLines(std::move(lines));
    grid.setRowSource(1, listed.rows);
    grid.Subtotal(flexSTSum, ColItem, ColAmount, u"0.00"_s, QColor(255, 255, 192), QColor(), true, u"%s合计"_s);
    EXPECT_EQ(column(grid, ColItem),
              (QStringList{u"项目"_s, u"青霉素"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s, u"床位费合计"_s}));
    EXPECT_EQ(column(grid, ColAmount), (QStringList{u"金额"_s, u"12.5"_s, u"6.25"_s, u"18.75"_s, u"30"_s, u"30.00"_s}));
    const int shows[] = {-1, 0, 1, -1, 2, -1};
    for (int r = 0; r < grid.Rows(); ++r) {
        EXPECT_EQ(grid.sourceRow(r), shows[r]) << "row " << r;
        EXPECT_EQ(grid.IsSubtotal(r), r > 0 && shows[r] < 0) << "row " << r;
    }
    EXPECT_EQ(grid.Cell(flexcpForeColor, 2, ColItem).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(grid.Cell(flexcpBackColor, 3, ColItem).value<QColor>(), QColor(255, 255, 192));

    listed.rows->at(1).quantity = 4;
    listed.rows->changed(1);
    EXPECT_EQ(grid.TextMatrix(2, ColQuantity), u"4"_s) << "the row shows its record";

    grid.Subtotal(flexSTClear);
    EXPECT_EQ(column(grid, ColItem), (QStringList{u"项目"_s, u"青霉素"_s, u"青霉素"_s, u"床位费"_s}));
    for (int r = 1; r < grid.Rows(); ++r)
        EXPECT_EQ(grid.sourceRow(r), r - 1);
}

TEST(FlexGridRowSource, ARowWrittenIntoBecomesCellsAndTheOthersStay)
{
    FlexGrid grid;
    prepare(grid);
    const CountedLines lines = countedLines(sampleLines());
    grid.setRowSource(1, lines.rows);

    grid.setTextMatrix(2, ColQuantity, u"4"_s);
    EXPECT_EQ(grid.sourceRow(2), -1);
    EXPECT_EQ(grid.sourceRow(1), 0);
    lines.asked->clear();
    EXPECT_EQ(grid.TextMatrix(2, ColItem), u"青霉素"_s) << "the row keeps what it showed";
    EXPECT_EQ(grid.TextMatrix(2, ColQuantity), u"4"_s);
    EXPECT_EQ(grid.TextMatrix(2, ColAmount), u"6.25"_s);
    EXPECT_TRUE(lines.asked->empty()) << "a row of cells no longer asks its list";
    EXPECT_EQ(grid.Cell(flexcpForeColor, 2, ColAmount).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(lines.rows->at(1).quantity, 1) << "the list's row is the list's";

    // The nurse's edit by keys turns its row into cells as well.
    openToKeys(grid);
    typeOver(grid, 4, ColQuantity, u"7"_s);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.TextMatrix(4, ColQuantity), u"7"_s);
    EXPECT_EQ(grid.TextMatrix(4, ColItem), u"床位费"_s);
    EXPECT_EQ(grid.sourceRow(4), -1);
    EXPECT_EQ(grid.RowStatus(4), flexRowEdited);
    EXPECT_EQ(grid.sourceRow(3), 2);

    // A total's cells keep their own looks, once written into; a row the
    // program colours whole becomes cells too.
    grid.setTextMatrix(3, ColQuantity, u"9"_s);
    EXPECT_TRUE(grid.Cell(flexcpFontBold, 3, ColAmount).toBool());
    EXPECT_FALSE(grid.Cell(flexcpFontBold, 3, ColItem).toBool());
    EXPECT_EQ(grid.Cell(flexcpBackColor, 3, ColItem).value<QColor>(), QColor(192, 255, 255));
    grid.setCellForeColor(1, 0, 1, ColAmount, Qt::blue);
    EXPECT_EQ(grid.sourceRow(1), -1);
    EXPECT_EQ(grid.Cell(flexcpForeColor, 1, ColItem).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(grid.TextMatrix(1, ColItem), u"青霉素"_s);

    // Rows before a new list's first that showed the last list keep their texts.
    grid.setRowSource(2, countedLines({{u"换药"_s, Currency::fromDouble(5), 1}}).rows);
    EXPECT_EQ(column(grid, ColItem), (QStringList{u"项目"_s, u"青霉素"_s, u"换药"_s}));
    EXPECT_EQ(grid.sourceRow(1), -1);
}

// A list whose records take the texts written into their cells: the
// nurse's edit by keys, her tick and the program's write land in the
// record, and the row stays the record's, holding no cells of its own; a
// cell the record keeps nothing of turns its row into cells.
TEST(FlexGridRowSource, ARowWhoseRecordTakesTheTextStaysTheRecords)
{
    enum { ColMark = 3 };
    FlexGrid grid;
    prepare(grid);
    grid.setCols(4);
    grid.setColDataType(ColMark, flexDTBoolean);
    auto rows = std::make_shared<TypedRows<Line>>(sampleLines(), [](const Line& line, int col) {
        return col == ColMark ? (line.red ? u"-1"_s : u"0"_s) : lineText(line, col);
    });
    rows->takeEdits([](Line& line, int col, const QString& text) {
        switch (col) {
        case ColItem: line.item = text; return true;
        case ColQuantity: line.quantity = text.toInt(); return true;
        case ColMark: line.red = text != u"0"_s; return true;
        default: return false;
        }
    });
    grid.setRowSource(1, rows);
    openToKeys(grid);

    typeOver(grid, 4, ColQuantity, u"7"_s);
    ASSERT_FALSE(grid.isEditing());
    EXPECT_EQ(rows->at(3).quantity, 7);
    EXPECT_EQ(grid.sourceRow(4), 3) << "the row holds no cells";
    EXPECT_EQ(grid.TextMatrix(4, ColQuantity), u"7"_s);
    EXPECT_EQ(grid.RowStatus(4), flexRowEdited);

    grid.Select(2, ColMark);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(rows->at(1).red);
    EXPECT_FALSE(grid.isCellTicked(2, ColMark));
    EXPECT_EQ(grid.sourceRow(2), 1);

    grid.setTextMatrix(1, ColItem, u"氨苄西林"_s);
    EXPECT_EQ(rows->at(0).item, u"氨苄西林"_s);
    EXPECT_EQ(grid.sourceRow(1), 0);
    EXPECT_EQ(grid.TextMatrix(1, ColItem), u"氨苄西林"_s);

    grid.setTextMatrix(1, ColAmount, u"1"_s);
    EXPECT_EQ(grid.sourceRow(1), -1);
    EXPECT_EQ(grid.TextMatrix(1, ColAmount), u"1"_s);
    EXPECT_EQ(grid.TextMatrix(1, ColItem), u"氨苄西林"_s);
    EXPECT_EQ(rows->at(0).amount, Currency::fromDouble(12.5)) << "the record keeps its own";
}

TEST(FlexGridRowSource, ARowChangedByItsListShowsItAnew)
{
    FlexGrid grid;
    prepare(grid);
    const CountedLines lines = countedLines(sampleLines());
    grid.setRowSource(1, lines.rows);
    Line& line = lines.rows->at(grid.sourceRow(1));
    line.quantity = 5;
    line.red = true;
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    lines.rows->changed(0);
    EXPECT_FALSE(changed.isEmpty()) << "the views hear of it";
    EXPECT_EQ(grid.TextMatrix(1, ColQuantity), u"5"_s);
    EXPECT_EQ(grid.Cell(flexcpForeColor, 1, ColAmount).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(grid.sourceRow(1), 0);
}

// A source that adds, removes and changes its rows is followed by the grid:
// its rows shown from row 1, a row of cells after them (a total the window
// writes), and changes at the start, between, at the end and past it.
TEST(FlexGridRowSource, TheGridFollowsItsSourcesRowsAddedRemovedAndChanged)
{
    FlexGrid grid;
    prepare(grid);
    const auto line = [](const char16_t* item) { return Line{QString::fromUtf16(item), Currency::fromDouble(1), 1}; };
    const CountedLines listed = countedLines({line(u"A"), line(u"B"), line(u"C")});
    TypedRows<Line>& rows = *listed.rows;
    grid.setRowSource(1, listed.rows);
    grid.AddItem(u"合计\t3\t3"_s);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QStringList items;  // rows 1 on, the row of cells last
        bool refused = false;
    };
    const Step steps[] = {
        {"added first", [&] { rows.insert(0, line(u"D")); }, {u"D"_s, u"A"_s, u"B"_s, u"C"_s, u"合计"_s}},
        {"added between", [&] { rows.insert(2, line(u"E")); }, {u"D"_s, u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"合计"_s}},
        {"added at the end", [&] { rows.insert(rows.rowCount(), line(u"F")); },
         {u"D"_s, u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"F"_s, u"合计"_s}},
        {"added past the end", [&] { rows.insert(rows.rowCount() + 1, line(u"G")); },
         {u"D"_s, u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"F"_s, u"合计"_s}, true},
        {"the last changed",
         [&] {
             rows.at(rows.rowCount() - 1).item = u"H"_s;
             rows.changed(rows.rowCount() - 1);
         },
         {u"D"_s, u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"H"_s, u"合计"_s}},
        {"changed past the end", [&] { rows.changed(rows.rowCount()); },
         {u"D"_s, u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"H"_s, u"合计"_s}, true},
        {"the first removed", [&] { rows.remove(0); }, {u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"H"_s, u"合计"_s}},
        {"the last removed", [&] { rows.remove(rows.rowCount() - 1); }, {u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"合计"_s}},
        {"removed past the end", [&] { rows.remove(rows.rowCount()); }, {u"A"_s, u"E"_s, u"B"_s, u"C"_s, u"合计"_s},
         true},
        {"all removed",
         [&] {
             while (rows.rowCount() > 0)
                 rows.remove(0);
         },
         {u"合计"_s}},
        {"added to none", [&] { rows.insert(0, line(u"J")); }, {u"J"_s, u"合计"_s}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.refused)
            EXPECT_THROW(step.act(), std::out_of_range);
        else
            step.act();
        ASSERT_EQ(rows.rowCount(), step.items.size() - 1);
        EXPECT_EQ(column(grid, ColItem), QStringList{u"项目"_s} + step.items);
        for (int r = 0; r < grid.Rows(); ++r)
            EXPECT_EQ(grid.sourceRow(r), r >= 1 && r <= rows.rowCount() ? r - 1 : -1) << "row " << r;
    }

    // A row written into goes with its record; a row shown by a source the
    // grid no longer shows stays; a source outliving its grid tells no one.
    grid.setTextMatrix(1, ColQuantity, u"9"_s);
    rows.remove(0);
    EXPECT_EQ(column(grid, ColItem), (QStringList{u"项目"_s, u"合计"_s}));
    rows.insert(0, line(u"K"));
    grid.setRowSource(1, countedLines({line(u"L")}).rows);
    rows.insert(0, line(u"M"));
    rows.remove(1);
    EXPECT_EQ(column(grid, ColItem), (QStringList{u"项目"_s, u"L"_s}));
    auto shortLived = std::make_unique<FlexGrid>();
    prepare(*shortLived);
    shortLived->setRowSource(1, listed.rows);
    shortLived.reset();
    rows.insert(0, line(u"N"));
    EXPECT_EQ(rows.rowCount(), 2);
}

// A record added where the grid no longer shows the records around it (its
// rows cut below them, as a window empties its grid) gets a row at the
// grid's end. The grid once refused that row ("Invalid Row value") after the
// record was kept: the list held a record that no row showed.
TEST(FlexGridRowSource, ARecordAddedPastTheGridsEndGetsTheLastRow)
{
    const auto line = [](const char16_t* item) { return Line{QString::fromUtf16(item), Currency::fromDouble(1), 1}; };
    struct Case
    {
        const char* what;
        int rowsKept;
        QStringList items;         // every grid row, the heading first
        std::vector<int> records;  // the record each grid row shows
    };
    const Case cases[] = {
        {"the rows cut to the heading", 1, {u"项目"_s, u"N"_s}, {-1, 3}},
        {"the rows cut below the first record", 2, {u"项目"_s, u"A"_s, u"N"_s}, {-1, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlexGrid grid;
        prepare(grid);
        const CountedLines listed = countedLines({line(u"A"), line(u"B"), line(u"C")});
        TypedRows<Line>& rows = *listed.rows;
        grid.setRowSource(1, listed.rows);
        grid.setRows(c.rowsKept);
        ASSERT_NO_THROW(rows.insert(rows.rowCount(), line(u"N")));
        ASSERT_EQ(rows.rowCount(), 4);
        EXPECT_EQ(column(grid, ColItem), c.items);
        ASSERT_EQ(grid.Rows(), int(c.records.size()));
        for (int r = 0; r < grid.Rows(); ++r)
            EXPECT_EQ(grid.sourceRow(r), c.records[size_t(r)]) << "row " << r;
        // The record and its row go together.
        rows.remove(3);
        EXPECT_EQ(column(grid, ColItem), c.items.mid(0, c.items.size() - 1));
    }
}

// A list that adds, changes and removes its records after a load: every grid
// row stays a row of its record, showing its texts and looks, and none
// becomes cells.
TEST(FlexGridRowSource, ListedRowsKeepEachGridRowOnItsRecord)
{
    FlexGrid grid;
    prepare(grid);
    ListedRows<Line> listed(grid, lineText, lineLook);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QStringList items;
    };
    const Step steps[] = {
        {"added before any was shown", [&] { listed.insert(1, {u"诊查费"_s, Currency::fromDouble(3), 1}); },
         {u"诊查费"_s}},
        {"shown", [&] { listed.show(sampleLines()); }, {u"青霉素"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s}},
        {"changed",
         [&] {
             listed.change(1).red = true;
             listed.change(1).item = u"氨苄西林"_s;
             listed.write(1);
         },
         {u"氨苄西林"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s}},
        {"added between", [&] { listed.insert(2, {u"换药"_s, Currency::fromDouble(5), 1}); },
         {u"氨苄西林"_s, u"换药"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s}},
        {"added at the end", [&] { listed.insert(grid.Rows(), {u"护理费"_s, Currency::fromDouble(8), 1}); },
         {u"氨苄西林"_s, u"换药"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s, u"护理费"_s}},
        {"added past the end", [&] { listed.insert(grid.Rows() + 2, {u"诊查费"_s, Currency::fromDouble(3), 1}); },
         {u"氨苄西林"_s, u"换药"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s, u"护理费"_s, u"诊查费"_s}},
        {"removed", [&] { listed.remove(1); },
         {u"换药"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s, u"护理费"_s, u"诊查费"_s}},
        {"the last removed", [&] { listed.remove(grid.Rows() - 1); },
         {u"换药"_s, u"青霉素"_s, u"青霉素合计"_s, u"床位费"_s, u"护理费"_s}},
        {"cleared", [&] { listed.clear(); }, {}},
        {"added to none", [&] { listed.insert(1, {u"换药"_s, Currency::fromDouble(5), 1, false, true}); },
         {u"换药"_s}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_EQ(grid.Rows(), 1 + step.items.size());
        ASSERT_EQ(listed.rows().size(), size_t(step.items.size()));
        for (int r = 1; r < grid.Rows(); ++r) {
            SCOPED_TRACE(testing::Message() << "row " << r);
            EXPECT_EQ(grid.sourceRow(r), r - 1);
            EXPECT_EQ(grid.TextMatrix(r, ColItem), step.items.at(r - 1));
            const Line& record = listed.at(r);
            EXPECT_EQ(lineText(record, ColItem), step.items.at(r - 1));
            for (int c : {ColItem, ColAmount}) {
                const CellLook want = lineLook(record, c);
                EXPECT_EQ(grid.Cell(flexcpForeColor, r, c).value<QColor>(),
                          want.foreColor.isValid() ? want.foreColor : grid.palette().color(QPalette::Text));
                EXPECT_EQ(grid.Cell(flexcpFontBold, r, c).toBool(), want.bold);
            }
        }
    }
}
