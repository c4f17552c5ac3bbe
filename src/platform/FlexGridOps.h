#pragma once

#include "platform/PackedTexts.h"
#include "platform/TextCollation.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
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

// A cell is kept small: a list of thousands of rows makes its cells at
// each load, and their memory is most of what a first load touches.
struct GridCell
{
    QString text;
    quint32 look = 0;          // in GridTable's looks; 0 the plain look
};

// Status the grid gives a row: every row starts as written by the program;
// a committed edit of one of its cells by the user marks it edited.
enum : int { flexRowWritten = 1, flexRowEdited = 2 };

// A row's look and flags, copied whole when the row is moved or copied:
// sorting and subtotals move rows by the ten thousand.
struct GridRowFlags
{
    quint32 look = 0;              // a packed row's look, in GridTable's looks
    // The row of the table's source this row shows (GridRowSource.h), while
    // it has no cells, or came from, once written into; -1 for a row of its
    // own texts.
    qint32 source = -1;
    bool hidden : 1 = false;
    bool merge : 1 = false;        // MergeRow
    bool subtotal : 1 = false;     // a row that Subtotal added

protected:
    // flexRowWritten + statusCode_, or the row's block's status.
    quint32 statusCode_ : 2 = 0;
    quint32 hasHeight_ : 1 = 0;
    quint32 levelSpilled_ : 1 = 0;
    // The row's word is its block, not its packed texts.
    quint32 hasBlock_ : 1 = 0;
    qint32 level_ : 24 = 0;
};

// A row's texts may also be kept packed, all in one block (PackedTexts): a
// list of tens of thousands of rows that only shows its texts then makes one
// block a row rather than one string a cell. A packed row has no cells and
// one look for all of them; it gets its cells, and its texts go into them,
// the first time a cell of it is asked for to be changed.
//
// Every grid keeps one row record a line, and a first load of a long list
// touches their table page by page: a row is kept to 16 bytes, its flags
// and one word. The word is the row's packed texts, or, for the few rows
// that have cells or settings that do not fit beside the flags (a status
// other than written or edited, a height, a subtotal level past 24 bits),
// a block holding those, the packed texts and the cells.
class GridRow : public GridRowFlags
{
public:
    GridRow() noexcept : packed_() {}
    GridRow(const GridRow& other) : GridRowFlags(other) { copyWord(other); }
    // A row moved from keeps its flags but no block: its settings read as made.
    GridRow(GridRow&& other) noexcept : GridRowFlags(other) { takeWord(other); }
    GridRow& operator=(const GridRow& other)
    {
        if (this != &other) {
            GridRow copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    GridRow& operator=(GridRow&& other) noexcept
    {
        if (this != &other) {
            dropWord();
            GridRowFlags::operator=(other);
            takeWord(other);
        }
        return *this;
    }
    ~GridRow() { dropWord(); }

    // The row's cells: none while the row is packed.
    bool hasCells() const { return hasBlock_ && block_->count > 0; }
    // Whether the row has a block (cells, or settings spilled into one),
    // read from the row alone: its block is not touched.
    bool hasBlock() const { return hasBlock_; }
    std::span<GridCell> cells()
    {
        return hasBlock_ ? std::span<GridCell>(block_->cells(), size_t(block_->count)) : std::span<GridCell>();
    }
    std::span<const GridCell> cells() const
    {
        return hasBlock_ ? std::span<const GridCell>(block_->cells(), size_t(block_->count))
                         : std::span<const GridCell>();
    }
    // Gives the row `count` cells, keeping the first of those it has; cells
    // added are empty, of the plain look. 0 lets go of them all.
    void resizeCells(int count)
    {
        if (count != (hasBlock_ ? block_->count : 0))
            changeCells(count);
    }
    // Takes over the cells (the memory) of a row given up, as a new row
    // with every setting as made.
    static GridRow reusing(GridRow&& given)
    {
        GridRow row;
        if (given.hasBlock_) {
            row.packed_.~PackedTexts();
            row.block_ = given.block_;
            row.hasBlock_ = 1;
            row.block_->packed = PackedTexts();
            given.hasBlock_ = 0;
            ::new (&given.packed_) PackedTexts();
        }
        return row;
    }

    int status() const { return statusCode_ == statusSpilled ? spilled(&Block::status) : flexRowWritten + int(statusCode_); }
    void setStatus(int status)
    {
        if (status == flexRowWritten || status == flexRowEdited)
            statusCode_ = quint32(status - flexRowWritten);
        else
            spillStatus(status);
    }
    // -1: the grid's default height.
    int heightTwips() const { return hasHeight_ ? spilled(&Block::heightTwips) : -1; }
    void setHeightTwips(int twips);  // negative: the default
    // A subtotal row's group column; -1 for a total over all rows.
    int subtotalLevel() const { return levelSpilled_ ? spilled(&Block::subtotalLevel) : int(level_); }
    void setSubtotalLevel(int level)
    {
        if (level >= -levelReach && level < levelReach) {
            level_ = level;
            levelSpilled_ = 0;
        } else {
            spillLevel(level);
        }
    }

    // A packed row's texts. Null: every text empty. Used only while the row
    // has no cells.
    const PackedTexts& packed() const { return hasBlock_ ? block_->packed : packed_; }
    void setPacked(PackedTexts&& texts) { (hasBlock_ ? block_->packed : packed_) = std::move(texts); }

private:
    // The cells follow the block's head in the same allocation. A setting
    // is read from it only where the row's flags say it was put there.
    struct Block
    {
        int count = 0;
        int status = flexRowWritten;
        int heightTwips = -1;
        int subtotalLevel = 0;
        PackedTexts packed;
        GridCell* cells() { return std::launder(reinterpret_cast<GridCell*>(this + 1)); }
        const GridCell* cells() const { return std::launder(reinterpret_cast<const GridCell*>(this + 1)); }
    };
    static_assert(sizeof(Block) % alignof(GridCell) == 0);
    // A block of `count` empty cells with the settings of `head` (or those
    // as made) and no texts.
    static Block* makeBlock(int count, const Block* head);
    static void freeBlock(Block* block);

    void copyWord(const GridRow& other)
    {
        if (other.hasBlock_)
            block_ = copyBlock(*other.block_);
        else
            ::new (&packed_) PackedTexts(other.packed_);
    }
    // The word of a row whose own was let go of (or never made) taken over.
    void takeWord(GridRow& other) noexcept
    {
        if (other.hasBlock_) {
            block_ = other.block_;
            other.hasBlock_ = 0;
            ::new (&other.packed_) PackedTexts();
        } else {
            ::new (&packed_) PackedTexts(std::move(other.packed_));
        }
    }
    void dropWord() noexcept
    {
        if (hasBlock_)
            freeBlock(block_);
        else
            packed_.~PackedTexts();
    }
    static Block* copyBlock(const Block& block);

    // A row without a block reads its settings as made.
    int spilled(int Block::*setting) const { return hasBlock_ ? block_->*setting : Block().*setting; }
    Block& block();
    void changeCells(int count);
    void spillStatus(int status);
    void spillLevel(int level);

    enum : quint32 { statusSpilled = 2 };  // the status is the block's
    // Levels from -levelReach up to below it are kept beside the flags.
    static constexpr int levelReach = 1 << 23;

    union {
        PackedTexts packed_;  // while !hasBlock_
        Block* block_;
    };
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

    // A cell's text without making a string of it: valid until the row is
    // changed. Not for a row showing a source row, whose texts are made
    // when asked for (text()).
    QStringView view(int row, int col) const { return view(rows[size_t(row)], col); }
    QStringView view(const GridRow& row, int col) const;
    QString text(int row, int col) const
    {
        const GridRow& r = rows[size_t(row)];
        if (r.hasCells())
            return r.cells()[size_t(col)].text;
        if (r.source >= 0)
            return sourceText(r, col);
        return view(row, col).toString();
    }
    // The typed rows that rows with a `source` show.
    const std::shared_ptr<const GridRowSource>& rowSource() const { return source_; }
    void setRowSource(std::shared_ptr<const GridRowSource> source) { source_ = std::move(source); }
    // Makes `row` show the source's row `sourceRow`: no texts, cells or
    // look of its own, the source's subtotal mark.
    void showSourceRow(int row, int sourceRow);
    // Gives every row showing a source row its cells, holding the texts it
    // showed (the subtotals over cell texts read cells and packed rows).
    void makeSourceRowsCells();
    void setText(int row, int col, const QString& value) { cell(row, col).text = value; }
    // A cell to change (a packed row gets its cells first).
    GridCell& cell(int row, int col) { return cells(row)[size_t(col)]; }
    std::span<GridCell> cells(int row)
    {
        GridRow& r = rows[size_t(row)];
        if (!r.hasCells() && cols > 0)
            unpack(r);
        return r.cells();
    }
    const CellLook& look(const GridCell& cell) const { return looks_[cell.look]; }
    // A row showing a source row has the looks its source gives its cells.
    CellLook look(int row, int col) const
    {
        const GridRow& r = rows[size_t(row)];
        if (r.hasCells())
            return look(r.cells()[size_t(col)]);
        if (r.source >= 0)
            return sourceLook(r, col);
        return looks_[r.look];
    }
    // Writes a row's texts from column 0 on (the others empty): as one packed
    // string when its cells share one look and the texts fit (65,535
    // characters), otherwise into its cells. The texts may be views of the
    // row's own; `ready` as for packedRow().
    void packRow(int row, const QStringView* texts, int count, QStringView ready = {})
    {
        pack(rows[size_t(row)], texts, count, ready);
    }
    void pack(GridRow& row, const QStringView* texts, int count, QStringView ready = {});
    // Writes a row's texts packed by packedRow() (or by GridLines), taken
    // over as they are where the row can keep them so, otherwise as
    // packRow() writes them. A row without a block (a row just added) keeps
    // them at once, in its writer's own code: a refill writes thousands.
    void setPacked(int row, PackedTexts&& packed)
    {
        GridRow& r = rows[size_t(row)];
        r.source = -1;
        if (!r.hasBlock() && packed.count() <= cols) [[likely]] {
            r.setPacked(std::move(packed));
            return;
        }
        setPackedInto(r, std::move(packed));
    }
    // Gives a packed row the look changed by `change(CellLook&)`.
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

    // Gives the cell its look with the fore (or back) colour `color`, as
    // changeLook() painting that colour does. A list colours many cells of
    // one look alike, row after row (a status marker): the look that gave is
    // kept for the next such cell, so that the looks need not be compared.
    void recolour(GridCell& cell, bool back, const QColor& color)
    {
        Recoloured& last = recoloured_[back ? 1 : 0];
        if (last.known && last.from == cell.look && last.color == color) {
            cell.look = last.to;
            return;
        }
        const quint32 from = cell.look;
        changeLook(cell, [&](CellLook& look) { (back ? look.backColor : look.foreColor) = color; });
        last = {true, from, cell.look, color};
    }

    // An empty row with one cell per column, placed before row `at`.
    GridRow& insertRow(int at);
    void removeRow(int at);
    // Rows added are empty. `added(row)`, when given, is called for each
    // added row in turn, right after it is emptied, to write that row (and no
    // other: the rows after it are not emptied yet). When it throws, the rows
    // after are emptied and the exception goes on.
    void setRowCount(int count, const std::function<void(int row)>& added = {});
    void setColCount(int count);

    std::vector<GridRow> rows;

private:
    quint32 lookNumber(const CellLook& look);
    QString sourceText(const GridRow& row, int col) const;
    CellLook sourceLook(const GridRow& row, int col) const;
    void setPackedInto(GridRow& row, PackedTexts&& packed);
    void unpack(GridRow& row);
    bool hasOneLook(const GridRow& row, quint32& look) const;

    int cols = 0;
    // Only ever added to, so a look's number stays what it stands for.
    std::vector<CellLook> looks_{CellLook{}};
    // The last fore and back colour given by recolour(): from which look to
    // which, by what colour.
    struct Recoloured
    {
        bool known = false;
        quint32 from = 0;
        quint32 to = 0;
        QColor color;
    };
    Recoloured recoloured_[2];
    std::vector<GridRow> spare_;  // rows given up by setRowCount, for its next rows
    std::vector<QString> heldTexts_;  // texts of a row taken back, until it is written
    std::shared_ptr<const GridRowSource> source_;
};

// ---- values and formats --------------------------------------------------

// A cell value through a display pattern (the VB Format rules). A number
// pattern may use 9 as a digit place, as some of the hospital's column formats
// do ("9990.099"); it is shown like # so that a quantity reads 2.5, never
// with the literal nines around it.
QString formatCellText(const QString& text, const QString& pattern);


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
// filled instead of a new one. Totals count only non-subtotal rows.
void subtotal(GridTable& table, int fixedRows, int fixedCols, const SubtotalRequest& sub);
// The same as subtotal() called with each request in turn; requests that group
// alike (group column, first column compared, position) are totalled in one
// pass over the rows.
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
