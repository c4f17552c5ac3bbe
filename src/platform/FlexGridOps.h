#pragma once

#include "platform/TextCollation.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The grid's cell table and the operations that rearrange it (sorting,
// subtotal rows, merged spans), kept free of widgets so that they can be
// checked on plain tables. FlexGrid (FlexGrid.h) holds one GridTable and
// calls these.

// ---- constants, with the values the hospital's windows are written with ----

// Sort orders.
enum : int {
    flexSortNone = 0,
    flexSortGenericAscending = 1,   // numbers as numbers, other texts as texts
    flexSortGenericDescending = 2,
    flexSortNumericAscending = 3,   // every cell by its leading number
    flexSortNumericDescending = 4,
    flexSortStringNoCaseAscending = 5,
    flexSortStringNoCaseDescending = 6,
    flexSortStringAscending = 7,
    flexSortStringDescending = 8,
};

// Subtotal functions; flexSTClear removes every subtotal row.
enum : int {
    flexSTNone = 0, flexSTClear = 1, flexSTSum = 2, flexSTCount = 4, flexSTAverage = 5,
    flexSTMax = 6, flexSTMin = 7,
};
// Where subtotal rows go relative to the rows they total.
enum : int { flexSTBelow = 0, flexSTAbove = 1 };

// Cell merging.
enum : int {
    flexMergeNever = 0,
    flexMergeFree = 1,             // equal neighbours merge in MergeCol columns and MergeRow rows
    flexMergeRestrictRows = 2,     // a row merges two cells only where the row above merges them
    flexMergeRestrictColumns = 3,  // a column merges two cells only where the column left merges them
    flexMergeRestrictAll = 4,      // both restrictions
};

// Cell alignment (ColAlignment, Cell(flexcpAlignment)).
enum : int {
    flexAlignLeftTop = 0, flexAlignLeftCenter = 1, flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3, flexAlignCenterCenter = 4, flexAlignCenterBottom = 5,
    flexAlignRightTop = 6, flexAlignRightCenter = 7, flexAlignRightBottom = 8,
    flexAlignGeneral = 9,          // numbers right, other texts left
};

// ---- the table ----------------------------------------------------------

class GridRowSource;

// How a cell is drawn beyond its text. Few cells have a look of their own
// and few looks exist, so a cell names its look in its table's list.
struct CellLook
{
    QColor foreColor;          // invalid: the grid's own colour
    QColor backColor;
    int alignment = -1;        // -1: the column's alignment
    bool bold = false;
    bool operator==(const CellLook&) const = default;
};

struct GridCell
{
    QString text;
    quint32 look = 0;          // in GridTable's looks; 0 the plain look
};

// Status the grid gives a row: every row starts as written by the program;
// a committed edit of one of its cells by the user marks it edited.
enum : int { flexRowWritten = 1, flexRowEdited = 2 };

// One row of the grid: either its own cells, one a column, or a row shown
// from the table's row source (GridRowSource.h), whose texts are made when
// asked for. A row with neither has empty texts; it gets its cells when a
// cell of it is written. Everything a row holds moves with it when rows are
// sorted or subtotal rows go in among them.
struct GridRow
{
    std::vector<GridCell> cells;
    // The look of a row without cells and without a source row (one
    // coloured whole); a source row's cells have the looks its source gives.
    quint32 look = 0;
    // The row of the table's source this row shows while it has no cells,
    // or came from once written into (its record's removal takes the row
    // along); -1 for a row the source never gave.
    int source = -1;
    int status = flexRowWritten;
    int heightTwips = -1;          // -1: the grid's default height
    int subtotalLevel = 0;         // a subtotal row's group column; -1 for a total over all rows
    bool hidden = false;
    bool merge = false;            // MergeRow
    bool subtotal = false;         // a row that Subtotal added

    bool hasCells() const { return !cells.empty(); }
};

class GridTable
{
public:
    int rowCount() const { return int(rows.size()); }
    int colCount() const { return cols; }
    bool contains(int row, int col) const
    {
        return row >= 0 && row < rowCount() && col >= 0 && col < cols;
    }

    QString text(int row, int col) const;
    // The typed rows that rows with a `source` show.
    const std::shared_ptr<GridRowSource>& rowSource() const { return source_; }
    void setRowSource(std::shared_ptr<GridRowSource> source) { source_ = std::move(source); }
    // Makes `row` show the source's row `sourceRow`: no cells or look of its
    // own, the source's subtotal mark.
    void showSourceRow(int row, int sourceRow);
    // A cell to change (a row without cells gets them first).
    GridCell& cell(int row, int col) { return cells(row)[size_t(col)]; }
    std::vector<GridCell>& cells(int row)
    {
        GridRow& r = rows[size_t(row)];
        if (!r.hasCells())
            makeCells(r);
        return r.cells;
    }
    const CellLook& look(const GridCell& cell) const { return looks_[cell.look]; }
    // A row showing a source row has the looks its source gives its cells.
    CellLook look(int row, int col) const
    {
        const GridRow& r = rows[size_t(row)];
        if (r.hasCells())
            return look(r.cells[size_t(col)]);
        if (r.source >= 0)
            return sourceLook(r, col);
        return looks_[r.look];
    }
    // Gives a row without cells the look changed by `change(CellLook&)`.
    template <class Change>
    void changeRowLook(GridRow& row, Change&& change)
    {
        CellLook changed = looks_[row.look];
        change(changed);
        row.look = lookNumber(changed);
    }
    // Gives the cell its look changed by `change(CellLook&)`.
    template <class Change>
    void changeLook(GridCell& cell, Change&& change)
    {
        CellLook changed = looks_[cell.look];
        change(changed);
        cell.look = lookNumber(changed);
    }

    // An empty row with one cell per column, placed before row `at`.
    GridRow& insertRow(int at);
    void removeRow(int at);
    // Rows added are empty. `added(row)`, when given, is called for each
    // added row in turn to write that row. When it throws, the rows after
    // stay empty and the exception goes on.
    void setRowCount(int count, const std::function<void(int row)>& added = {});
    void setColCount(int count);

    std::vector<GridRow> rows;

private:
    quint32 lookNumber(const CellLook& look);
    CellLook sourceLook(const GridRow& row, int col) const;
    // Gives a row without cells its cells, holding the texts and the looks
    // it showed.
    void makeCells(GridRow& row);

    int cols = 0;
    // Only ever added to, so a look's number stays what it stands for.
    std::vector<CellLook> looks_{CellLook{}};
    std::shared_ptr<GridRowSource> source_;
};

// ---- values and formats --------------------------------------------------

// A cell value through a display pattern (the VB Format rules). A number
// pattern may use 9 as a digit place, as some of the hospital's column formats
// do ("9990.099"); it is shown like # so that a quantity reads 2.5, never
// with the literal nines around it.
QString formatCellText(const QString& text, const QString& pattern);

// Whether a tick box's text is ticked: a number other than 0, or "True".
bool isTickedText(QStringView text);


// ---- sorting --------------------------------------------------------------

// Stable sort of rows firstRow..lastRow by the key columns, the first key
// deciding first. Rows keep their cells, colours, status and flags.
void sortRows(GridTable& table, int firstRow, int lastRow, const std::vector<int>& keyCols, int order);

// ---- subtotals ----------------------------------------------------------

struct SubtotalRequest
{
    int function = flexSTSum;
    int groupOnCol = -1;       // -1: one total over all rows
    int totalOnCol = 0;
    QString format;            // display pattern of the total
    QColor backColor;          // invalid: leave the row's colour
    QColor foreColor;
    bool bold = false;
    QString caption;           // "%s" is replaced by the group's value; empty: the value itself
    int matchFrom = -1;        // first column compared for a group; -1: the first scrollable column
    int position = flexSTBelow;
};

// Groups are runs of consecutive non-subtotal rows below the fixed rows that
// agree in every column from matchFrom (or fixedCols) to groupOnCol. Each group
// gets one subtotal row; a group that already has its subtotal row of the same
// group column (from an earlier call with another total column) gets that row
// filled instead of a new one. Totals count only non-subtotal rows. Rows
// shown from the table's source are totalled by the texts they show and go
// on showing their source's rows; the subtotal rows have cells of their own.
void subtotal(GridTable& table, int fixedRows, int fixedCols, const SubtotalRequest& sub);
// subtotal() called with each request in turn.
void subtotals(GridTable& table, int fixedRows, int fixedCols, const std::vector<SubtotalRequest>& requests);
// Removes every subtotal row.
void clearSubtotals(GridTable& table);

// ---- merging --------------------------------------------------------------

struct CellSpan
{
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    bool operator==(const CellSpan&) const = default;
};

struct MergeLayout
{
    int mode = flexMergeNever;
    int rows = 0;
    int cols = 0;
    int fixedRows = 0;
    int fixedCols = 0;
    std::vector<bool> mergeCol;    // per column: equal cells above each other merge
    std::vector<bool> mergeRow;    // per row: equal cells beside each other merge
};

// Spans of two or more cells that show as one. Merges never cross from fixed
// to scrollable cells. A cell that belongs to a run down its column and to one
// along its row is merged down the column.
std::vector<CellSpan> mergeSpans(const MergeLayout& layout, const std::function<QString(int, int)>& textAt);

// ---- combo lists and edit masks --------------------------------------------

// A column's drop-down list: "#0;长期|#1;临时" (entries that store a value and
// show a text), "A|B|C" (plain entries), a leading "|" for a list whose editor
// also accepts typed text. A tab inside an entry starts a further column of
// the drop-down; the first column is the entry's text.
struct ComboEntry
{
    QString value;             // what the cell keeps (the text itself without "#n;")
    QString text;              // the first column
    QStringList columns;       // every column of the drop-down
};

struct ComboList
{
    bool editable = false;
    std::vector<ComboEntry> entries;
    bool hasValues = false;    // some entry has a "#n;" value

    bool empty() const { return entries.empty(); }
    // What a cell holding `cellText` shows.
    QString displayFor(const QString& cellText) const;
};

ComboList parseComboList(const QString& list);

// Qt input mask for a column edit mask: 0 a digit, 9 a digit or blank,
// # a digit or sign or blank, L a letter, ? a letter or blank, A a letter or
// digit, a the same or blank, & any character, C any or blank, < > case,
// \ the next character as it is; other characters stand as they are.
QString toQtInputMask(const QString& editMask);
// The editor's text with nothing typed into the mask's places reads as empty.
QString maskedEditText(const QString& editorText, const QString& editMask);
